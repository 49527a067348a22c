#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class RunningSystem;

// The program's one way out, whatever asks for it (a signal, the window closed): stop the HTTP server,
// write the preference store (so the server's last log entries reach disk), close the orders database,
// end the event loop. Each step waits for the one before and runs whatever it gave. Main thread only.
class ProgramExit : public QObject {
    Q_OBJECT

public:
    // Without endEventLoop the application's event loop is quit.
    explicit ProgramExit(RunningSystem *system, std::function<void()> endEventLoop = {},
                         QObject *parent = nullptr);

    // Starts the way out; a request while it runs changes nothing.
    void request();
    bool isExiting() const { return _exiting; }

private:
    static QCoro::Task<> _exit(QPointer<RunningSystem> system, std::function<void()> endEventLoop);

    const QPointer<RunningSystem> _system;
    const std::function<void()> _endEventLoop;
    bool _exiting = false;
};
