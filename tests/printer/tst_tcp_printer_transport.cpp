/*
 * Drives the network sender of print jobs against a fake printer on this machine and against
 * scripted sockets. A batch goes over one connection with pauses between jobs, and gives one
 * result per job; once the connection fails, the jobs left over share the same failure. Timings
 * are checked by the arrival times the fake printer notes, and stalls by a transport with short
 * limits. The socket factory is the way in for faults a real peer cannot produce on demand. Each
 * test runs inside a fresh network guard that is checked when it ends.
 */
#include "printer/tcp_printer_transport.h"

#include "support/coro_test.h"
#include "support/event_loop_checker.h"
#include "support/fake_label_printer.h"
#include "support/loopback_only_network.h"
#include "support/test_main.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The one message expected for a connect and for a flush that runs out of time. It is built before
// main() starts, so connectionFailureMessage must work without an application object.
const QString timedOut = TcpPrinterTransport::connectionFailureMessage(u"Socket operation timed out"_s);

PrinterConfig transportConfigFor(quint16 port, const QString &ip = u"127.0.0.1"_s) {
    return {.enabled = true, .ip = ip, .port = port};
}

// Jobs differ in number and length (107 bytes, then 207, 307 and so on), so a lost, repeated or
// swapped job shows up when the received bytes are compared.
QList<QByteArray> sampleJobs(int count) {
    QList<QByteArray> jobs;
    for (int index = 0; index < count; ++index)
        jobs.append("\x1b@job " + QByteArray::number(index + 1) + QByteArray(100 * (index + 1), 'x'));
    return jobs;
}

// Keeps fractions of a millisecond; a cast to whole milliseconds would cut 149.9 to 149.
double millisecondsBetween(std::chrono::nanoseconds from, std::chrono::nanoseconds to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Lets the tests that run into a limit finish in a fraction of a second instead of the standard
// five seconds.
TcpPrinterTransport::Timing shortTiming() {
    return {.connectTimeout = 300ms,
            .jobGap = 20ms,
            .closeDelay = 20ms,
            .flushTimeout = 300ms,
            .closeTimeout = 200ms};
}

// A socket that takes every byte and never hands any of it on.
class NeverDrainingSocket : public QTcpSocket {
public:
    // Reports accepted bytes as still waiting. The count never falls, so a sender waiting for it
    // to reach zero can only leave by its timeout.
    qint64 bytesToWrite() const override { return _held; }

protected:
    qint64 writeData(const char *, qint64 size) override {
        _held += size;
        return size;
    }

private:
    qint64 _held = 0;
};

// A socket whose connect only ever starts, or fails at once with the system's resource error; it
// notes the state it was left in.
class ScriptedSocket : public QTcpSocket {
public:
    enum class Script { neverConnects, resourceError };

    // The state is shared with the test because the transport owns the socket and destroys it
    // before the test can look.
    ScriptedSocket(Script script, std::shared_ptr<SocketState> leftIn)
        : _script(script)
        , _leftIn(std::move(leftIn)) {}
    // Read in this body, before the base class destructor runs and can change the state itself.
    ~ScriptedSocket() override { *_leftIn = state(); }

    void connectToHost(const QString &, quint16, OpenMode, NetworkLayerProtocol) override {
        if (_script == Script::neverConnects) {
            // No signal about success or failure follows, so only the connect timeout ends the
            // wait.
            setSocketState(ConnectingState);
            return;
        }
        // Error and text are set before the signal, since a handler reads them while it runs. All
        // of this happens before connectToHost returns, so a sender that starts listening only
        // afterwards would miss it.
        setSocketError(SocketResourceError);
        setErrorString(u"Too many open files"_s);
        emit errorOccurred(SocketResourceError);
    }

private:
    const Script _script;
    const std::shared_ptr<SocketState> _leftIn;
};

} // namespace

