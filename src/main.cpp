#include "database/sqlite_setup.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[]) {
    installConsolePattern();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kordal"));
    try {
        ensureSqliteFactoryInitialized();
    } catch (const KordalError &error) {
        // Without SQLite no order can be stored; starting anyway would only lose them.
        console(QStringLiteral("main: ") + error.text());
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kordal"));
    window.show();
    return QApplication::exec();
}
