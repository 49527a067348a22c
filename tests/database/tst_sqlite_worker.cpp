/*
 * Exercises SqliteWorker from the main thread: coroutines open a path with a schema, hand lambdas
 * to the worker thread, which owns the SQLite connections, and resume on the main thread with the
 * result or the exception. The schema steps count their calls in a shared StepCounts, which shows
 * whether an open created, upgraded or merely reused a database. The worker is reached through
 * instance() and is not rebuilt between tests, so each test closes what it opened before its
 * directory is removed.
 */
#include "database/sqlite_connection.h"
#include "database/sqlite_setup.h"
#include "database/sqlite_worker.h"
#include "support/coro_test.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <typeinfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts the schema steps, which run on the worker thread.
struct StepCounts {
    // Atomic because the worker thread writes the counts while the tests read them on the main
    // thread.
    std::atomic<int> creates = 0;
    // Stays -1 until an upgrade step runs, then holds the version the file had before it.
    std::atomic<int> upgradedFrom = -1;
    std::atomic<int> opened = 0;
};

// Builds a schema whose create, upgrade and opened steps leave a trace in counts. The lambdas hold
// the shared pointer by value, so the counts stay alive as long as any copy of the schema does.
// Tests that need another behaviour replace a single step, which then no longer counts.
DatabaseSchema countingSchema(int version, std::shared_ptr<StepCounts> counts) {
    return {version,
            [counts](SqliteConnection &connection) {
                ++counts->creates;
                connection.execute(u"CREATE TABLE entries (id INTEGER PRIMARY KEY, label TEXT)"_s);
            },
            [counts](SqliteConnection &, int oldVersion) { counts->upgradedFrom = oldVersion; },
            [counts](SqliteConnection &, int) { ++counts->opened; }};
}

// Takes the connection by reference, so the caller must keep it alive until the task has finished.
// The unchecked at(0) and the dereference hold because count(*) yields exactly one row with one
// integer.
QCoro::Task<qint64> countEntries(const DatabaseConnection &connection) {
    co_return co_await connection.run([](SqliteConnection &sqlite) {
        return *sqlite.query(u"SELECT count(*) FROM entries"_s).at(0).values().at(0).integer();
    });
}

} // namespace

// Test bodies are coroutines and check with the CO_ macros, because QVERIFY and QCOMPARE contain a
// plain return, which a coroutine may not have.
class TestSqliteWorker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runsOnWorkerAndResumesOnMainThreadLater();
    void keepsEventLoopRunningDuringSlowWork();
    void keepsExceptionTypes_data();
    void keepsExceptionTypes();
    void sharesOneConnectionPerPath();
    void overlappingOpensShareOneConnection();
    void closeEndsItForEveryOwner();
    void failedOpenHoldsNothingAndRetries();
    void failedSchemaStepKeepsOldVersion();
    void upgradesLowerAndStampsHigherVersions();
    void opensOtherFilesWithTheirOwnSchema();

private:
    // Only builds the path and creates nothing, so a folder in the name may be missing;
    // failedOpenHoldsNothingAndRetries() depends on that.
    QString pathOf(const QString &name) const { return _dir->filePath(name); }

    std::optional<QTemporaryDir> _dir;
    // Replaced by init() for every test and data row, so counts from an earlier one cannot leak
    // in.
    std::shared_ptr<StepCounts> _counts;
};

void TestSqliteWorker::initTestCase() {
    ensureSqliteFactoryInitialized();
    // A second call repeats nothing and is harmless.
    ensureSqliteFactoryInitialized();
}

void TestSqliteWorker::init() {
    _dir.emplace();
    _counts = std::make_shared<StepCounts>();
}

// Closes no connection; a test has to do that itself before it ends.
void TestSqliteWorker::cleanup() {
    _dir.reset();
}

void TestSqliteWorker::runsOnWorkerAndResumesOnMainThreadLater() {
    runCoroutine([&]() -> QCoro::Task<> {
        const DatabaseConnection db =
            co_await SqliteWorker::instance().open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        bool earlierEventRan = false;
        // Queued on purpose: a direct call would set the flag at once and prove nothing. Events
        // queued for a thread are delivered in order, so this one comes before a resumption posted
        // later.
        QMetaObject::invokeMethod(
            qApp, [&] { earlierEventRan = true; }, Qt::QueuedConnection);
        const QThread *ranOn = co_await db.run([](SqliteConnection &) { return QThread::currentThread(); });
        CO_VERIFY(ranOn != qApp->thread());
        CO_VERIFY(QThread::currentThread() == qApp->thread());
        // Resuming inside the turn that ran run() would have come before the event posted ahead of it.
        CO_VERIFY(earlierEventRan);
        co_await db.close();
    });
}

