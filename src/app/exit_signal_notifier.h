#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into exitRequested() on the event loop. The handler only writes the signal's
// number into a socket pair (no Qt call, nothing that is not async-signal-safe); the notifier reads it on
// the main thread. A signal that arrives before the event loop runs is delivered once it does. The
// previous handlers come back when the object goes. One object at a time.
class ExitSignalNotifier : public QObject {
    Q_OBJECT

public:
    explicit ExitSignalNotifier(QObject *parent = nullptr);
    ~ExitSignalNotifier() override;

    // False when the socket pair or a handler could not be set up (with a console line); the signals
    // then keep their default action.
    bool isInstalled() const { return _notifier != nullptr; }

signals:
    void exitRequested(int signalNumber);

private:
    static void _onSignal(int signalNumber);
    void _readSignals();
    void _restore();

    QSocketNotifier *_notifier = nullptr;
    struct sigaction _previousTerm {};
    struct sigaction _previousInt {};
};
