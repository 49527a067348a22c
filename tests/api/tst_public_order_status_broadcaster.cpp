#include "api/public_order_status_broadcaster.h"
#include "http/http_response_writer.h"
#include "http/http_server_adapter.h"
#include "support/console_capture.h"
#include "support/raw_http_client.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray snapshotEvent = "event: snapshot\n";
const QByteArray heartbeat = ": heartbeat\n\n";

QByteArray request() {
    return "GET /api/public/orders-status/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A subscriber that reads nothing. With a receive buffer of a few kilobytes from the start the system
// takes little of the stream for it; without one (0) it takes the whole of a short stream.
std::unique_ptr<QTcpSocket> stalledSubscriber(quint16 port, int receiveBufferBytes) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBufferBytes > 0)
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof(receiveBufferBytes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        qFatal("cannot connect to the server under test");
    auto socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(1024);
    socket->setSocketDescriptor(descriptor);
    socket->write(request());
    return socket;
}

qsizetype events(const RawHttpClient &client) {
    return client.responses().isEmpty() ? 0 : client.responses().last().body.count(snapshotEvent);
}

} // namespace

class TestPublicOrderStatusBroadcaster : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensStreamWithRetryAndSnapshotAtOnce();
    void refusesTwentyFirstUntilOneLeaves();
    void sendsOneSnapshotAfterTheLastOfABurst();
    void sendsSnapshotsWhileChangesGoOn();
    void readsEarlierByItsLongestRead();
    void buildsNothingWithoutSubscribers();
    void sendsHeartbeatsOnQuietStream();
    void removesSubscriberThatLeaves();
    void dropsSubscriberThatStopsReading();
    void dropsSubscriberThatLeavesItsStreamUnread_data();
    void dropsSubscriberThatLeavesItsStreamUnread();
    void endsStreamWhenFirstSnapshotFails();
    void keepsSubscribersWhenBroadcastFails();
    void disposeEndsEveryStream();
    void endsWaitsWhenServerStops();
    void endsWaitsWhenBroadcasterGoes();

private:
    void start(PublicOrderStatusIntervals intervals = {});
    std::unique_ptr<RawHttpClient> subscribe();

    std::unique_ptr<PublicOrderStatusBroadcaster> _broadcaster;
    std::unique_ptr<HttpServerAdapter> _server;
    int _builds = 0;
    bool _buildsFail = false;
    qsizetype _padding = 0;
    std::chrono::milliseconds _readTime{0};
    int _ended = 0;
    int _running = 0;
};

void TestPublicOrderStatusBroadcaster::init() {
    _builds = 0;
    _buildsFail = false;
    _padding = 0;
    _readTime = 0ms;
    _ended = 0;
}

void TestPublicOrderStatusBroadcaster::cleanup() {
    _server.reset();
    _broadcaster.reset();
    // Subscriptions of this test end in a later turn; they must not count in the next one.
    QTRY_COMPARE_WITH_TIMEOUT(_running, 0, 5000);
}

void TestPublicOrderStatusBroadcaster::start(PublicOrderStatusIntervals intervals) {
    auto source = [this]() -> QCoro::Task<Json> {
        ++_builds;
        if (_readTime > 0ms)
            co_await QCoro::sleepFor(_readTime);
        if (_buildsFail)
            throw KordalError(u"orders unreadable"_s);
        Json payload = {{"success", true}, {"build", _builds}};
        if (_padding > 0)
            payload["padding"] = std::string(std::size_t(_padding), 'x');
        co_return payload;
    };
    _broadcaster = std::make_unique<PublicOrderStatusBroadcaster>(source, intervals);
    _server = std::make_unique<HttpServerAdapter>(
        [this](HttpRequest, std::shared_ptr<HttpResponseWriter> writer) -> QCoro::Task<> {
            ++_running;
            co_await _broadcaster->addClient(writer);
            --_running;
            ++_ended;
        });
    QVERIFY(_server->listen(QHostAddress::LocalHost, 0));
}

std::unique_ptr<RawHttpClient> TestPublicOrderStatusBroadcaster::subscribe() {
    auto client = std::make_unique<RawHttpClient>(_server->port());
    if (!client->waitForConnected())
        qFatal("cannot connect to the server under test");
    client->write(request());
    return client;
}

void TestPublicOrderStatusBroadcaster::opensStreamWithRetryAndSnapshotAtOnce() {
    start();
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText("build\":1}\n\n"));

    const RawHttpResponse &stream = subscriber->responses().first();
    QCOMPARE(stream.statusCode, 200);
    QCOMPARE(stream.headers.value("Content-Type"), QByteArray("text/event-stream"));
    QCOMPARE(stream.headers.value("cache-control"), QByteArray("no-cache"));
    QCOMPARE(stream.headers.value("X-Accel-Buffering"), QByteArray("no"));
    QVERIFY(!stream.headers.contains("Content-Length"));
    QVERIFY(!stream.complete);
    QCOMPARE(stream.body,
             QByteArray("retry: 3000\n\nevent: snapshot\ndata: {\"success\":true,\"build\":1}\n\n"));
    QCOMPARE(_broadcaster->clientCount(), 1);
}