void TestSqliteWorker::keepsEventLoopRunningDuringSlowWork() {
    runCoroutine([&]() -> QCoro::Task<> {
        const DatabaseConnection db =
            co_await SqliteWorker::instance().open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        // The work only ends once the main thread's timer has ticked three times.
        auto gate = std::make_shared<QSemaphore>();
        // A plain int is enough, as the timer's slot and this coroutine both run on the main
        // thread. Only the semaphore is used from two threads.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [&] {
            // Compares with == so that the gate is released once, although the timer goes on
            // ticking.
            if (++ticks == 3)
                gate->release();
        });
        timer.start();
        // Blocks the worker thread for up to 5000 ms. If the main thread were blocked as well, no
        // tick could come and this would return false instead of hanging the test.
        const auto waitForTicks = [gate](SqliteConnection &) { return gate->tryAcquire(1, 5000); };
        const bool released = co_await db.run(waitForTicks);
        CO_VERIFY(released);
        // More than three ticks are fine, since the timer keeps running until the coroutine
        // resumes.
        CO_VERIFY(ticks >= 3);
        co_await db.close();
    });
}

// kind selects what the work on the worker thread throws; text is what errorText() must make of it
// on the main thread.
void TestSqliteWorker::keepsExceptionTypes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("format error") << u"format"_s << u"FormatException: bad row"_s;
    QTest::newRow("plain project error") << u"plain"_s << u"Exception: bad row"_s;
    // A standard exception carries only its bare words, so errorText() has to supply the
    // "Exception: " in front.
    QTest::newRow("standard library error") << u"standard"_s << u"Exception: bad row"_s;
    QTest::newRow("error of SQLite") << u"sqlite"_s << u"Exception: no such table: missing"_s;
}

void TestSqliteWorker::keepsExceptionTypes() {
    QFETCH(QString, kind);
    QFETCH(QString, text);

    runCoroutine([&]() -> QCoro::Task<> {
        const DatabaseConnection db =
            co_await SqliteWorker::instance().open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        // A pointer, because std::type_info cannot be copied; the object it points to lives as
        // long as the program. Null means nothing was caught.
        const std::type_info *caughtType = nullptr;
        QString caughtText;
        const auto failing = [kind](SqliteConnection &sqlite) {
            if (kind == u"format"_s)
                throw FormatError(u"bad row"_s);
            if (kind == u"plain"_s)
                throw KordalError(u"bad row"_s);
            if (kind == u"standard"_s)
                throw std::out_of_range("bad row");
            // Reached for the kind "sqlite" only, the others having thrown above.
            sqlite.query(u"SELECT * FROM missing"_s);
        };
        try {
            co_await db.run(failing);
        } catch (const std::exception &error) {
            // Through a reference to a polymorphic class typeid gives the type of the actual
            // object, so an error cut down to its base class on the way between threads would
            // show.
            caughtType = &typeid(error);
            caughtText = errorText(error);
        }
        // "plain" and "sqlite" share the last case, since errors of SQLite arrive as KordalError.
        // The comparison is exact: a derived type would not match.
        const std::type_info &expected = kind == u"format"_s     ? typeid(FormatError)
                                         : kind == u"standard"_s ? typeid(std::out_of_range)
                                                                 : typeid(KordalError);
        // The pointer is tested first, so a run without any exception fails the check instead of
        // dereferencing null.
        CO_VERIFY(caughtType && *caughtType == expected);
        CO_COMPARE(caughtText, text);
        co_await db.close();
    });
}

