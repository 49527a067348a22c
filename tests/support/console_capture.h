#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects every console line written while it lives; the previous message handler is put back
// when it goes out of scope. Lines written from the SQLite worker are collected too.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    QStringList lines() const;
    bool contains(const QString &fragment) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler _previous = nullptr;
    mutable QMutex _mutex;
    QStringList _lines;
};
