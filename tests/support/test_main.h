#pragma once

#include "support/scoped_translation_environment.h"
#include "support/temporary_home.h"
#include "utils/console.h"

#include <QApplication>
#include <QTest>

// The main() of every test executable: headless unless the caller chose a platform, fixed 96 DPI so
// font measurements agree everywhere, and a temporary HOME for the whole run so nothing touches the
// user's files; the translation subsystem's peers point at a closed loopback port.
#define KORDAL_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char *argv[]) {                                                                       \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))                                                   \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        qputenv("QT_FONT_DPI", "96");                                                                        \
        TemporaryHome home;                                                                                  \
        installConsolePattern();                                                                             \
        QApplication app(argc, argv);                                                                        \
        QApplication::setApplicationName(QStringLiteral("Kordal"));                                          \
        isolateTranslationEnvironment();                                                                     \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
