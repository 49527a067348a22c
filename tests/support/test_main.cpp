#include "test_main.h"

#include "screens/settings/settings_page_environment.h"
#include "support/scoped_translation_environment.h"
#include "support/temporary_home.h"
#include "utils/console.h"

#include <QApplication>
#include <QFileInfo>
#include <QMap>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Filled by the units' static registrations before main() runs, read only afterwards.
QMap<QString, TestUnitRun> &testUnits() {
    static QMap<QString, TestUnitRun> units;
    return units;
}

} // namespace

bool registerTestUnit(const char *sourceFile, TestUnitRun run) {
    QString unit = QFileInfo(QString::fromUtf8(sourceFile)).completeBaseName();
    unit.remove(0, qsizetype(qstrlen("tst_")));
    testUnits().insert(unit, std::move(run));
    return true;
}

int main(int argc, char *argv[]) {
    const auto found = argc > 1 ? testUnits().constFind(QString::fromLocal8Bit(argv[1])) : testUnits().cend();
    if (found == testUnits().cend()) {
        std::fprintf(stderr, "usage: %s <unit> [QtTest options]; units: %s\n", argv[0],
                     qPrintable(testUnits().keys().join(u", "_s)));
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    // QtTest reads the options after the unit's name, with the program's name in front.
    argv[1] = argv[0];
    int unitArgc = argc - 1;
    char **unitArgv = argv + 1;
    TemporaryHome home;
    installConsolePattern();
    QApplication app(unitArgc, unitArgv);
    QApplication::setApplicationName(u"Kordal"_s);
    isolateTranslationEnvironment();
    // No test asks the public address of the machine.
    SettingsPageEnvironment::current().ipEchoUrl = QUrl();
    // Nor opens a file manager.
    SettingsPageEnvironment::current().folderOpener = nullptr;
    return found.value()(unitArgc, unitArgv);
}