void TestSqliteWorker::sharesOneConnectionPerPath() {
    runCoroutine([&]() -> QCoro::Task<> {
        SqliteWorker &worker = SqliteWorker::instance();
        const DatabaseConnection first = co_await worker.open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        // Another spelling of the same file.
        const DatabaseConnection second =
            co_await worker.open(pathOf(u"sub/../a.db"_s), countingSchema(1, _counts));
        const DatabaseConnection other = co_await worker.open(pathOf(u"b.db"_s), countingSchema(1, _counts));
        // The folder "sub" is never created, so the two spellings can match only if the path is
        // tidied as text and not looked up on disk.
        CO_VERIFY(first == second);
        CO_VERIFY(!(first == other));
        // Three opens but two files: the second open of a.db must not run any step again.
        CO_COMPARE(_counts->creates.load(), 2);
        CO_COMPARE(_counts->opened.load(), 2);
        // A temporary table exists only on the connection that made it.
        co_await first.run(
            [](SqliteConnection &sqlite) { sqlite.execute(u"CREATE TEMP TABLE probe (x)"_s); });
        // Needs no check of its own: on another connection the table would be missing and the
        // query would throw.
        co_await second.run([](SqliteConnection &sqlite) { sqlite.query(u"SELECT * FROM temp.probe"_s); });
        // Also ends second, which shares this connection, so only other is left to close.
        co_await first.close();
        co_await other.close();
    });
}

void TestSqliteWorker::overlappingOpensShareOneConnection() {
    runCoroutine([&]() -> QCoro::Task<> {
        SqliteWorker &worker = SqliteWorker::instance();
        // Both start before either is awaited, as two owners asking in the same turn.
        auto firstOpen = worker.open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        // A QCoro task starts when it is called, not when it is awaited. A worker that looked only
        // for finished opens could miss the first one here and make a second connection.
        auto secondOpen = worker.open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        const DatabaseConnection first = co_await firstOpen;
        const DatabaseConnection second = co_await secondOpen;
        CO_VERIFY(first == second);
        CO_COMPARE(_counts->creates.load(), 1);
        co_await first.close();
    });
}

void TestSqliteWorker::closeEndsItForEveryOwner() {
    runCoroutine([&]() -> QCoro::Task<> {
        SqliteWorker &worker = SqliteWorker::instance();
        const DatabaseConnection kept = co_await worker.open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        const DatabaseConnection closer = co_await worker.open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        co_await kept.run(
            [](SqliteConnection &sqlite) { sqlite.execute(u"INSERT INTO entries (label) VALUES ('x')"_s); });
        // Handed in before the close, so it runs before it.
        auto beforeClose = countEntries(kept);
        // Called on one handle, but it must end the connection for kept as well.
        co_await closer.close();
        // Awaited only after the close is through; the task has kept its result until now.
        const auto countBeforeClose = co_await std::move(beforeClose);
        CO_COMPARE(countBeforeClose, qint64(1));
        CO_VERIFY(!kept.isOpen());
        QString failure;
        try {
            co_await countEntries(kept);
        } catch (const KordalError &error) {
            failure = error.message();
        }
        // Had nothing been thrown, failure would still be empty and this comparison would fail.
        CO_COMPARE(failure, u"The database is closed: "_s + kept.path());
        // Closing a second time must pass quietly, since another owner may have closed the
        // connection already.
        co_await closer.close();
        // The next open makes a new connection; the old handle stays closed.
        const DatabaseConnection reopened =
            co_await worker.open(pathOf(u"a.db"_s), countingSchema(1, _counts));
        CO_VERIFY(reopened.isOpen() && !kept.isOpen());
        const auto entryCount = co_await countEntries(reopened);
        // The row inserted before the close is still there: closing ends the connection, not the
        // data.
        CO_COMPARE(entryCount, qint64(1));
        // One for the connection that kept and closer shared, one for the reopened one.
        CO_COMPARE(_counts->opened.load(), 2);
        co_await reopened.close();
    });
}

void TestSqliteWorker::failedOpenHoldsNothingAndRetries() {
    runCoroutine([&]() -> QCoro::Task<> {
        // SQLite creates a missing file but not a missing folder, so the open fails until mkpath()
        // has made "later".
        const QString path = pathOf(u"later/a.db"_s);
        QString failure;
        try {
            co_await SqliteWorker::instance().open(path, countingSchema(1, _counts));
        } catch (const KordalError &error) {
            failure = error.message();
        }
        CO_COMPARE(failure, u"unable to open database file"_s);
        CO_VERIFY(QDir().mkpath(pathOf(u"later"_s)));
        // Same path as before: had the failed attempt stayed registered, this open would get the
        // old failure again.
        const DatabaseConnection db =
            co_await SqliteWorker::instance().open(path, countingSchema(1, _counts));
        const auto entryCount = co_await countEntries(db);
        CO_COMPARE(entryCount, qint64(0));
        co_await db.close();
    });
}

