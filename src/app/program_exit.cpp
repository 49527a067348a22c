/*
 * Runs the shutdown once, as a detached coroutine that logs a failing stop or close and goes on to
 * the next step.
 */
#include "program_exit.h"

#include "app/running_system.h"
#include "preferences/preference_store.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

ProgramExit::ProgramExit(RunningSystem *system, std::function<void()> endEventLoop, QObject *parent)
    : QObject(parent)
    , _system(system)
    , _endEventLoop(endEventLoop ? std::move(endEventLoop) : [] { QCoreApplication::quit(); }) {}

void ProgramExit::request() {
    if (_exiting)
        return;
    // Set before the coroutine is created: a QCoro task runs at once up to its first suspension.
    _exiting = true;
    detach(_exit(_system, _endEventLoop), u"main: Error during exit: "_s);
}

// Works on its own copies of both members, so it does not need the ProgramExit while it waits.
QCoro::Task<> ProgramExit::_exit(QPointer<RunningSystem> system, std::function<void()> endEventLoop) {
    if (system) {
        try {
            co_await system->stopForExit();
        } catch (const std::exception &error) {
            console(u"main: Error stopping the API server: "_s + errorText(error));
        }
    }
    PreferenceStore::instance().flush();
    // Tested again, because the system may have been destroyed during the await above.
    if (system) {
        try {
            co_await system->closeDatabase();
        } catch (const std::exception &error) {
            console(u"main: Error closing the database: "_s + errorText(error));
        }
    }
    endEventLoop();
}
