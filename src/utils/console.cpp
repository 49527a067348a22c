/*
 * Sends console text to Qt's info log without the quotes QDebug would add, and sets a pattern that
 * prints the message alone.
 */
#include "console.h"

#include "kordal_error.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

void console(const QString &line) {
    qInfo().noquote() << line;
}

void consoleFailure(const QString &writer, const QString &what, const std::exception &error) {
    console(writer + u": "_s + what + errorText(error));
    console(writer + u": Stack trace: (unavailable)"_s);
}

void installConsolePattern() {
    qSetMessagePattern(u"%{message}"_s);
}
