#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

// A benchmark's peer in a child process: this program started again with the given arguments, which
// prints one line once it serves (its ports) and is ended with this object. The peer's buffers and
// work then count neither in the measured program's memory nor on its event loop.
class ChildPeer {
public:
    explicit ChildPeer(const QStringList &arguments) {
        _process.start(QCoreApplication::applicationFilePath(), arguments);
        // Making its certificates with the openssl tool takes a moment.
        while (!_process.canReadLine() && _process.waitForReadyRead(30'000)) {
        }
        if (_process.canReadLine())
            _line = _process.readLine().trimmed();
    }
    ~ChildPeer() {
        _process.kill();
        _process.waitForFinished();
    }
    ChildPeer(const ChildPeer &) = delete;
    ChildPeer &operator=(const ChildPeer &) = delete;

    // What it printed; empty when it did not start.
    const QByteArray &line() const { return _line; }

private:
    QProcess _process;
    QByteArray _line;
};
