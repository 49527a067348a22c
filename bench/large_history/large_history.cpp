// What a long order history costs the requests that read it, and whether the event loop stays free
// meanwhile: the real server in this process on a loopback port over a database of N stored orders of
// ten lines (all delivered but 20 active), filled once per size by the benchmark and grown from one
// size to the next. A probe connection on a thread of its own sends "/api/health" every 5 ms throughout
// and reports its longest wait for each request measured; the measuring client runs on another
// thread and reads every answer to its end without keeping it.
//
//   bench_large_history [--sizes 1000,20000,200000] [--posts 200] [--status-posts 5] [--full-list-max 20000]
//
// The full list (GET /api/orders) is asked for only up to --full-list-max stored orders: at 200 000 it
// is some 2 GB of answer.
#include "history_fill.h"
#include "intake_order_body.h"
#include "order_storage.h"
#include "resident_memory.h"

#include "api/api_server.h"
#include "api/api_server_readers.h"
#include "controllers/main_controller.h"
#include "database/database_connection.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "database/order_rows.h"
#include "database/sqlite_connection.h"
#include "database/sqlite_statement.h"
#include "database/sqlite_transaction.h"
#include "models/order_adapter.h"
#include "models/ruk_order.h"
#include "services/logs/api_log_service.h"
#include "services/order_notifications/order_notification_service.h"
#include "settings/screen_settings_service.h"
#include "support/fixed_routing_lookup.h"
#include "support/temporary_home.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The CPU time of the calling thread: on the main thread, what the event loop spent working, not
// waiting for the SQLite worker.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Options {
    QList<int> sizes = {1000, 20000};
    int posts = 200;
    int statusPosts = 5;
    int fullListMax = 20000;
};

Options optionsOf(const QStringList &arguments) {
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (name == u"--sizes") {
            options.sizes.clear();
            for (const QString &size : value.split(u','))
                options.sizes.append(size.toInt());
        } else if (name == u"--posts") {
            options.posts = value.toInt();
        } else if (name == u"--status-posts") {
            options.statusPosts = value.toInt();
        } else if (name == u"--full-list-max") {
            options.fullListMax = value.toInt();
        }
    }
    return options;
}

// One answer as the client saw it: the body is counted, and kept only when asked for.
struct Answer {
    int status = 0;
    qint64 bodyBytes = 0;
    double milliseconds = 0;
};

// A keep-alive client connection with blocking calls, for a thread other than the main one.
class BlockingClient {
public:
    explicit BlockingClient(quint16 port) {
        _socket.connectToHost(QHostAddress::LocalHost, port);
        if (!_socket.waitForConnected(5000))
            qFatal("the benchmark cannot connect to its server");
    }

