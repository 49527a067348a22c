/*
 * Apart from the status-screen rule, which is a plain function of two times, each test builds its
 * own RunningSystem and judges it by console lines, signals, HTTP answers and stored preferences.
 * Settings are written before the system is constructed, because start-up reads them. Console
 * capture and spies for start-up signals are also in place before start-up is awaited, so that
 * nothing early is missed. The orders folder is emptied before each test, so each begins without
 * orders.
 */
#include "app/running_system.h"

#include "app/running_system_fixture.h"
#include "controllers/main_controller.h"
#include "database/database_connection.h"
#include "database/database_service.h"
#include "database/sqlite_connection.h"
#include "preferences/preference_store.h"
#include "services/update/update_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fake_web_server.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "translation/arb_auto_sync_service.h"
#include "utils/date_time.h"
#include "utils/paths.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Marks a row in which last_update_check is removed instead of written. It travels in the same
// text column as real times and as the unreadable "soon".
const QString noLastCheck = u"(none)"_s;

// Goes through the program's own DateTime, so that the rows carry the text form the program itself
// produces.
QString isoTime(const QDateTime &time) {
    return DateTime::fromQDateTime(time).toIsoString();
}

// The folder of the orders database. init deletes it with everything in it, so Paths::documents()
// must lead to a place meant for tests.
QString ordersFolder() {
    return Paths::join(Paths::documents(), {u"ruk_orders_central"_s});
}

// The display settings start-up handed on; none when it sent none.
std::optional<MainScreenDisplaySettings> loadedDisplaySettings(const QSignalSpy &loaded) {
    // Only the first emission is looked at. Its first argument is held as a QVariant and is turned
    // back into the struct here.
    if (loaded.isEmpty())
        return std::nullopt;
    return loaded.first().at(0).value<MainScreenDisplaySettings>();
}

} // namespace

// Start-up, the checks, the wiring of the server to the controller and the way the system goes, without
// a window.
class TestRunningSystem : public QObject {
    Q_OBJECT

private slots:
    void init() {
        _preferences = std::make_unique<TemporaryPreferenceStore>();
        // Keeps start-up from checking for updates, except where a test sets last_update_check
        // itself.
        QVERIFY(MainScreenFixture::recordRecentUpdateCheck());
        // The path may hold a folder from an earlier test or a plain file from an interrupted one.
        // The first call removes a folder, the second a file, and each leaves the other kind
        // alone.
        QDir(ordersFolder()).removeRecursively();
        QFile::remove(ordersFolder());
    }

    void cleanup() {
        // The folder first: the round trip opens the database.
        QFile::remove(ordersFolder());
        MainScreenFixture::settleDatabaseWork();
        _preferences.reset();
    }

