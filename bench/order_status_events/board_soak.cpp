#include "board_soak.h"

#include "intake_order_body.h"
#include "order_storage.h"
#include "run_until.h"

#include "api/api_server.h"
#include "services/logs/api_log_service.h"
#include "support/order_samples.h"
#include "utils/await_all.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int openOrders = 5000;
constexpr int itemsPerOrder = 4;
constexpr auto soakDuration = 60s;
constexpr auto orderInterval = 50ms;
constexpr auto itemUpdateInterval = 20ms;

double threadCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

// One keep-alive connection that sends a request at a steady pace, whether or not the earlier ones
// were answered (a point of sale does not wait for the board), and notes each answer's latency from
// the moment its request was due.
class PacedRequests : public QObject {
public:
    PacedRequests(quint16 port, std::chrono::milliseconds interval, std::function<QByteArray(int)> request)
        : _request(std::move(request)) {
        _socket.connectToHost(QHostAddress::LocalHost, port);
        connect(&_socket, &QTcpSocket::readyRead, this, &PacedRequests::read);
        _pace.setTimerType(Qt::PreciseTimer);
        _pace.setInterval(interval);
        connect(&_pace, &QTimer::timeout, this, [this] {
            _sentAt.push_back(Clock::now());
            _socket.write(_request(_sent++));
        });
    }

    void start() { _pace.start(); }
    void stop() { _pace.stop(); }
    bool allAnswered() const { return _sentAt.empty(); }
    int failures() const { return _failures; }
    const std::vector<double> &latenciesMs() const { return _latenciesMs; }

private:
    void read() {
        _received += _socket.readAll();
        for (;;) {
            const qsizetype headEnd = _received.indexOf("\r\n\r\n");
            if (headEnd < 0 || _sentAt.empty())
                return;
            const qsizetype lengthAt = _received.toLower().indexOf("content-length:");
            const qsizetype lineEnd = _received.indexOf("\r\n", lengthAt);
            const qsizetype length =
                _received.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toLongLong();
            if (_received.size() < headEnd + 4 + length)
                return;
            if (!_received.startsWith("HTTP/1.1 20"))
                ++_failures;
            _received.remove(0, headEnd + 4 + length);
            const std::chrono::duration<double, std::milli> latency = Clock::now() - _sentAt.front();
            _sentAt.pop_front();
            _latenciesMs.push_back(latency.count());
        }
    }

    const std::function<QByteArray(int)> _request;
    QTcpSocket _socket;
    QTimer _pace;
    int _sent = 0;
    int _failures = 0;
    std::deque<Clock::time_point> _sentAt;
    std::vector<double> _latenciesMs;
    QByteArray _received;
};

// The status screen: notes when each snapshot event arrives.
class Board : public QObject {
public:
    explicit Board(quint16 port) {
        connect(&_socket, &QTcpSocket::readyRead, this, [this] {
            const QByteArray bytes = _tail + _socket.readAll();
            for (qsizetype at = bytes.indexOf(event); at >= 0; at = bytes.indexOf(event, at + 1))
                _arrivals.push_back(Clock::now());
            _tail = bytes.right(event.size() - 1);
        });
        _socket.connectToHost(QHostAddress::LocalHost, port);
        _socket.write("GET /api/public/orders-status/events HTTP/1.1\r\nHost: localhost\r\n\r\n");
    }

    const std::vector<Clock::time_point> &arrivals() const { return _arrivals; }

private:
    static constexpr QByteArrayView event = "event: snapshot\n";
    QTcpSocket _socket;
    QByteArray _tail;
    std::vector<Clock::time_point> _arrivals;
};

QByteArray postRequest(const QByteArray &method, const QByteArray &target, const QByteArray &body) {
    return method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QCoro::Task<> storeOpenOrders(std::shared_ptr<OrderRepository> orders) {
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2 * 3600);
    for (int first = 0; first < openOrders; first += 100) {
        std::vector<QCoro::Task<>> saves;
        for (int number = first; number < first + 100; ++number) {
            const DateTime createdAt = DateTime::fromQDateTime(start.addSecs(number));
            saves.push_back(orders->saveOrder(sampleOrder(u"S%1"_s.arg(number), createdAt, itemsPerOrder)));
        }
        co_await awaitAll(saves);
    }
}

} // namespace