void TestPublicOrderStatusBroadcaster::refusesTwentyFirstUntilOneLeaves() {
    start();
    std::vector<std::unique_ptr<RawHttpClient>> subscribers;
    for (int i = 0; i < PublicOrderStatusBroadcaster::maxClients; ++i) {
        subscribers.push_back(subscribe());
        QVERIFY(subscribers.back()->waitForBodyText(snapshotEvent));
    }

    const auto refused = subscribe();
    QVERIFY(refused->waitForResponses(1));
    const RawHttpResponse &answer = refused->responses().first();
    QCOMPARE(answer.statusCode, 503);
    QCOMPARE(answer.headers.value("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(answer.body, QByteArray(R"({"success":false,"error":"Too many clients"})"));
    QCOMPARE(_broadcaster->clientCount(), PublicOrderStatusBroadcaster::maxClients);

    subscribers.front()->abort();
    QTRY_COMPARE_WITH_TIMEOUT(_broadcaster->clientCount(), PublicOrderStatusBroadcaster::maxClients - 1,
                              5000);
    const auto newcomer = subscribe();
    QVERIFY(newcomer->waitForBodyText(snapshotEvent));
    QCOMPARE(_broadcaster->clientCount(), PublicOrderStatusBroadcaster::maxClients);
}

void TestPublicOrderStatusBroadcaster::sendsOneSnapshotAfterTheLastOfABurst() {
    const auto debounce = 200ms;
    start({.debounce = debounce, .heartbeat = 1500ms});
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText(snapshotEvent));

    QElapsedTimer sinceLastChange;
    const auto change = [&] {
        _broadcaster->notifyChanged();
        sinceLastChange.start();
    };
    change();
    QTimer::singleShot(60ms, Qt::PreciseTimer, this, change);
    QTimer::singleShot(120ms, Qt::PreciseTimer, this, change);

    QTRY_COMPARE_WITH_TIMEOUT(events(*subscriber), 2, 5000);
    // Counted from the last change of the burst, not the first.
    QVERIFY2(sinceLastChange.elapsed() >= (debounce - 20ms).count(),
             qPrintable(QString::number(sinceLastChange.elapsed())));
    QVERIFY(subscriber->responses().last().body.endsWith("data: {\"success\":true,\"build\":2}\n\n"));
    // Any further broadcast of the burst would have come before the first heartbeat.
    QVERIFY(subscriber->waitForBodyText(heartbeat));
    QCOMPARE(events(*subscriber), 2);
    QCOMPARE(_builds, 2);
}

// An order every 100 ms never lets the debounce run out; the maximum wait still sends a snapshot.
void TestPublicOrderStatusBroadcaster::sendsSnapshotsWhileChangesGoOn() {
    start({.debounce = 250ms, .maximumWait = 1000ms, .heartbeat = 25s});
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText(snapshotEvent));

    // At least 3.5 s of changes, however late the ticks come.
    constexpr int changes = 35;
    int changed = 0;
    qsizetype eventsWhileChanging = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    connect(&ticks, &QTimer::timeout, this, [&] {
        _broadcaster->notifyChanged();
        if (++changed < changes)
            return;
        ticks.stop();
        eventsWhileChanging = events(*subscriber);
    });
    ticks.start(100ms);
    QTRY_VERIFY_WITH_TIMEOUT(!ticks.isActive(), 60000);
    // The subscription's own snapshot, then one at least for each second of changes but the last.
    QVERIFY2(eventsWhileChanging >= 3, qPrintable(QString::number(eventsWhileChanging)));
}

// A snapshot that takes long to read starts that much before the maximum wait ends, so a burst's event
// still leaves within the maximum wait of its first change (and events a maximum wait apart).
void TestPublicOrderStatusBroadcaster::readsEarlierByItsLongestRead() {
    start({.debounce = 50ms, .maximumWait = 1000ms, .heartbeat = 25s});
    QCOMPARE(_broadcaster->waitBeforeRead(), 1000ms);
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText(snapshotEvent));
    _readTime = 300ms;
    _broadcaster->notifyChanged();
    QTRY_COMPARE(events(*subscriber), 2);
    // About the time slept, however late the wake-up came (a coarse timer may wake up to 5 % early).
    QVERIFY2(_broadcaster->waitBeforeRead() <= 750ms,
             qPrintable(QString::number(_broadcaster->waitBeforeRead().count())));
    _readTime = 1500ms;
    _broadcaster->notifyChanged();
    QTRY_COMPARE_WITH_TIMEOUT(events(*subscriber), 3, 10000);
    QCOMPARE(_broadcaster->waitBeforeRead(), 0ms);
}

