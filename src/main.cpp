#include "app/exit_signal_notifier.h"
#include "app/kordal_main_app.h"
#include "app/program_exit.h"
#include "app/running_system.h"
#include "database/sqlite_setup.h"
#include "settings/screen_settings_service.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "widgets/app_fonts.h"
#include "widgets/window_control.h"

#include <QApplication>
#include <QCoroTask>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[]) {
    installConsolePattern();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kordal"_s);
    // The window's close goes the program's way out like a signal does.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        AppFonts::install();
    } catch (const KordalError &error) {
        // The server still serves; the screen falls back to the system's fonts.
        console(u"main: "_s + error.text());
    }
    try {
        ensureSqliteFactoryInitialized();
    } catch (const KordalError &error) {
        // Without SQLite no order can be stored; starting anyway would only lose them.
        console(u"main: "_s + error.text());
        return 1;
    }
    // Before the services start, so a signal during start-up takes the ordered way out too.
    ExitSignalNotifier exitSignals;

    // What the settings page saved last; read from the preference store, so at once.
    const bool fullscreenBorderless = QCoro::waitFor(ScreenSettingsService().getFullscreenBorderless());
    const WindowOptions windowOptions{.fullScreen = fullscreenBorderless,
                                      .titleBarHidden = fullscreenBorderless};

    // The running system first, then the window that shows it; the window goes first at the end.
    RunningSystem system;
    KordalMainApp shell(system);
    WindowControl windowControl(&shell);
    ProgramExit programExit(&system);
    QObject::connect(&exitSignals, &ExitSignalNotifier::exitRequested, &programExit, &ProgramExit::request);
    QObject::connect(&shell, &KordalMainApp::closed, &programExit, &ProgramExit::request);

    windowControl.waitUntilReadyToShow(windowOptions, [&windowControl] {
        windowControl.show();
        windowControl.focus();
    });
    return QApplication::exec();
}