int runBoardSoak() {
    const OrderStorage storage;
    QCoro::waitFor(storeOpenOrders(storage.orders));

    ApiServerReaders readers;
    readers.publicOrderStatusEnabledReader = []() -> QCoro::Task<std::optional<bool>> { co_return true; };
    readers.showCustomerNameReader = []() -> QCoro::Task<std::optional<bool>> { co_return true; };
    ApiServer server(storage.orders, storage.items, storage.dbService, storage.dbQueue,
                     std::make_shared<ApiLogService>(), readers, {QHostAddress(QHostAddress::LocalHost), 0});
    QCoro::waitFor(server.start());
    const quint16 port = server.listeningPort();

    QThread clientThread;
    clientThread.start();
    Board *board = nullptr;
    PacedRequests *intake = nullptr;
    PacedRequests *itemUpdates = nullptr;
    // What the clients hold is read and changed on their thread only.
    const auto onClients = [&](const std::function<void()> &work) {
        QObject context;
        context.moveToThread(&clientThread);
        QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
    };
    onClients([&] {
        board = new Board(port);
        intake = new PacedRequests(port, orderInterval, [](int sent) {
            return postRequest("POST", "/api/orders", intakeOrderBody(sent + 1));
        });
        itemUpdates = new PacedRequests(port, itemUpdateInterval, [](int sent) {
            const int order = int(QRandomGenerator::global()->bounded(openOrders));
            const QByteArray target = "/api/orders/S" + QByteArray::number(order) + "/items/" +
                                      QByteArray::number(1 + sent % itemsPerOrder);
            return postRequest("PUT", target, R"({"is_ready":true})");
        });
    });
    const auto boardHasEvents = [&] {
        bool any = false;
        onClients([&] { any = !board->arrivals().empty(); });
        return any;
    };
    runUntil(boardHasEvents, 30s);

    const Clock::time_point started = Clock::now();
    const double cpuStarted = threadCpuSeconds();
    onClients([&] {
        intake->start();
        itemUpdates->start();
    });
    // A plain wait: polling here would count on the main thread's clock.
    QEventLoop soak;
    QTimer::singleShot(soakDuration, &soak, &QEventLoop::quit);
    soak.exec();
    onClients([&] {
        intake->stop();
        itemUpdates->stop();
    });
    const double cpuSeconds = threadCpuSeconds() - cpuStarted;
    const Clock::time_point stopped = Clock::now();
    const auto allAnswered = [&] {
        bool answered = false;
        onClients([&] { answered = intake->allAnswered() && itemUpdates->allAnswered(); });
        return answered;
    };
    runUntil(allAnswered, 30s);

    std::vector<double> latencies;
    std::vector<double> orderLatencies;
    std::vector<double> itemLatencies;
    std::vector<Clock::time_point> arrivals;
    int failures = 0;
    onClients([&] {
        orderLatencies = intake->latenciesMs();
        itemLatencies = itemUpdates->latenciesMs();
        latencies = orderLatencies;
        latencies.insert(latencies.end(), itemLatencies.begin(), itemLatencies.end());
        arrivals = board->arrivals();
        failures = intake->failures() + itemUpdates->failures();
        delete board;
        delete intake;
        delete itemUpdates;
    });
    double longestGapMs = 0;
    Clock::time_point previous = started;
    for (const Clock::time_point arrival : arrivals) {
        if (arrival < started || arrival > stopped)
            continue;
        longestGapMs =
            std::max(longestGapMs, std::chrono::duration<double, std::milli>(arrival - previous).count());
        previous = arrival;
    }
    longestGapMs =
        std::max(longestGapMs, std::chrono::duration<double, std::milli>(stopped - previous).count());
    const double wallSeconds = std::chrono::duration<double>(stopped - started).count();

    std::printf("\nboard soak: %d open orders of %d items, one subscriber, orders at 20/s and item updates "
                "at 50/s for %.0f s, real server and database\n",
                openOrders, itemsPerOrder, wallSeconds);
    std::printf("answers: %zu (failed %d), p50 %.1f ms, p99 %.1f ms (target: p99 under 50 ms)\n",
                latencies.size(), failures, percentile(latencies, 0.5), percentile(latencies, 0.99));
    std::printf("  of which order posts p50 %.1f ms, p99 %.1f ms; item updates p50 %.1f ms, p99 %.1f ms\n",
                percentile(orderLatencies, 0.5), percentile(orderLatencies, 0.99),
                percentile(itemLatencies, 0.5), percentile(itemLatencies, 0.99));
    std::printf("longest time without a snapshot event: %.0f ms (target: at most 1000 ms)\n", longestGapMs);
    std::printf("main thread: %.1f %% of a core (target: under 50 %%)\n", 100.0 * cpuSeconds / wallSeconds);

    clientThread.quit();
    clientThread.wait();
    QCoro::waitFor(server.stop());
    server.dispose();
    QCoro::waitFor(storage.dbService->close());
    return 0;
}
