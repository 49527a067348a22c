/*
 * Checks that a request to ProgramExit takes a running system down in order and then calls the
 * given callback once, whether the request comes from code or from a signal. The callback records
 * the server, the database and the log file at the moment it is called, so the tests judge what
 * was true then and not what became true later.
 */
#include "app/program_exit.h"

#include "app/exit_signal_notifier.h"
#include "app/running_system.h"
#include "app/running_system_fixture.h"
#include "database/database_connection.h"
#include "database/database_service.h"
#include "support/console_capture.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QTest>

#include <csignal>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// What was true when the way out ended the event loop.
struct AtLoopEnd {
    int calls = 0;
    // Both start as true, the outcome the tests reject, so a callback that never ran cannot pass
    // for an orderly exit.
    bool serverRunning = true;
    bool databaseOpen = true;
    QByteArray logFile;
};

} // namespace

class TestProgramExit : public QObject {
    Q_OBJECT

private slots:
    void init() {
        _preferences = std::make_unique<TemporaryPreferenceStore>();
        _system = std::make_unique<RunningSystem>(RunningSystemFixture::loopbackBinding());
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
        // The port is kept because the test connects to it again after the server has stopped.
        _port = _system->apiServer()->listeningPort();
        _connection = MainScreenFixture::ordersConnection();
        _atLoopEnd = {};
        // The callback reads the system, the connection and the store through this, so all three
        // must outlive the ProgramExit; cleanup therefore resets it first.
        _exit = std::make_unique<ProgramExit>(_system.get(), [this] {
            ++_atLoopEnd.calls;
            _atLoopEnd.serverRunning = _system->apiServer()->isRunning();
            _atLoopEnd.databaseOpen = _connection->isOpen();
            _atLoopEnd.logFile = _preferences->fileContent(u"app_logs.json"_s);
        });
    }

    void cleanup() {
        _exit.reset();
        _system.reset();
        MainScreenFixture::settleDatabaseWork();
        _connection.reset();
        _preferences.reset();
    }

    // A real start without a window, then the way out: the server is stopped, its last log
    // entry is on disk and the database is closed before the event loop is ended.
    void exitStopsServerWritesLogsAndClosesDatabase() {
        ConsoleCapture console;
        // This request leaves a log entry shortly before the exit, which must be in the file by
        // the time the callback runs.
        QCOMPARE(RunningSystemFixture::send(_port, "GET", "/api/health").statusCode, 200);
        _exit->request();
        QTRY_COMPARE_WITH_TIMEOUT(_atLoopEnd.calls, 1, 5000);
        QVERIFY(!_atLoopEnd.serverRunning);
        QVERIFY(!_atLoopEnd.databaseOpen);
        QVERIFY2(_atLoopEnd.logFile.contains("GET /api/health"), _atLoopEnd.logFile.constData());
        QVERIFY(console.contains(u"API Server stopped"_s));
        RawHttpClient client(_port);
        QVERIFY(!client.waitForConnected(std::chrono::milliseconds(500)));
    }

    void secondRequestChangesNothing() {
        _exit->request();
        _exit->request();
        QTRY_COMPARE_WITH_TIMEOUT(_atLoopEnd.calls, 1, 5000);
        // Two requests come before the end and one after it; the count must still be 1.
        _exit->request();
        QCOMPARE(_atLoopEnd.calls, 1);
    }

    void terminationSignalTakesTheSameWay_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void terminationSignalTakesTheSameWay() {
        QFETCH(int, signalNumber);
        ExitSignalNotifier exitSignals;
        // Without a handler in place, raising SIGTERM or SIGINT would end the test process itself,
        // so the installation is checked first.
        QVERIFY(exitSignals.isInstalled());
        connect(&exitSignals, &ExitSignalNotifier::exitRequested, _exit.get(), &ProgramExit::request);
        QCOMPARE(std::raise(signalNumber), 0);
        QTRY_COMPARE_WITH_TIMEOUT(_atLoopEnd.calls, 1, 5000);
        QVERIFY(!_atLoopEnd.serverRunning);
        QVERIFY(!_atLoopEnd.databaseOpen);
    }

private:
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<RunningSystem> _system;
    std::optional<DatabaseConnection> _connection;
    std::unique_ptr<ProgramExit> _exit;
    AtLoopEnd _atLoopEnd;
    quint16 _port = 0;
};

KORDAL_TEST_MAIN(TestProgramExit)
#include "tst_program_exit.moc"