void TestPublicOrderStatusBroadcaster::buildsNothingWithoutSubscribers() {
    start({.debounce = 50ms, .heartbeat = 500ms});
    _broadcaster->notifyChanged();
    _broadcaster->notifyChanged();
    QCOMPARE(_builds, 0);

    // A broadcast left pending by those changes would reach this subscriber before its first heartbeat.
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText(heartbeat));
    QCOMPARE(events(*subscriber), 1);
    QCOMPARE(_builds, 1);
}

void TestPublicOrderStatusBroadcaster::sendsHeartbeatsOnQuietStream() {
    start({.debounce = 250ms, .heartbeat = 100ms});
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText(snapshotEvent + "data: {\"success\":true,\"build\":1}\n\n" +
                                        heartbeat + heartbeat));
    QCOMPARE(_builds, 1);
}

void TestPublicOrderStatusBroadcaster::removesSubscriberThatLeaves() {
    start();
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText(snapshotEvent));
    subscriber->abort();
    QTRY_COMPARE_WITH_TIMEOUT(_ended, 1, 5000);
    QCOMPARE(_broadcaster->clientCount(), 0);
}

// A screen that vanished keeps its socket writable; only frames that stay undelivered give it away.
void TestPublicOrderStatusBroadcaster::dropsSubscriberThatStopsReading() {
    // Far more than the system buffers of a peer that reads nothing; the heartbeat leaves the reading
    // subscriber time to take it all even while the test's waits sleep between rounds of events.
    _padding = 1024 * 1024;
    start({.debounce = 250ms, .heartbeat = 500ms});
    const auto reading = subscribe();
    QVERIFY(reading->waitForBodyText(snapshotEvent));

    QTcpSocket stalled;
    stalled.setReadBufferSize(4096);
    stalled.connectToHost(QHostAddress::LocalHost, _server->port());
    QVERIFY(stalled.waitForConnected(5000));
    stalled.write(request());
    QTRY_COMPARE_WITH_TIMEOUT(_broadcaster->clientCount(), 2, 5000);

    QTRY_COMPARE_WITH_TIMEOUT(_ended, 1, 5000);
    QCOMPARE(_broadcaster->clientCount(), 1);
    // Its connection was dropped, not left open: reading on, the peer finds it closed.
    stalled.setReadBufferSize(0);
    connect(&stalled, &QTcpSocket::readyRead, &stalled, [&stalled] { stalled.readAll(); });
    stalled.readAll();
    QTRY_COMPARE_WITH_TIMEOUT(stalled.state(), QAbstractSocket::UnconnectedState, 5000);

    // The subscriber that reads stays.
    const QByteArray seen = reading->responses().last().body;
    QVERIFY(reading->waitForBodyText(seen.right(64) + heartbeat + heartbeat));
    QCOMPARE(_broadcaster->clientCount(), 1);
}

// Each row can drop the stalled subscriber one way only: the events of the time-limit rows add up to
// less than the bound, and the bound row's time limit lies beyond the test.
void TestPublicOrderStatusBroadcaster::dropsSubscriberThatLeavesItsStreamUnread_data() {
    QTest::addColumn<qsizetype>("padding");
    QTest::addColumn<int>("maxEvents");
    QTest::addColumn<int>("receiveBufferBytes"); // 0: the system's
    QTest::addColumn<int>("readTimeoutMs");
    QTest::addColumn<int>("heartbeatMs");

    QTest::newRow("more unread than the bound") << qsizetype(64 * 1024) << 40 << 4096 << 3600 * 1000 << 25000;
    // Long enough that the reading subscriber, served by the same event loop, is never that late.
    QTest::newRow("nothing read for the read timeout") << qsizetype(1024) << 100 << 4096 << 2000 << 25000;
    // Its system acknowledges every byte, so only the peer's shrinking window tells; the heartbeats go on
    // looking after the events.
    QTest::newRow("nothing read, all of it taken by the peer's system")
        << qsizetype(1024) << 40 << 0 << 2000 << 200;
}

