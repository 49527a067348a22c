#pragma once

// The whole program in a benchmark's process: the running system with its HTTP server on a loopback
// port and the shell over it, 1280 × 800 and shown, once start-up has run its last step.
#include "app/kordal_main_app.h"
#include "app/running_system.h"
#include "database/sqlite_setup.h"
#include "support/temporary_home.h"

#include <QApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QLoggingCategory>

// What comes before the program: a home of its own (with the private runtime folder Qt wants), the
// offscreen platform, the application object under the program's name, the console's info and warning
// lines silenced (every request writes some; they would only slow the terminal) and SQLite set up.
class ProgramBenchApplication {
public:
    ProgramBenchApplication(int &argc, char **argv)
        : _app(offscreen(argc), argv) {
        QApplication::setApplicationName(QStringLiteral("Kordal"));
        QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.warning=false"));
        ensureSqliteFactoryInitialized();
    }

private:
    // Runs before QApplication's constructor reads the platform's name.
    static int &offscreen(int &argc) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    const TemporaryHome _home;
    QApplication _app;
};

struct RunningShell {
    RunningSystem system{ApiServerBinding{QHostAddress(QHostAddress::LocalHost), 0}};
    KordalMainApp shell{system};

    RunningShell() {
        shell.resize(1280, 800);
        shell.show();
        QEventLoop started;
        QObject::connect(&system, &RunningSystem::servicesInitialized, &started, &QEventLoop::quit);
        started.exec();
    }

    quint16 port() const { return system.apiServer()->listeningPort(); }
};
