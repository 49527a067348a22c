/*
 * Sends Qt's messages through a static handler to the one capture that activeCapture points at.
 * Info messages are stored under its mutex, since other threads may log while a test reads; other
 * types go on to the previous handler. Only one capture may live at a time.
 */
#include "console_capture.h"

#include <QMutexLocker>

namespace {
ConsoleCapture *activeCapture = nullptr;
}

ConsoleCapture::ConsoleCapture() {
    // Set before the handler is installed, so the first message already finds its target.
    activeCapture = this;
    _previous = qInstallMessageHandler(&ConsoleCapture::handler);
}

ConsoleCapture::~ConsoleCapture() {
    qInstallMessageHandler(_previous);
    activeCapture = nullptr;
}

QStringList ConsoleCapture::lines() const {
    QMutexLocker lock(&_mutex);
    return _lines;
}

bool ConsoleCapture::contains(const QString &fragment) const {
    QMutexLocker lock(&_mutex);
    for (const QString &line : _lines)
        if (line.contains(fragment))
            return true;
    return false;
}

void ConsoleCapture::clear() {
    QMutexLocker lock(&_mutex);
    _lines.clear();
}

void ConsoleCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtInfoMsg && activeCapture) {
        QMutexLocker lock(&activeCapture->_mutex);
        activeCapture->_lines.append(message);
        // Stored info lines stop here and are not printed.
        return;
    }
    // Warnings and the like still reach QtTest, which checks QTest::ignoreMessage against them.
    if (activeCapture && activeCapture->_previous)
        activeCapture->_previous(type, context, message);
}
