#include "program_exit.h"

#include "preferences/preference_store.h"
#include "screens/main_screen.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

ProgramExit::ProgramExit(MainScreen *mainScreen, std::function<void()> endEventLoop, QObject *parent)
    : QObject(parent)
    , _mainScreen(mainScreen)
    , _endEventLoop(endEventLoop ? std::move(endEventLoop) : [] { QCoreApplication::quit(); }) {}

void ProgramExit::request() {
    if (_exiting)
        return;
    _exiting = true;
    detach(_exit(_mainScreen, _endEventLoop), u"main: Error during exit: "_s);
}

QCoro::Task<> ProgramExit::_exit(QPointer<MainScreen> mainScreen, std::function<void()> endEventLoop) {
    if (mainScreen) {
        try {
            co_await mainScreen->stopForExit();
        } catch (const std::exception &error) {
            console(u"main: Error stopping the API server: "_s + errorText(error));
        }
    }
    PreferenceStore::instance().flush();
    if (mainScreen) {
        try {
            co_await mainScreen->closeDatabase();
        } catch (const std::exception &error) {
            console(u"main: Error closing the database: "_s + errorText(error));
        }
    }
    endEventLoop();
}