class TestTcpPrinterTransport : public QObject {
    Q_OBJECT

private slots:
    // Qt calls init and cleanup around each data row as well, so every row gets a guard of its
    // own.
    void init() { _network = std::make_unique<LoopbackOnlyNetwork>(); }
    // Handing the guard over leaves the member empty, so nothing carries over into the next run.
    void cleanup() { verifyNothingDiverted(std::move(_network)); }

    void standardDurations();
    void sendsJobsOverOneConnectionWithPauses();
    void emptyBatchConnectsNowhere();
    void refusedPortFailsEveryJobAlike();
    void peerAbortingMidBatchFailsTheRest();
    void trimsBlanksAroundTheAddress();
    void flushWaitIsBounded_data();
    void flushWaitIsBounded();
    void socketFaultsBeforeConnecting_data();
    void socketFaultsBeforeConnecting();
    void portOutsideRangeIsRefused();

private:
    std::unique_ptr<LoopbackOnlyNetwork> _network;
};

void TestTcpPrinterTransport::standardDurations() {
    const TcpPrinterTransport &transport = TcpPrinterTransport::standard();
    QCOMPARE(transport.connectTimeoutSeconds(), 5);
    QCOMPARE(transport.jobGap(), 150ms);
    QCOMPARE(transport.closeDelay(), 250ms);
    // Equal addresses show that standard() hands out one shared instance and not a new one per
    // call.
    QCOMPARE(&transport, &TcpPrinterTransport::standard());
}

void TestTcpPrinterTransport::sendsJobsOverOneConnectionWithPauses() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    const QList<QByteArray> jobs = sampleJobs(3);
    QList<PrintResult> results;
    // Made before the batch and read straight after it, so it covers the whole send.
    const EventLoopChecker loop;
    const std::chrono::nanoseconds started = printer.now();
    runCoroutine([&]() -> QCoro::Task<> {
        results =
            co_await TcpPrinterTransport::standard().sendBatch(transportConfigFor(printer.port()), jobs);
    });
    const std::chrono::nanoseconds returned = printer.now();
    QVERIFY(loop);
    QCOMPARE(results, QList<PrintResult>(3, PrintSuccess{}));
    QCOMPARE(printer.connections().size(), 1);
    // The printer may notice the close a little after sendBatch returns. The macro keeps the event
    // loop running and evaluates the expression anew on each try; the reference below is taken
    // only once the wait is over.
    QTRY_VERIFY_WITH_TIMEOUT(printer.connections().first().closedAt, 5000);
    const FakeLabelPrinter::Connection &connection = printer.connections().first();
    QCOMPARE(connection.bytes, jobs[0] + jobs[1] + jobs[2]);

    // The last bytes of a job may reach the printer a moment after the transport saw them flushed, so
    // the pauses are measured with a little slack on the receiving side.
    constexpr double slackMs = 10;
    // Offsets of the first byte of jobs two and three in the joined stream: 107 and 107 + 207 =
    // 314. A pause is the time between the last byte of one job and the first of the next, such as
    // bytes 106 and 107.
    const qsizetype secondStart = jobs[0].size();
    const qsizetype thirdStart = secondStart + jobs[1].size();
    QVERIFY(millisecondsBetween(connection.arrivalOf(secondStart - 1), connection.arrivalOf(secondStart)) >=
            150 - slackMs);
    QVERIFY(millisecondsBetween(connection.arrivalOf(thirdStart - 1), connection.arrivalOf(thirdStart)) >=
            150 - slackMs);
    // The close must wait too, so that the connection is not dropped right behind the last bytes.
    QVERIFY(millisecondsBetween(connection.arrivalOf(connection.bytes.size() - 1), *connection.closedAt) >=
            250 - slackMs);
    // Three jobs have two pauses between them, plus the delay before closing: at least 550 ms. No
    // slack is needed, since both times are taken on the sending side.
    QVERIFY(millisecondsBetween(started, returned) >= 2 * 150 + 250);
    QVERIFY(millisecondsBetween(started, returned) < 5000);
}

