// Orders per second and latency of the order intake over HTTP: the real server in this process on a
// loopback port, a client thread with 16 keep-alive connections posting older-format orders of ten
// lines each. Beside it, from the same run: the storage layer alone saving the same orders through
// the queue with as many saves in flight, and a bare Qt HTTP server that parses the same JSON and
// answers without storing; and the longest the main thread's event loop was held up during the
// intake. Every order has an id of its own, so every save inserts; the items are routed by the real
// routing service over an empty catalogue.
#include "intake_order_body.h"

#include "api/api_server.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/item_repository.h"
#include "database/order_repository.h"
#include "models/order_adapter.h"
#include "services/logs/api_log_service.h"
#include "services/routing/item_routing_service.h"
#include "support/temporary_home.h"
#include "utils/json_helpers.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int connections = 16;
constexpr std::chrono::seconds intakeDuration(10);
constexpr std::chrono::seconds comparisonDuration(5);

std::atomic<int> nextOrderNumber{1};

struct Figures {
    int completed = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;

    double perSecond() const { return completed / seconds; }
    double percentile(double fraction) {
        if (latenciesMs.empty())
            return 0;
        std::sort(latenciesMs.begin(), latenciesMs.end());
        return latenciesMs[std::min(latenciesMs.size() - 1, size_t(fraction * double(latenciesMs.size())))];
    }
};

// One keep-alive connection that posts an order, reads the whole answer, and posts the next until the
// deadline. Lives on the client thread.
class PostingConnection : public QObject {
    Q_OBJECT

public:
    PostingConnection(quint16 port, QByteArray path, Clock::time_point deadline, Figures &figures)
        : _port(port)
        , _path(std::move(path))
        , _deadline(deadline)
        , _figures(figures) {
        connect(&_socket, &QTcpSocket::connected, this, &PostingConnection::post);
        connect(&_socket, &QTcpSocket::readyRead, this, &PostingConnection::read);
        connect(&_socket, &QTcpSocket::disconnected, this, &PostingConnection::reconnect);
        _socket.connectToHost(QHostAddress::LocalHost, _port);
    }

signals:
    void finished();

private:
    void post() {
        if (Clock::now() >= _deadline) {
            _socket.disconnectFromHost();
            emit finished();
            return;
        }
        const QByteArray body = intakeOrderBody(nextOrderNumber++);
        _sentAt = Clock::now();
        _socket.write("POST " + _path + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    void read() {
        _received += _socket.readAll();
        const qsizetype headEnd = _received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const qsizetype lengthAt = _received.toLower().indexOf("content-length:");
        const qsizetype lineEnd = _received.indexOf("\r\n", lengthAt);
        const qsizetype length = _received.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toLongLong();
        if (_received.size() < headEnd + 4 + length)
            return;
        if (!_received.startsWith("HTTP/1.1 201"))
            std::fprintf(stderr, "unexpected answer: %s\n", _received.left(200).constData());
        _received.remove(0, headEnd + 4 + length);
        const std::chrono::duration<double, std::milli> latency = Clock::now() - _sentAt;
        _figures.latenciesMs.push_back(latency.count());
        ++_figures.completed;
        post();
    }

    // A server that closed a keep-alive connection is reconnected to, as a point of sale would.
    void reconnect() {
        _received.clear();
        if (Clock::now() < _deadline)
            _socket.connectToHost(QHostAddress::LocalHost, _port);
    }

    QTcpSocket _socket;
    const quint16 _port;
    const QByteArray _path;
    const Clock::time_point _deadline;
    Figures &_figures;
    QByteArray _received;
    Clock::time_point _sentAt;
};

// Runs the connections on a thread of their own while the main thread's event loop serves them.
Figures postOrders(quint16 port, const QByteArray &path, std::chrono::seconds duration) {
    Figures figures;
    QThread clientThread;
    QObject context;
    context.moveToThread(&clientThread);
    clientThread.start();
    QEventLoop loop;
    std::atomic<int> running{connections};
    const Clock::time_point started = Clock::now();
    QMetaObject::invokeMethod(&context, [&] {
        const Clock::time_point deadline = Clock::now() + duration;
        for (int i = 0; i < connections; ++i) {
            auto *connection = new PostingConnection(port, path, deadline, figures);
            connection->setParent(&context);
            QObject::connect(connection, &PostingConnection::finished, connection, [&] {
                if (--running == 0)
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
        }
    });
    loop.exec();
    figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    QMetaObject::invokeMethod(
        &context, [&context] { qDeleteAll(context.children()); }, Qt::BlockingQueuedConnection);
    clientThread.quit();
    clientThread.wait();
    return figures;
}

// The longest time the main thread's event loop went without turning, as seen by a timer due every
// millisecond: while the loop is held up, no connection is read or answered.
class StallProbe {
public:
    StallProbe() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            const Clock::time_point now = Clock::now();
            _longestMs = std::max(_longestMs, std::chrono::duration<double, std::milli>(now - _last).count());
            _last = now;
        });
        _timer.start();
    }

    double longestMs() const { return _longestMs; }

private:
    QTimer _timer;
    Clock::time_point _last = Clock::now();
    double _longestMs = 0;
};

// Parses each posted order as the intake does and answers 201, storing nothing.
class BareServer : public QAbstractHttpServer {
protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        const Json order = parseJson(request.body());
        const Json answer = {{"success", true}, {"data", {{"id", order.value("order_id", "")}}}};
        makeResponder(request, socket)
            .write(dumpJson(answer), "application/json", QHttpServerResponder::StatusCode::Created);
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }
};