void TestPublicOrderStatusBroadcaster::dropsSubscriberThatLeavesItsStreamUnread() {
    QFETCH(qsizetype, padding);
    QFETCH(int, maxEvents);
    QFETCH(int, receiveBufferBytes);
    QFETCH(int, readTimeoutMs);
    QFETCH(int, heartbeatMs);
    const std::chrono::milliseconds readTimeout(readTimeoutMs);
    QVERIFY(padding * maxEvents < PublicOrderStatusBroadcaster::maxUnreadBytes || readTimeout > 1min);

    _padding = padding;
    start({.debounce = 10ms,
           .maximumWait = 10ms,
           .heartbeat = std::chrono::milliseconds(heartbeatMs),
           .readTimeout = readTimeout});
    const auto reading = subscribe();
    QVERIFY(reading->waitForBodyText(snapshotEvent));
    const auto stalled = stalledSubscriber(_server->port(), receiveBufferBytes);
    QTRY_COMPARE_WITH_TIMEOUT(_broadcaster->clientCount(), 2, 5000);

    for (int sent = 0; sent < maxEvents && _ended == 0; ++sent) {
        const qsizetype before = events(*reading);
        _broadcaster->notifyChanged();
        QTRY_VERIFY_WITH_TIMEOUT(events(*reading) > before, 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(_ended, 1, readTimeoutMs + 5000);
    QCOMPARE(_broadcaster->clientCount(), 1);
    // The subscriber that reads stays and gets the next snapshot.
    const qsizetype before = events(*reading);
    _broadcaster->notifyChanged();
    QTRY_VERIFY_WITH_TIMEOUT(events(*reading) > before, 5000);
    QCOMPARE(_broadcaster->clientCount(), 1);
}

void TestPublicOrderStatusBroadcaster::endsStreamWhenFirstSnapshotFails() {
    start();
    _buildsFail = true;
    ConsoleCapture console;
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForResponses(1));
    QCOMPARE(subscriber->responses().first().body, QByteArray("retry: 3000\n\n"));
    QTRY_COMPARE_WITH_TIMEOUT(_ended, 1, 5000);
    QCOMPARE(_broadcaster->clientCount(), 0);
    QCOMPARE(console.lines(),
             (QStringList{u"PublicOrderStatusBroadcaster: SSE client failed: Exception: orders unreadable"_s,
                          u"PublicOrderStatusBroadcaster: Stack trace: (unavailable)"_s}));
}

void TestPublicOrderStatusBroadcaster::keepsSubscribersWhenBroadcastFails() {
    start({.debounce = 20ms, .heartbeat = 25s});
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText(snapshotEvent));

    ConsoleCapture console;
    _buildsFail = true;
    _broadcaster->notifyChanged();
    QTRY_COMPARE_WITH_TIMEOUT(
        console.lines(),
        (QStringList{u"PublicOrderStatusBroadcaster: Broadcast failed: Exception: orders unreadable"_s,
                     u"PublicOrderStatusBroadcaster: Stack trace: (unavailable)"_s}),
        5000);
    QCOMPARE(_broadcaster->clientCount(), 1);

    _buildsFail = false;
    _broadcaster->notifyChanged();
    QTRY_COMPARE_WITH_TIMEOUT(events(*subscriber), 2, 5000);
}

void TestPublicOrderStatusBroadcaster::disposeEndsEveryStream() {
    start({.debounce = 20ms, .heartbeat = 25s});
    std::vector<std::unique_ptr<RawHttpClient>> subscribers;
    for (int i = 0; i < 3; ++i) {
        subscribers.push_back(subscribe());
        QVERIFY(subscribers.back()->waitForBodyText(snapshotEvent));
    }
    _broadcaster->notifyChanged();
    _broadcaster->dispose();
    QCOMPARE(_broadcaster->clientCount(), 0);
    for (const auto &subscriber : subscribers) {
        QVERIFY(subscriber->waitForResponses(1));
        QCOMPARE(events(*subscriber), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(_ended, 3, 5000);
    QCOMPARE(_builds, 3);
}

void TestPublicOrderStatusBroadcaster::endsWaitsWhenServerStops() {
    start();
    const auto first = subscribe();
    const auto second = subscribe();
    QVERIFY(first->waitForBodyText(snapshotEvent));
    QVERIFY(second->waitForBodyText(snapshotEvent));
    _server->stop();
    QTRY_COMPARE_WITH_TIMEOUT(_ended, 2, 5000);
    QCOMPARE(_broadcaster->clientCount(), 0);
}

void TestPublicOrderStatusBroadcaster::endsWaitsWhenBroadcasterGoes() {
    start();
    const auto subscriber = subscribe();
    QVERIFY(subscriber->waitForBodyText(snapshotEvent));
    _broadcaster.reset();
    QVERIFY(subscriber->waitForResponses(1));
    QTRY_COMPARE_WITH_TIMEOUT(_ended, 1, 5000);
}

KORDAL_TEST_MAIN(TestPublicOrderStatusBroadcaster)
#include "tst_public_order_status_broadcaster.moc"