// Checked through the next batch: it must be the first connection the printer sees.
void TestTcpPrinterTransport::emptyBatchConnectsNowhere() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    // With an empty factory the transport makes real sockets, as the successful send below shows.
    const TcpPrinterTransport transport(shortTiming(), {});
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<PrintResult> none = co_await transport.sendBatch(transportConfigFor(printer.port()), {});
        CO_VERIFY(none.isEmpty());
        const PrintResult one = co_await transport.send(transportConfigFor(printer.port()), "x");
        CO_COMPARE(one, PrintResult(PrintSuccess{}));
    });
    QCOMPARE(printer.connections().size(), 1);
    QCOMPARE(printer.connections().first().bytes, QByteArray("x"));
}

void TestTcpPrinterTransport::refusedPortFailsEveryJobAlike() {
    // Nothing listens on this port, so the system refuses the connection at once.
    const quint16 port = closedLoopbackPort();
    QList<PrintResult> results;
    runCoroutine([&]() -> QCoro::Task<> {
        results = co_await TcpPrinterTransport::standard().sendBatch(transportConfigFor(port), sampleJobs(3));
    });
    const PrintResult refused =
        PrintFailure{TcpPrinterTransport::connectionFailureMessage(u"Connection refused"_s)};
    QCOMPARE(results, QList<PrintResult>(3, refused));
}

void TestTcpPrinterTransport::peerAbortingMidBatchFailsTheRest() {
    const QList<QByteArray> jobs = sampleJobs(5);
    // The printer aborts after exactly the bytes of the first two jobs, 107 + 207 = 314, so the
    // break falls in the pause before the third.
    FakeLabelPrinter printer(FakeLabelPrinter::Mode::readThenAbort, jobs[0].size() + jobs[1].size());
    QVERIFY(printer.listen());
    QList<PrintResult> results;
    runCoroutine([&]() -> QCoro::Task<> {
        results =
            co_await TcpPrinterTransport::standard().sendBatch(transportConfigFor(printer.port()), jobs);
    });
    QCOMPARE(results.size(), 5);
    QCOMPARE(results.mid(0, 2), QList<PrintResult>(2, PrintSuccess{}));
    // The system's wording of the break can differ, so only the prefix is fixed. The last three
    // results are then compared with this one failure.
    const auto *failure = std::get_if<PrintFailure>(&results[2]);
    QVERIFY(failure);
    QVERIFY2(failure->message.startsWith(u"חיבור נכשל: "_s), qPrintable(failure->message));
    QCOMPARE(results.mid(2), QList<PrintResult>(3, *failure));
    // A single connection shows that the sender does not reconnect for the remaining jobs.
    QCOMPARE(printer.connections().size(), 1);
}

void TestTcpPrinterTransport::trimsBlanksAroundTheAddress() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    const TcpPrinterTransport transport(shortTiming(), {});
    // Starts as a failure, so only a result that was really assigned can pass.
    PrintResult result = PrintFailure{};
    runCoroutine([&]() -> QCoro::Task<> {
        result = co_await transport.send(transportConfigFor(printer.port(), u"  127.0.0.1 \t"_s), "label");
    });
    QCOMPARE(result, PrintResult(PrintSuccess{}));
    QCOMPARE(printer.connections().size(), 1);
}

void TestTcpPrinterTransport::flushWaitIsBounded_data() {
    QTest::addColumn<bool>("neverDrainingSocket");
    QTest::addColumn<qsizetype>("jobSize");
    // Far beyond what the kernel holds for a peer that reads nothing.
    QTest::newRow("printer that stops reading") << false << qsizetype(48 * 1024 * 1024);
    // 16 bytes would leave a normal socket at once; here it is the socket's own count that holds
    // them back.
    QTest::newRow("socket that never drains") << true << qsizetype(16);
}