// Saves the same orders through the repository, as many at once as the client has connections.
QCoro::Task<Figures> saveOrders(std::shared_ptr<OrderRepository> repository, std::chrono::seconds duration) {
    const Order pattern = OrderAdapter::fromRukOrder(RukOrder::fromJson(parseJson(intakeOrderBody(0))));
    Figures figures;
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + duration;
    const auto saver = [&]() -> QCoro::Task<> {
        while (Clock::now() < deadline) {
            Order order = pattern;
            order.id = order.orderId = u"S"_s + QString::number(nextOrderNumber++);
            for (OrderItem &item : order.items) {
                item.orderId = order.id;
                item.id = OrderItem::generateId(order.id, item.itemNumber);
            }
            const Clock::time_point sentAt = Clock::now();
            co_await repository->saveOrder(order);
            figures.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
            ++figures.completed;
        }
    };
    std::vector<QCoro::Task<>> savers;
    for (int i = 0; i < connections; ++i)
        savers.push_back(saver());
    for (QCoro::Task<> &running : savers)
        co_await running;
    figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    co_return figures;
}

void print(const char *what, Figures &figures) {
    std::printf("%-44s %8.0f orders/s   p50 %6.2f ms   p99 %6.2f ms   (%d in %.1f s)\n", what,
                figures.perSecond(), figures.percentile(0.50), figures.percentile(0.99), figures.completed,
                figures.seconds);
}

} // namespace

int main(int argc, char *argv[]) {
    // The orders database, the preferences and the log go into a folder of the benchmark's own.
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Kordal"_s);
    // Its debug output prints every header of every request.
    QLoggingCategory::setFilterRules(u"qt.httpserver*=false\ndefault.info=false"_s);

    const auto dbService = std::make_shared<DatabaseService>();
    const auto dbQueue = std::make_shared<DatabaseQueue>();
    const auto orders =
        std::make_shared<OrderRepository>(dbService, dbQueue, std::make_shared<ItemRoutingService>());
    const auto items = std::make_shared<ItemRepository>(dbService, dbQueue);
    // Opened (and created) before the clock starts.
    QCoro::waitFor(dbService->resetDatabase());

    Figures storage = QCoro::waitFor(saveOrders(orders, comparisonDuration));

    BareServer bare;
    const quint16 barePort = bare.listen(QHostAddress::LocalHost, 0);
    Figures parseAndAnswer = postOrders(barePort, "/api/orders", comparisonDuration);

    ApiServer server(orders, items, dbService, dbQueue, std::make_shared<ApiLogService>(), {},
                     {QHostAddress(QHostAddress::LocalHost), 0});
    QCoro::waitFor(server.start());
    Figures intake;
    double longestStallMs = 0;
    {
        const StallProbe stalls;
        intake = postOrders(server.listeningPort(), "/api/orders", intakeDuration);
        longestStallMs = stalls.longestMs();
    }
    QCoro::waitFor(server.stop());

    std::printf("%d connections, older-format orders of 10 lines (%lld bytes)\n", connections,
                static_cast<long long>(intakeOrderBody(1).size()));
    print("intake: POST /api/orders into the database", intake);
    std::printf("%-44s %8.1f ms\n", "  longest main-thread stall during intake", longestStallMs);
    print("(a) storage alone: saveOrder through the queue", storage);
    print("(b) bare Qt HTTP server: parse and answer", parseAndAnswer);
    std::printf("intake / storage alone: %.0f %% (target: at least 70 %%); p99 target: under 50 ms\n",
                100.0 * intake.perSecond() / storage.perSecond());
    QCoro::waitFor(dbService->close());
    return 0;
}

#include "http_intake.moc"
