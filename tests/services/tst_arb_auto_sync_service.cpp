/*
 * Drives the sync service against a real item database and a temporary folder of translation
 * files, and checks both the returned results and the console lines. Each test starts from an
 * empty item table, makes its own service, then either awaits a pass directly or starts the timer
 * and polls the captured console. Passes are asynchronous, so tests that start the timer wait for
 * a completion line before they end. One test holds up the store's thread to keep a pass
 * unfinished for as long as it needs.
 */
#include "database/database_service.h"
#include "database/item_database_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/scoped_translation_environment.h"
#include "support/sql_fixture.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/arb_auto_sync_service.h"
#include "translation/translation_file_store.h"
#include "utils/detach.h"

#include <QSemaphore>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString autoSyncWriter = u"ArbAutoSyncService: "_s;
// A pass that found nothing to add.
const SyncResult nothingAdded{.success = true, .error = std::nullopt};

// An empty optional becomes a failed result with its own text, so a comparison reports a mismatch
// instead of reading a missing value.
SyncResult resultOf(const std::optional<SyncResult> &awaited) {
    return awaited.value_or(SyncResult{.error = u"the pass did not finish"_s});
}

// Holds the translation-file store's thread until released, so a pass waits in its file step.
class StoreBlocker {
public:
    StoreBlocker() {
        // The job copies the shared pointer, so the semaphore outlives this object if the thread
        // wakes after the destructor. It starts with no permits, so acquire() blocks until
        // release().
        const auto job = [gate = _gate] { gate->acquire(); };
        detach(TranslationFileStore::instance().run(job), u"StoreBlocker: "_s);
    }
    // Also frees the store's thread when a failed check returns from the test early.
    ~StoreBlocker() { release(); }
    void release() {
        // Only the first call adds a permit; the destructor's call after an explicit release does
        // nothing.
        if (!std::exchange(_released, true))
            _gate->release();
    }

private:
    std::shared_ptr<QSemaphore> _gate = std::make_shared<QSemaphore>();
    bool _released = false;
};

} // namespace

// QTest runs init() and cleanup() around each test, and around each data row of
// describesItsResult().
class TestArbAutoSyncService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void describesItsResult_data();
    void describesItsResult();
    void startsOneTimerAndRunsAFirstPass();
    void stopWithoutTimerWritesNothing();
    void secondPassWhileOneRunsIsRefused();
    void tickMeetingARunningPassSkips();
    void failedPassGivesAFailedResult();
    void passOutlivesItsService();

private:
    std::unique_ptr<ArbAutoSyncService> makeService() const {
        return std::make_unique<ArbAutoSyncService>(std::make_shared<DatabaseService>(),
                                                    std::make_shared<ItemDatabaseService>());
    }
    qsizetype linesWith(const QString &line) const { return _console->lines().count(line); }

    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ScopedTranslationEnvironment> _environment;
    std::unique_ptr<ConsoleCapture> _console;
};

void TestArbAutoSyncService::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    _folder->makeFolder(u"lib/l10n/items"_s);
    _environment = std::make_unique<ScopedTranslationEnvironment>();
    ItemDatabaseService catalogue;
    // Leftover rows would change the added counts, which the tests expect to be exactly 0 or 1.
    QVERIFY(awaitOrFail(queryRows(waitForConnection(catalogue), u"DELETE FROM item_routings"_s)));
    // Capture begins last, so output from the setup above stays out of the line counts.
    _console = std::make_unique<ConsoleCapture>();
}

void TestArbAutoSyncService::cleanup() {
    // Torn down in reverse order of init(). Resetting a null pointer is harmless, so this also
    // works when init() returned early.
    _console.reset();
    _environment.reset();
    _folder.reset();
}

void TestArbAutoSyncService::describesItsResult_data() {
    QTest::addColumn<SyncResult>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << SyncResult{.itemsAdded = 3, .success = true, .error = std::nullopt}
                             << u"Sync completed: 3 items added, 0 items translated"_s;
    QTest::newRow("failure with its error")
        << SyncResult{.error = u"Exception: disk full"_s} << u"Sync failed: Exception: disk full"_s;
    // A default SyncResult counts as failed, and with no error set the text falls back to "Unknown
    // error".
    QTest::newRow("failure without an error") << SyncResult{} << u"Sync failed: Unknown error"_s;
}

void TestArbAutoSyncService::describesItsResult() {
    QFETCH(SyncResult, result);
    QFETCH(QString, text);
    QCOMPARE(result.toString(), text);
}