    void statusScreenRule_data() {
        QTest::addColumn<QString>("lastUpdate");
        QTest::addColumn<bool>("active");
        const QDateTime now(QDate(2025, 3, 1), QTime(12, 0));
        // The test compares against this same moment instead of the wall clock, so the rows at the
        // limit do not depend on how long the run takes.
        _now = now;
        QTest::newRow("now") << isoTime(now) << true;
        QTest::newRow("119 seconds ago") << isoTime(now.addSecs(-119)) << true;
        // Together with the next row this fixes the limit: an age of 119,999 ms is still active,
        // 120,000 ms no longer is.
        QTest::newRow("119.999 seconds ago") << isoTime(now.addMSecs(-119'999)) << true;
        QTest::newRow("exactly 120 seconds ago") << isoTime(now.addSecs(-120)) << false;
        QTest::newRow("an hour ago") << isoTime(now.addSecs(-3600)) << false;
        // A time ahead of now gives a negative age, which is below the limit and so counts as
        // active.
        QTest::newRow("in the future") << isoTime(now.addSecs(600)) << true;
        // Instants are compared, not clock readings. On a machine two hours ahead of UTC this row
        // holds 09:59:30 against a local 12:00:00 and is still 30 seconds old.
        QTest::newRow("UTC, 30 seconds ago") << isoTime(now.toUTC().addSecs(-30)) << true;
        QTest::newRow("UTC, 3 minutes ago") << isoTime(now.toUTC().addSecs(-180)) << false;
        // Text that is no time, or no text, counts as inactive and must not raise an error.
        QTest::newRow("not a date") << u"yesterday"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void statusScreenRule() {
        QFETCH(QString, lastUpdate);
        QFETCH(bool, active);
        QCOMPARE(RunningSystem::statusScreenActiveAt(lastUpdate, _now), active);
    }

    void startUpRunsEveryStep() {
        // Capturing starts before the system is constructed, because the lines checked below are
        // written during start-up.
        ConsoleCapture console;
        RunningSystem system(RunningSystemFixture::loopbackBinding());
        QSignalSpy displaySettings(&system, &RunningSystem::displaySettingsLoaded);
        QVERIFY(RunningSystemFixture::waitForStartUp(system));

        QVERIFY(system.mainController());
        QVERIFY(!system.mainController()->isLoading());
        QVERIFY(system.isDbHealthy());
        QVERIFY(system.apiServer() && system.apiServer()->isRunning());
        QCOMPARE(
            RunningSystemFixture::send(system.apiServer()->listeningPort(), "GET", "/api/health").statusCode,
            200);
        QVERIFY(system.arbAutoSyncService() && system.arbAutoSyncService()->isRunning());
        QVERIFY(loadedDisplaySettings(displaySettings));
        // No printer key is stored, so the settings must carry a default PrinterConfig.
        QCOMPARE(loadedDisplaySettings(displaySettings)->printerConfig(), PrinterConfig{});
        // This spy is made after start-up, so a signal within three seconds shows that the clock
        // keeps running.
        QSignalSpy clock(&system, &RunningSystem::currentTimeChanged);
        QVERIFY(clock.wait(3000));
        QVERIFY(console.contains(u"MainScreen: AI Translation Service initialized for API routes"_s));
        QVERIFY(console.contains(u"MainScreen: ARB auto-sync service started"_s));
        // A step that fails writes its error and lets start-up go on, so reaching the end proves
        // little; the missing error line shows that the steps really succeeded.
        QVERIFY(!console.contains(u"MainScreen: ERROR"_s));
    }

    // The orders database cannot be opened (its folder is a file): every read of the settings table
    // fails, so the title, display-settings, full-screen and update-address reads fail. Start-up must
    // still reach the clock, the sync and the update step, with the server answering.
    void failingSettingsReadsStillReachClockAndServer() {
        // init has cleared this path, so a plain file can take the folder's name.
        QFile blocker(ordersFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ConsoleCapture console;
        RunningSystem system(RunningSystemFixture::loopbackBinding());
        QSignalSpy displaySettings(&system, &RunningSystem::displaySettingsLoaded);
        QVERIFY(RunningSystemFixture::waitForStartUp(system));

        // Each failed read has a line of its own, which shows that one failure does not keep the
        // next step from running.
        QVERIFY(console.contains(u"MainScreen: ERROR loading screen title and news feed settings: "_s));
        QVERIFY(console.contains(u"MainScreen: ERROR loading display settings: "_s));
        QVERIFY(console.contains(u"MainScreen: ERROR reading fullscreen setting: "_s));
        QVERIFY(console.contains(u"MainScreen: Stack trace: (unavailable)"_s));
        QVERIFY(!system.isDbHealthy());
        // Nothing of a failed load is handed on.
        QVERIFY(!loadedDisplaySettings(displaySettings));
        QVERIFY(system.apiServer() && system.apiServer()->isRunning());
        // The server answers: health needs no setting and reports the unusable database, and with the
        // authentication setting unreadable every other route refuses (fails closed) as unavailable.
        const quint16 port = system.apiServer()->listeningPort();
        QCOMPARE(RunningSystemFixture::send(port, "GET", "/api/health").statusCode, 503);
        QCOMPARE(RunningSystemFixture::send(port, "GET", "/api/orders").statusCode, 503);
        QVERIFY(system.arbAutoSyncService() && system.arbAutoSyncService()->isRunning());
        // Its address is a settings-table key too: the guarded step writes its lines and start-up ends.
        QVERIFY(console.contains(u"MainScreen: ERROR initializing update service: "_s));
        // Without a readable address no update service exists, so code that asks for it has to
        // expect null.
        QVERIFY(!system.updateService());
        QSignalSpy clock(&system, &RunningSystem::currentTimeChanged);
        QVERIFY(clock.wait(3000));
    }

    // Every row that checks asks the fake release server; the placeholder address is never reached.
    void updateCheckAtStart_data() {
        QTest::addColumn<QString>("updateServerUrl"); // "{fake}" stands for the fake's manifest address
        QTest::addColumn<QString>("lastCheck");
        QTest::addColumn<QByteArray>("manifestVersion");
        QTest::addColumn<QStringList>("expectedLines");
        QTest::addColumn<QString>("absentLine");
        const QString checking = u"MainScreen: Checking for updates automatically..."_s;
        const QString skipped = u"MainScreen: Update check skipped (already checked today)"_s;
        const QString nothing = u"MainScreen: No updates available"_s;
        const QString fakeService = u"MainScreen: Update service initialized with URL: {fake}"_s;
        // Taken from the real clock, because the system decides by the current time whether a
        // check is due.
        const QDateTime now = QDateTime::currentDateTime();
        // An empty address falls back to the placeholder. The check of an hour ago makes start-up
        // skip, which is why the placeholder is never asked.
        QTest::newRow("empty address, checked an hour ago")
            << QString() << isoTime(now.addSecs(-3600)) << QByteArray("0.0.1")
            << QStringList{u"MainScreen: Update service initialized with URL: "
                           u"https://updates.example.com/releases/version.json"_s,
                           skipped}
            << checking;
        QTest::newRow("never checked, nothing newer")
            << u"{fake}"_s << noLastCheck << QByteArray("0.0.1")
            << QStringList{fakeService, checking, nothing} << skipped;
        // 25 hours is more than a day, so a check is due. The version 99.0.0 and the build 7 of
        // the manifest are reported together as 99.0.0+7.
        QTest::newRow("checked 25 hours ago, newer release")
            << u"{fake}"_s << isoTime(now.addSecs(-25 * 3600)) << QByteArray("99.0.0")
            << QStringList{checking, u"MainScreen: Update available: 99.0.0+7"_s} << skipped;
        // An unreadable time is logged and then treated like no earlier check: the check still
        // runs.
        QTest::newRow("last check not a time")
            << u"{fake}"_s << u"soon"_s << QByteArray("0.0.1")
            << QStringList{u"UpdateService: Error checking if update needed: FormatException: "_s, checking,
                           nothing}
            << skipped;
        // The suffix makes a path for which the fake has no answer set, so it replies 404 and the
        // check ends in the error line.
        QTest::newRow("manifest missing")
            << u"{fake}/missing"_s << noLastCheck << QByteArray("0.0.1")
            << QStringList{checking, u"MainScreen: Error checking for updates silently: "
                                     u"Exception: Update server returned status 404"_s}
            << nothing;
    }

    void updateCheckAtStart() {
        QFETCH(QString, updateServerUrl);
        QFETCH(QString, lastCheck);
        QFETCH(QByteArray, manifestVersion);
        QFETCH(QStringList, expectedLines);
        QFETCH(QString, absentLine);
        FakeWebServer releases;
        // The fake has to listen first, because its address goes into both the preference and the
        // expected lines.
        QVERIFY(releases.listen());
        releases.setAnswer(u"/releases/version.json"_s,
                           {.contentType = "application/json",
                            .body = dumpJson({{"version", manifestVersion.toStdString()},
                                              {"build", 7},
                                              {"release_date", "2026-12-01"},
                                              {"download_url", "https://r.test/s"}})});
        const QString fakeUrl = releases.url(u"/releases/version.json"_s);
        // A row without the placeholder, such as the empty address, passes through unchanged.
        updateServerUrl.replace(u"{fake}"_s, fakeUrl);
        PreferenceStore &preferences = PreferenceStore::instance();
        QVERIFY(awaitOrFail(preferences.setString(u"update_server_url"_s, updateServerUrl)));
        // Removing the key undoes what init recorded; otherwise the rows that were never checked
        // would be skipped as checked.
        if (lastCheck == noLastCheck)
            QVERIFY(awaitOrFail(preferences.remove(u"last_update_check"_s)));
        else
            QVERIFY(awaitOrFail(preferences.setString(u"last_update_check"_s, lastCheck)));
        ConsoleCapture console;
        RunningSystem system(RunningSystemFixture::loopbackBinding());
        QVERIFY(RunningSystemFixture::waitForStartUp(system));
        // Each line is copied because the placeholder is replaced in it. The check may still be
        // running when start-up has ended, so every line is awaited.
        for (QString line : expectedLines) {
            line.replace(u"{fake}"_s, fakeUrl);
            QTRY_VERIFY2_WITH_TIMEOUT(console.contains(line), qPrintable(line), 5000);
        }
        // Looked at only after the expected lines have come, when the system has already taken its
        // decision.
        QVERIFY(!console.contains(absentLine));
        // The number of requests follows from the row: one when it expects the checking line, none
        // when it expects the skip.
        const bool checked = expectedLines.contains(u"MainScreen: Checking for updates automatically..."_s);
        QCOMPARE(releases.requestedTargets().size(), checked ? 1 : 0);
        // Only a fetched manifest counts as the day's check.
        const bool fetched = checked && !updateServerUrl.endsWith(u"/missing"_s);
        const std::optional<QString> before =
            lastCheck == noLastCheck ? std::nullopt : std::optional(lastCheck);
        // The stored time may change only after a fetch. With the manifest missing, the key is
        // absent before and after, so nothing changed; "soon" is replaced, because its manifest
        // was fetched.
        QCOMPARE(preferences.getString(u"last_update_check"_s) != before, fetched);
    }

    void loadsDisplaySettingsFromTheSettingsTable() {
        PreferenceStore &preferences = PreferenceStore::instance();
        // All four values are written before the system exists, so that start-up finds them.
        QVERIFY(awaitOrFail(preferences.setInt(u"grid_columns"_s, 4)));
        QVERIFY(awaitOrFail(preferences.setString(u"label_printer_ip"_s, u"192.0.2.7"_s)));
        QVERIFY(awaitOrFail(preferences.setInt(u"label_printer_port"_s, 9101)));
        QVERIFY(awaitOrFail(preferences.setBool(u"label_printer_enabled"_s, true)));
        RunningSystem system(RunningSystemFixture::loopbackBinding());
        QSignalSpy displaySettings(&system, &RunningSystem::displaySettingsLoaded);
        QVERIFY(RunningSystemFixture::waitForStartUp(system));
        QVERIFY(loadedDisplaySettings(displaySettings));
        QCOMPARE(loadedDisplaySettings(displaySettings)->gridColumns, 4);
        // The three label_printer_ keys come back together as one PrinterConfig.
        QCOMPARE(loadedDisplaySettings(displaySettings)->printerConfig(),
                 (PrinterConfig{.enabled = true, .ip = u"192.0.2.7"_s, .port = 9101}));
    }

    // The stored setting (on when none is stored) makes the main window borderless and full screen once
    // start-up has read it.
    void fullScreenSettingAppliesToTheMainWindow_data() {
        // Three states are needed: an empty optional leaves the key unwritten, which is not the
        // same as storing false.
        QTest::addColumn<std::optional<bool>>("stored");
        QTest::newRow("nothing stored") << std::optional<bool>();
        QTest::newRow("on") << std::optional(true);
        QTest::newRow("off") << std::optional(false);
    }

    void fullScreenSettingAppliesToTheMainWindow() {
        QFETCH(std::optional<bool>, stored);
        if (stored)
            QVERIFY(awaitOrFail(PreferenceStore::instance().setBool(u"fullscreen_borderless"_s, *stored)));
        // Declared before the system, so that the window outlives the system that is given its
        // address.
        QWidget window;
        RunningSystem system(RunningSystemFixture::loopbackBinding());
        // Handed over before start-up is awaited, since it is start-up that reads the setting and
        // applies it.
        system.setMainWindow(&window);
        QVERIFY(RunningSystemFixture::waitForStartUp(system));
        // Nothing stored counts as true, so the first two rows go full screen and only the stored
        // false leaves the window as it was.
        const bool applied = stored.value_or(true);
        QTRY_COMPARE(window.isFullScreen(), applied);
        QCOMPARE(window.windowFlags().testFlag(Qt::FramelessWindowHint), applied);
    }

    // A created order reaches the controller; the screen's body follows the controller (see the screen's
    // own tests).
    void createdOrderReloadsTheController() {
        RunningSystem system(RunningSystemFixture::loopbackBinding());
        QSignalSpy started(&system, &RunningSystem::mainControllerStarted);
        // The controller is made during start-up, not in the constructor, and is null until then;
        // mainControllerStarted tells when it can be used.
        QVERIFY(!system.mainController());
        QVERIFY(RunningSystemFixture::waitForStartUp(system));
        QCOMPARE(started.size(), 1);
        QVERIFY(system.mainController()->orders().isEmpty());

        const quint16 port = system.apiServer()->listeningPort();
        QCOMPARE(
            RunningSystemFixture::send(port, "POST", "/api/orders", MainScreenFixture::orderBody(u"B1"_s))
                .statusCode,
            201);
        // The answer 201 can arrive before the controller has reloaded, so the new order is
        // awaited.
        QTRY_COMPARE_WITH_TIMEOUT(system.mainController()->orders().size(), 1, 2000);
        QCOMPARE(system.mainController()->orders().first().orderId, u"B1"_s);
    }

    void itemUpdateReloadsTheOrders() {
        RunningSystem system(RunningSystemFixture::loopbackBinding());
        QVERIFY(RunningSystemFixture::waitForStartUp(system));
        const quint16 port = system.apiServer()->listeningPort();
        QCOMPARE(
            RunningSystemFixture::send(port, "POST", "/api/orders", MainScreenFixture::orderBody(u"B2"_s))
                .statusCode,
            201);
        QTRY_COMPARE_WITH_TIMEOUT(system.mainController()->orders().size(), 1, 2000);
        // Both spies start once the posted order has arrived, so that they count from the item
        // update onwards.
        QSignalSpy changed(system.mainController(), &MainController::changed);
        QSignalSpy reloaded(&system, &RunningSystem::ordersReloadedAfterItemUpdate);
        const RawHttpResponse answer =
            RunningSystemFixture::send(port, "PUT", "/api/orders/B2/items/1", R"({"is_ready":true})");
        QCOMPARE(answer.statusCode, 200);
        // The PUT can be answered before the reload is through, so the item is read only after two
        // changed signals.
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 2, 2000);
        QVERIFY(system.mainController()->orders().first().items.first().isReady);
        // One item update must give exactly one reload signal.
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.size(), 1, 2000);
    }

    // Gone in the middle of start-up: the steps that were still to come never touch it.
    void goneDuringStartUpStopsStartUp() {
        ConsoleCapture console;
        auto system = std::make_unique<RunningSystem>(RunningSystemFixture::loopbackBinding());
        const QPointer<RunningSystem> watched(system.get());
        // Nothing is awaited between construction and this reset, so start-up is cut off at its
        // earliest point.
        system.reset();
        QVERIFY(!watched);
        // Far more worker round trips than start-up needs to reach the server: the work already handed
        // over completes, and nothing after it runs.
        const auto nothing = [](SqliteConnection &) { return 0; };
        // Each awaited round trip gives a leftover start-up step another chance to run and write
        // its line, so the missing lines below mean something.
        for (int roundTrip = 0; roundTrip < 50; ++roundTrip)
            QCOMPARE(awaitOrFail(MainScreenFixture::ordersConnection().run(nothing)), std::optional<int>(0));
        QVERIFY(!console.contains(u"API Server: Starting"_s));
        QVERIFY(!console.contains(u"MainScreen: ARB auto-sync service started"_s));
    }

    // The server's stop and the database's close run after the system is gone and still complete.
    void goneSystemStopsServerAndClosesDatabase() {
        ConsoleCapture console;
        auto system = std::make_unique<RunningSystem>(RunningSystemFixture::loopbackBinding());
        QVERIFY(RunningSystemFixture::waitForStartUp(*system));
        const quint16 port = system->apiServer()->listeningPort();
        // The test holds a connection of its own, so it can still ask about the database after the
        // system is gone.
        const DatabaseConnection connection = MainScreenFixture::ordersConnection();
        // Open at this point, so that finding it closed later is a real change.
        QVERIFY(connection.isOpen());
        system.reset();
        // The reset returns before the server has stopped and the database has closed, so both are
        // awaited.
        QTRY_VERIFY_WITH_TIMEOUT(console.contains(u"API Server stopped"_s), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!connection.isOpen(), 2000);
        // A new connection to the old port must fail, which shows that the port was given up and
        // not just that the line was written.
        RawHttpClient client(port);
        QVERIFY(!client.waitForConnected(std::chrono::milliseconds(500)));
    }

private:
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    // Set by statusScreenRule_data and read by statusScreenRule; the other tests do not use it.
    QDateTime _now;
};

KORDAL_TEST_MAIN(TestRunningSystem)
#include "tst_running_system.moc"
