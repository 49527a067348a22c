#include "utils/console.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    installConsolePattern();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kordal"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kordal"));
    window.show();
    return QApplication::exec();
}