void TestTcpPrinterTransport::flushWaitIsBounded() {
    QFETCH(bool, neverDrainingSocket);
    QFETCH(qsizetype, jobSize);
    // The printer reads everything in the second case, so the stall can only come from the socket.
    FakeLabelPrinter printer(neverDrainingSocket ? FakeLabelPrinter::Mode::readAll
                                                 : FakeLabelPrinter::Mode::neverRead);
    QVERIFY(printer.listen());
    // Stays empty for the printer that stops reading, which needs a real socket.
    TcpPrinterTransport::SocketFactory factory;
    if (neverDrainingSocket)
        factory = [] { return std::make_unique<NeverDrainingSocket>(); };
    const TcpPrinterTransport transport(shortTiming(), factory);
    // The second job is tiny, yet it must fail with the first one's message and not be tried over
    // a connection that is already stuck.
    const QList<QByteArray> jobs{QByteArray(jobSize, 'x'), QByteArray("next")};
    QList<PrintResult> results;
    runCoroutine([&]() -> QCoro::Task<> {
        results = co_await transport.sendBatch(transportConfigFor(printer.port()), jobs);
    });
    QCOMPARE(results, QList<PrintResult>(2, PrintFailure{timedOut}));
    QCOMPARE(printer.connections().size(), 1);
}

void TestTcpPrinterTransport::socketFaultsBeforeConnecting_data() {
    // An int and not the enum, because -1 stands for a factory that throws before there is a
    // socket.
    QTest::addColumn<int>("script");
    QTest::addColumn<QString>("message");
    QTest::newRow("never connects") << int(ScriptedSocket::Script::neverConnects) << timedOut;
    QTest::newRow("resource error") << int(ScriptedSocket::Script::resourceError)
                                    << u"שגיאת מערכת: Too many open files"_s;
    QTest::newRow("factory throws") << -1 << u"שגיאה: Exception: no sockets left"_s;
}

void TestTcpPrinterTransport::socketFaultsBeforeConnecting() {
    QFETCH(int, script);
    QFETCH(QString, message);
    // Starts as connected, a value the check at the end rejects, so the test passes only if the
    // socket was destroyed and wrote its own state.
    auto leftIn = std::make_shared<QAbstractSocket::SocketState>(QAbstractSocket::ConnectedState);
    const TcpPrinterTransport transport(shortTiming(), [script, leftIn]() -> std::unique_ptr<QTcpSocket> {
        if (script < 0)
            throw KordalError(u"no sockets left"_s);
        return std::make_unique<ScriptedSocket>(ScriptedSocket::Script(script), leftIn);
    });
    QList<PrintResult> results;
    runCoroutine([&]() -> QCoro::Task<> {
        // Port 9 is never contacted: the scripted socket overrides connectToHost.
        results = co_await transport.sendBatch(transportConfigFor(9), sampleJobs(2));
    });
    QCOMPARE(results, QList<PrintResult>(2, PrintFailure{message}));
    // Checked right after the batch, so the transport must have reset and destroyed the socket by
    // then. A throwing factory made none, and the start value is still there.
    if (script >= 0)
        QCOMPARE(*leftIn, QAbstractSocket::UnconnectedState);
}

// The port would wrap into another one; nothing connects.
void TestTcpPrinterTransport::portOutsideRangeIsRefused() {
    bool made = false;
    // The flag is set when a socket is requested, so it also catches one that is made but never
    // connected.
    const TcpPrinterTransport transport(shortTiming(), [&made] {
        made = true;
        return std::make_unique<QTcpSocket>();
    });
    const PrinterConfig config{.enabled = true, .ip = u"127.0.0.1"_s, .port = 65536};
    const QList<QByteArray> jobs{QByteArray("x")};
    // Stays empty if nothing is thrown, and the prefix check below then fails.
    QString failure;
    runCoroutine([&]() -> QCoro::Task<> {
        // A port out of range is a caller's mistake: it arrives as an exception and not as a list
        // of failed results.
        try {
            co_await transport.sendBatch(config, jobs);
        } catch (const KordalError &error) {
            failure = error.text();
        }
    });
    QVERIFY2(failure.startsWith(u"Invalid argument(s): "_s), qPrintable(failure));
    QVERIFY(!made);
}

KORDAL_TEST_MAIN(TestTcpPrinterTransport)
#include "tst_tcp_printer_transport.moc"