void TestArbAutoSyncService::startsOneTimerAndRunsAFirstPass() {
    ItemDatabaseService catalogue;
    QVERIFY(awaitOrFail(
        catalogue.batchInsertItems({parseJson(QByteArray(R"({"itemId": "A1", "itemName": "המבורגר"})"))})));
    const auto service = makeService();
    QVERIFY(!service->isRunning());
    service->startAutoSync();
    // The second start must only log that a timer exists; the single "Starting sync" line checked
    // below shows it launched no extra pass.
    service->startAutoSync();
    QVERIFY(service->isRunning());
    QCOMPARE(linesWith(autoSyncWriter + u"Starting auto-sync with interval: 5 minutes"_s), 1);
    QCOMPARE(linesWith(autoSyncWriter + u"Auto-sync already running"_s), 1);
    // The 5 second limit is far below the 5 minute interval, so only a pass begun by the start
    // itself can satisfy this.
    QTRY_VERIFY_WITH_TIMEOUT(
        _console->contains(autoSyncWriter + u"Sync completed - 1 items added, 0 items translated"_s), 5000);
    QCOMPARE(linesWith(autoSyncWriter + u"Starting sync of missing items..."_s), 1);
    QVERIFY(_folder->readFile(hebrewFile).contains("\"itemA1\": \"המבורגר\""));
    service->stopAutoSync();
    QVERIFY(!service->isRunning());
    QCOMPARE(linesWith(autoSyncWriter + u"Auto-sync stopped"_s), 1);
}

void TestArbAutoSyncService::stopWithoutTimerWritesNothing() {
    const auto service = makeService();
    // Of the three stops, only the one that follows the start finds a timer, hence exactly one
    // "stopped" line.
    service->stopAutoSync();
    service->startAutoSync();
    service->stopAutoSync();
    service->stopAutoSync();
    QCOMPARE(linesWith(autoSyncWriter + u"Auto-sync stopped"_s), 1);
    // Stopping the timer doesn't cancel the pass already begun, so wait for it here rather than
    // let it run into cleanup().
    QTRY_VERIFY_WITH_TIMEOUT(_console->contains(autoSyncWriter + u"Sync completed - 0 items added"_s), 5000);
}

void TestArbAutoSyncService::secondPassWhileOneRunsIsRefused() {
    const auto service = makeService();
    // A QCoro task runs at once up to its first suspension, so this pass is already under way when
    // the next call is made, with no event loop turn in between.
    QCoro::Task<SyncResult> first = service->syncMissingItems();
    const SyncResult refused{.error = u"Sync already running"_s};
    QCOMPARE(resultOf(awaitOrFail(service->syncMissingItems())), refused);
    QVERIFY(_console->lines().contains(autoSyncWriter + u"Sync already running, skipping"_s));
    QCOMPARE(resultOf(awaitOrFail(std::move(first))), nothingAdded);
    // The flag is down again.
    QCOMPARE(resultOf(awaitOrFail(service->syncMissingItems())), nothingAdded);
}

void TestArbAutoSyncService::tickMeetingARunningPassSkips() {
    // Short enough for ticks to arrive while the first pass is held up.
    _environment->environment().autoSyncInterval = 20ms;
    const auto service = makeService();
    // Must come before the start, so that the blocking job is queued ahead of the pass's file
    // step.
    StoreBlocker blocker;
    service->startAutoSync();
    QTRY_VERIFY_WITH_TIMEOUT(_console->contains(autoSyncWriter + u"Sync already running, skipping"_s), 5000);
    QVERIFY(!_console->contains(autoSyncWriter + u"Sync completed"_s));
    // Stop before releasing: a tick after the pass had finished would begin another one and break
    // the count of one "Starting sync" line below.
    service->stopAutoSync();
    blocker.release();
    QTRY_VERIFY_WITH_TIMEOUT(
        _console->contains(autoSyncWriter + u"Sync completed - 0 items added, 0 items translated"_s), 5000);
    QCOMPARE(linesWith(autoSyncWriter + u"Starting sync of missing items..."_s), 1);
}

void TestArbAutoSyncService::failedPassGivesAFailedResult() {
    // 0xd7 opens a two-byte UTF-8 sequence, but the closing quote follows it instead of a
    // continuation byte, so decoding fails.
    _folder->writeFile(hebrewFile, "{\"item1\": \"\xd7\"}");
    const auto service = makeService();
    const std::optional<SyncResult> failed = awaitOrFail(service->syncMissingItems());
    QVERIFY(failed);
    QVERIFY(!failed->success);
    QCOMPARE(failed->itemsAdded, 0);
    QVERIFY2(failed->error.value_or(QString()).startsWith(u"FormatException: Invalid UTF-8"_s),
             qPrintable(failed->toString()));
    // Dereferencing the error is fine here, as the prefix check above fails on an empty one.
    QVERIFY(_console->lines().contains(autoSyncWriter + u"Error syncing missing items: "_s + *failed->error));
    QVERIFY(_console->lines().contains(autoSyncWriter + u"Stack trace: (unavailable)"_s));
    // The next pass tries again.
    _folder->writeFile(hebrewFile, R"({"@@locale": "he"})");
    // Success here also shows that the failed pass didn't leave the service marked as running.
    QCOMPARE(resultOf(awaitOrFail(service->syncMissingItems())), nothingAdded);
}

void TestArbAutoSyncService::passOutlivesItsService() {
    auto service = makeService();
    QCoro::Task<SyncResult> pass = service->syncMissingItems();
    // Destroys the service while its pass is still pending; the pass must finish without touching
    // the service object.
    service.reset();
    QCOMPARE(resultOf(awaitOrFail(std::move(pass))), nothingAdded);
}

KORDAL_TEST_MAIN(TestArbAutoSyncService)
#include "tst_arb_auto_sync_service.moc"
