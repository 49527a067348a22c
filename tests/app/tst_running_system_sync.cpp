/*
 * Runs a whole running system over a temporary working folder and an item database holding one
 * item, and follows its sync service through console lines and the file it writes. The one test
 * goes from start-up, through a completed pass, to the stop line that appears once the system has
 * gone out of scope.
 */
#include "app/running_system.h"

#include "app/running_system_fixture.h"
#include "database/item_database_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/sql_fixture.h"
#include "support/temporary_preference_store.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "translation/arb_auto_sync_service.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// The running system starts the auto-sync after its other services; its first pass runs at once and
// brings the catalogue's Hebrew texts into the item file; the system stops it when it goes.
class TestRunningSystemSync : public QObject {
    Q_OBJECT

private slots:
    void startRunsAFirstPassAndDisposalStopsIt() {
        TemporaryPreferenceStore preferences;
        QVERIFY(MainScreenFixture::recordRecentUpdateCheck());
        TemporaryWorkingDirectory folder;
        QVERIFY(folder.isValid());
        folder.makeFolder(u"lib/l10n/items"_s);
        ItemDatabaseService catalogue;
        // The routing rows go first so that the one item inserted below makes up the catalogue;
        // the expected "1 items added" rests on that.
        QVERIFY(awaitOrFail(queryRows(waitForConnection(catalogue), u"DELETE FROM item_routings"_s)));
        QVERIFY(awaitOrFail(catalogue.batchInsertItems(
            {parseJson(QByteArray(R"({"itemId": "A1", "itemName": "המבורגר"})"))})));
        // Set up before the system and outside its block, so it catches the start-up lines and
        // still listens when the system's destruction writes the stop line.
        ConsoleCapture console;
        {
            RunningSystem system(RunningSystemFixture::loopbackBinding());
            QVERIFY(RunningSystemFixture::waitForStartUp(system));
            QVERIFY(system.arbAutoSyncService() && system.arbAutoSyncService()->isRunning());
            QTRY_VERIFY_WITH_TIMEOUT(
                console.contains(u"ArbAutoSyncService: Sync completed - 1 items added, 0 items translated"_s),
                10'000);
            QVERIFY(folder.readFile(u"lib/l10n/items/app_he.arb"_s).contains("\"itemA1\": \"המבורגר\""));
            QVERIFY(console.lines().contains(
                u"ArbAutoSyncService: Starting auto-sync with interval: 5 minutes"_s));
        }
        QVERIFY(console.lines().contains(u"ArbAutoSyncService: Auto-sync stopped"_s));
        MainScreenFixture::settleDatabaseWork();
    }
};

KORDAL_TEST_MAIN(TestRunningSystemSync)
#include "tst_running_system_sync.moc"