void TestSqliteWorker::failedSchemaStepKeepsOldVersion() {
    runCoroutine([&]() -> QCoro::Task<> {
        const QString path = pathOf(u"a.db"_s);
        // Only the create step is replaced below. It does not touch the counts, so the failed
        // attempt leaves creates at 0.
        DatabaseSchema failing = countingSchema(2, _counts);
        failing.onCreate = [](SqliteConnection &connection) {
            // Creates the table before throwing, so there is something to roll back. Were it left
            // behind, the next open would fail on its own CREATE TABLE entries.
            connection.execute(u"CREATE TABLE entries (id INTEGER PRIMARY KEY)"_s);
            throw FormatError(u"step failed"_s);
        };
        bool failed = false;
        try {
            co_await SqliteWorker::instance().open(path, failing);
        } catch (const FormatError &) {
            failed = true;
        }
        CO_VERIFY(failed);
        // Rolled back: still a new file, so the next open creates it again.
        const DatabaseConnection db =
            co_await SqliteWorker::instance().open(path, countingSchema(2, _counts));
        // Counts the second open alone, which must treat the file as new.
        CO_COMPARE(_counts->creates.load(), 1);
        const auto userVersion =
            co_await db.run([](SqliteConnection &sqlite) { return sqlite.userVersion(); });
        CO_COMPARE(userVersion, 2);
        co_await db.close();
    });
}

void TestSqliteWorker::upgradesLowerAndStampsHigherVersions() {
    runCoroutine([&]() -> QCoro::Task<> {
        SqliteWorker &worker = SqliteWorker::instance();
        const QString path = pathOf(u"a.db"_s);
        // The inner co_await yields the connection, the outer one waits for its close. Each open
        // here needs the previous connection closed, or it would share that one and run no schema
        // step.
        co_await (co_await worker.open(path, countingSchema(1, _counts))).close();
        co_await (co_await worker.open(path, countingSchema(3, _counts))).close();
        // The step is told the version found in the file, 1, not the 3 asked for.
        CO_COMPARE(_counts->upgradedFrom.load(), 1);
        // Back to the "no upgrade" mark, so that the 1 from the previous open cannot hide what the
        // next one does.
        _counts->upgradedFrom = -1;
        // A file of a higher version gets no step; it is only stamped with the version asked for.
        const DatabaseConnection db = co_await worker.open(path, countingSchema(2, _counts));
        CO_COMPARE(_counts->upgradedFrom.load(), -1);
        // Three opens with versions 1, 3 and 2, and only the first found a new file.
        CO_COMPARE(_counts->creates.load(), 1);
        const auto userVersion =
            co_await db.run([](SqliteConnection &sqlite) { return sqlite.userVersion(); });
        // Down from 3 to 2, although no step ran.
        CO_COMPARE(userVersion, 2);
        co_await db.close();
    });
}

void TestSqliteWorker::opensOtherFilesWithTheirOwnSchema() {
    // As a catalogue does: its own file and version, and a journal switch SQLite refuses inside the
    // version transaction, made when the file was created or upgraded.
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseSchema catalogue = countingSchema(3, _counts);
        catalogue.onOpened = [](SqliteConnection &connection, int foundVersion) {
            // foundVersion must be the version before this open. For a new file that is below 3;
            // if the new version were passed, the switch would never happen. A file already at 3
            // is skipped, since WAL mode is stored in the file.
            if (foundVersion < 3)
                connection.query(u"PRAGMA journal_mode = WAL"_s);
        };
        const DatabaseConnection db =
            co_await SqliteWorker::instance().open(pathOf(u"catalogue.db"_s), catalogue);
        const QList<SqlRow> mode =
            co_await db.run([](SqliteConnection &sqlite) { return sqlite.query(u"PRAGMA journal_mode"_s); });
        CO_COMPARE(mode.at(0).values().at(0), SqlValue(u"wal"_s));
        co_await db.close();
    });
}

KORDAL_TEST_MAIN(TestSqliteWorker)
#include "tst_sqlite_worker.moc"