    Answer exchange(const QByteArray &method, const QByteArray &path, const QByteArray &body = {}) {
        const Clock::time_point start = Clock::now();
        _socket.write(method + ' ' + path +
                      " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        Answer answer = readAnswer();
        answer.milliseconds = millisecondsSince(start);
        return answer;
    }

    // Reads what arrives until the deadline, without keeping it (an event stream's peer).
    void drainFor(std::chrono::milliseconds span) {
        const Clock::time_point end = Clock::now() + span;
        while (Clock::now() < end) {
            if (_socket.waitForReadyRead(20))
                _socket.readAll();
        }
    }

    void writeRaw(const QByteArray &bytes) {
        _socket.write(bytes);
        _socket.waitForBytesWritten(1000);
    }

private:
    QByteArray readHead() {
        QByteArray head;
        while (!head.endsWith("\r\n\r\n")) {
            if (!_socket.bytesAvailable() && !_socket.waitForReadyRead(900'000))
                qFatal("the benchmark's server did not answer");
            head += _socket.read(1);
        }
        return head;
    }

    Answer readAnswer() {
        const QByteArray head = readHead();
        Answer answer;
        answer.status = head.mid(9, 3).toInt();
        const qsizetype at = head.toLower().indexOf("content-length:");
        const qint64 length = head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        while (answer.bodyBytes < length) {
            if (!_socket.bytesAvailable() && !_socket.waitForReadyRead(900'000))
                qFatal("the benchmark's server stopped in the middle of an answer");
            answer.bodyBytes += _socket.read(std::min<qint64>(length - answer.bodyBytes, 1 << 20)).size();
        }
        return answer;
    }

    QTcpSocket _socket;
};

// Sends "/api/health" every 5 ms on a thread of its own and keeps the longest wait since the last
// reset, and the highest resident memory seen.
class HealthProbe {
public:
    explicit HealthProbe(quint16 port)
        : _thread([this, port] { run(port); }) {}

    // The probe may be waiting for an answer meanwhile, which only the event loop gives.
    ~HealthProbe() {
        _stop = true;
        while (!_finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        _thread.join();
    }

    void reset() {
        _worstMs = 0;
        _peakMegabytes = residentMegabytes();
    }
    double worstMs() const { return _worstMs; }
    double peakMegabytes() const { return _peakMegabytes; }

private:
    void run(quint16 port) {
        BlockingClient client(port);
        while (!_stop) {
            const double waited = client.exchange("GET", "/api/health").milliseconds;
            _worstMs = std::max(_worstMs.load(), waited);
            _peakMegabytes = std::max(_peakMegabytes.load(), residentMegabytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        _finished = true;
    }

    std::atomic<bool> _stop{false};
    std::atomic<bool> _finished{false};
    std::atomic<double> _worstMs{0};
    std::atomic<double> _peakMegabytes{0};
    std::thread _thread;
};

// Runs the work on a thread of its own while the main thread's event loop serves the server.
void whileServing(const std::function<void()> &work) {
    QEventLoop loop;
    QThread *thread = QThread::create(work);
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// The figures of one size, by name, in the order they were taken.
using Figures = std::vector<std::pair<std::string, double>>;

struct Bench {
    quint16 port = 0;
    HealthProbe *probe = nullptr;
    Figures figures;

    void add(const std::string &name, double value) { figures.emplace_back(name, value); }

    // One request, with the probe's worst wait while it ran.
    Answer timed(const std::string &name, const QByteArray &method, const QByteArray &path) {
        Answer answer;
        probe->reset();
        whileServing([&] { answer = BlockingClient(port).exchange(method, path); });
        if (answer.status != 200)
            std::fprintf(stderr, "%s answered %d\n", path.constData(), answer.status);
        add(name + " ms", answer.milliseconds);
        add(name + " health wait ms", probe->worstMs());
        return answer;
    }

    void measureReads() {
        timed("GET /", "GET", "/");
        timed("GET only_active", "GET", "/api/orders?only_active=true");
        timed("GET status snapshot", "GET", "/api/public/orders-status");
        timed("GET tools data", "GET", "/api/sqlite/tables/orders/data?limit=100");
    }

    void measureFullList(bool wanted) {
        if (!wanted) {
            for (const char *name :
                 {"GET /api/orders ms", "GET /api/orders health wait ms", "  answer MB", "  MB/s",
                  "  POST meanwhile, worst ms", "  RSS growth MB (peak)", "  RSS after MB (vs before)"})
                add(name, std::numeric_limits<double>::quiet_NaN());
            return;
        }
        const double before = residentMegabytes();
        // Orders keep coming while the whole history is listed.
        std::atomic<bool> listing{true};
        double worstPost = 0;
        std::thread poster([&] {
            BlockingClient client(port);
            for (int i = 0; listing; ++i) {
                const QByteArray order = intakeOrderBody(1 + i % activeOrders);
                worstPost = std::max(worstPost, client.exchange("POST", "/api/orders", order).milliseconds);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const Answer all = timed("GET /api/orders", "GET", "/api/orders");
        listing = false;
        whileServing([&poster] { poster.join(); });
        const double answerMegabytes = double(all.bodyBytes) / 1e6;
        add("  answer MB", answerMegabytes);
        add("  MB/s", answerMegabytes / (all.milliseconds / 1000));
        add("  POST meanwhile, worst ms", worstPost);
        add("  RSS growth MB (peak)", probe->peakMegabytes() - before);
        whileServing([] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); });
        add("  RSS after MB (vs before)", residentMegabytes() - before);
    }

    void measurePosts(int posts, std::shared_ptr<MainController> controller) {
        std::vector<double> latencies;
        probe->reset();
        whileServing([&] {
            BlockingClient client(port);
            for (int i = 0; i < posts; ++i)
                latencies.push_back(
                    client.exchange("POST", "/api/orders", intakeOrderBody(1 + i % activeOrders))
                        .milliseconds);
        });
        add("POST p50 ms", percentile(latencies, 0.5));
        add("POST p99 ms", percentile(latencies, 0.99));
        add("POST health wait ms", probe->worstMs());
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuMilliseconds();
        QCoro::waitFor(controller->loadOrders());
        add("controller reload ms (wall)", millisecondsSince(start));
        add("controller reload ms (event loop)", threadCpuMilliseconds() - cpuStart);
    }

    // A status screen subscribed while orders come once a second.
    void measureWithStatusScreen(int posts) {
        std::vector<double> latencies;
        probe->reset();
        whileServing([&] {
            BlockingClient screen(port);
            screen.writeRaw("GET /api/public/orders-status/events HTTP/1.1\r\nHost: localhost\r\n\r\n");
            BlockingClient client(port);
            for (int i = 0; i < posts; ++i) {
                latencies.push_back(
                    client.exchange("POST", "/api/orders", intakeOrderBody(1 + i % activeOrders))
                        .milliseconds);
                screen.drainFor(std::chrono::seconds(1));
            }
        });
        add("POST with screen, worst ms", percentile(latencies, 1));
        add("  health wait ms", probe->worstMs());
    }
};

} // namespace

int main(int argc, char *argv[]) {
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Kordal"_s);
    QLoggingCategory::setFilterRules(u"default.info=false"_s);
    const Options options = optionsOf(QCoreApplication::arguments());

    const OrderStorage storage;
    const std::shared_ptr<DatabaseService> &dbService = storage.dbService;
    const std::shared_ptr<OrderRepository> &orders = storage.orders;
    // No gateway is set up, so the controller's customer messages are all refused.
    const auto controller = std::make_shared<MainController>(
        dbService, orders,
        std::make_shared<OrderNotificationService>(orders, std::make_shared<ScreenSettingsService>()));

    ApiServerReaders readers;
    readers.publicOrderStatusEnabledReader = []() -> QCoro::Task<std::optional<bool>> { co_return true; };
    ApiServer server(orders, storage.items, dbService, storage.dbQueue, std::make_shared<ApiLogService>(),
                     readers, {QHostAddress(QHostAddress::LocalHost), 0});
    QCoro::waitFor(server.start());
    QCoro::waitFor(saveActiveOrders(orders));

    std::map<int, Figures> bySize;
    int stored = 0;
    for (const int size : options.sizes) {
        const Clock::time_point filling = Clock::now();
        QCoro::waitFor(fillHistory(dbService, stored, size - activeOrders));
        stored = size - activeOrders;
        std::fprintf(stderr, "%d stored orders written in %.1f s\n", size, millisecondsSince(filling) / 1000);
        Bench bench;
        bench.port = server.listeningPort();
        HealthProbe probe(bench.port);
        bench.probe = &probe;
        bench.measureReads();
        bench.measureFullList(size <= options.fullListMax);
        bench.measurePosts(options.posts, controller);
        bench.measureWithStatusScreen(options.statusPosts);
        bySize[size] = bench.figures;
    }

    std::printf("%-34s", "stored orders");
    for (const auto &[size, figures] : bySize)
        std::printf(" %12d", size);
    std::printf("\n");
    const Figures &names = bySize.begin()->second;
    for (size_t row = 0; row < names.size(); ++row) {
        std::printf("%-34s", names[row].first.c_str());
        for (const auto &[size, figures] : bySize) {
            const double value = figures[row].second;
            if (std::isnan(value))
                std::printf(" %12s", "-");
            else
                std::printf(" %12.2f", value);
        }
        std::printf("\n");
    }
    QCoro::waitFor(server.stop());
    QCoro::waitFor(dbService->close());
    return 0;
}
