// From a posted order to the display: the real shell and main screen in this process on the offscreen
// platform (its HTTP server on a loopback port), point-of-sale clients on threads of their own.
//   1. 200 orders posted one after another with 20 active orders already held: the time from the POST
//      until the main controller has reloaded and told its listeners with the new order among the ones
//      it holds (p50, p99).
//   2. A burst of 100 orders from 16 connections at once: the time until every order is stored (all
//      answered 201) and the controller holds the 20 newest.
// Meanwhile a 10 ms timer on the main thread measures the event loop's longest stall (its worst
// lateness). The application log is on, as in the program; with --full-log it starts at its cap of 1000
// entries, as on a display that has run for a while, so every write of the log file is a full one.
#include "app/kordal_main_app.h"
#include "bench_http.h"
#include "controllers/main_controller.h"
#include "database/sqlite_setup.h"
#include "preferences/preference_store.h"
#include "services/log_service.h"
#include "support/temporary_home.h"
#include "utils/date_time.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int heldOrders = 20;
constexpr int sequentialPosts = 200;
constexpr int burstOrders = 100;
constexpr int burstConnections = 16;
constexpr auto stallTick = std::chrono::milliseconds(10);

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The worst lateness of a 10 ms timer on the main thread since the last reset.
class StallMonitor {
public:
    StallMonitor() {
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            _worstMs = std::max(_worstMs, millisecondsBetween(_last, now) - double(stallTick.count()));
            _last = now;
        });
    }
    void reset() {
        _worstMs = 0;
        _last = Clock::now();
        _timer.start(stallTick);
    }
    double worstMs() const { return _worstMs; }

private:
    QTimer _timer;
    Clock::time_point _last;
    double _worstMs = 0;
};

// What the controller holds, seen on the main thread at each of its notifications.
class ControllerWatch {
public:
    explicit ControllerWatch(MainController *controller)
        : _controller(controller) {
        QObject::connect(controller, &MainController::changed, controller, [this] { _changed(); });
    }

    // Until the order is among the held ones after a finished reload.
    void expect(const QString &orderId) {
        const std::lock_guard lock(_mutex);
        _expected = orderId;
        _seenAt.reset();
    }
    Clock::time_point waitUntilSeen() {
        std::unique_lock lock(_mutex);
        _seen.wait(lock, [this] { return _seenAt.has_value(); });
        return *_seenAt;
    }
    // Notes the first finished reload after which the controller holds exactly these.
    void watchFor(const QSet<QString> &ids) {
        const std::lock_guard lock(_mutex);
        _wantedSet = ids;
        _heldWantedAt.reset();
    }
    std::optional<Clock::time_point> heldWantedAt() {
        const std::lock_guard lock(_mutex);
        return _heldWantedAt;
    }

private:
    void _changed() {
        if (_controller->isLoading())
            return;
        const Clock::time_point now = Clock::now();
        QSet<QString> held;
        for (const Order &order : _controller->orders())
            held.insert(order.id);
        const std::lock_guard lock(_mutex);
        if (!_expected.isEmpty() && held.contains(_expected) && !_seenAt) {
            _seenAt = now;
            _seen.notify_all();
        }
        if (!_wantedSet.isEmpty() && held == _wantedSet && !_heldWantedAt)
            _heldWantedAt = now;
    }

    MainController *const _controller;
    std::mutex _mutex;
    std::condition_variable _seen;
    QString _expected;
    std::optional<Clock::time_point> _seenAt;
    QSet<QString> _wantedSet;
    std::optional<Clock::time_point> _heldWantedAt;
};

// Runs the client work on a thread of its own while the main thread's event loop serves it.
template<typename Work> void runClient(Work work) {
    QEventLoop loop;
    std::thread client([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    client.join();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void postHeldOrders(quint16 port, ControllerWatch &watch) {
    runClient([&] {
        BlockingHttpClient client(port);
        for (int number = 1; number <= heldOrders; ++number) {
            watch.expect(benchOrderId(number));
            client.request("POST", "/api/orders", benchOrderBody(number));
            watch.waitUntilSeen();
        }
    });
}

std::vector<double> postOneByOne(quint16 port, ControllerWatch &watch, int firstNumber) {
    std::vector<double> latencies;
    runClient([&] {
        BlockingHttpClient client(port);
        for (int number = firstNumber; number < firstNumber + sequentialPosts; ++number) {
            watch.expect(benchOrderId(number));
            const Clock::time_point sent = Clock::now();
            if (client.request("POST", "/api/orders", benchOrderBody(number)) != 201)
                std::fprintf(stderr, "order %d was not stored\n", number);
            latencies.push_back(millisecondsBetween(sent, watch.waitUntilSeen()));
        }
    });
    return latencies;
}

struct Burst {
    double storedMs = 0;
    double heldMs = 0;
    int stored = 0;
};

Burst postBurst(quint16 port, ControllerWatch &watch, int firstNumber) {
    QSet<QString> newest;
    for (int number = firstNumber + burstOrders - heldOrders; number < firstNumber + burstOrders; ++number)
        newest.insert(benchOrderId(number));
    watch.watchFor(newest);
    std::atomic<int> next{firstNumber};
    std::atomic<int> stored{0};
    Clock::time_point lastAnswer;
    std::mutex lastAnswerMutex;
    const Clock::time_point started = Clock::now();
    runClient([&] {
        std::vector<std::thread> connections;
        for (int index = 0; index < burstConnections; ++index) {
            connections.emplace_back([&] {
                BlockingHttpClient client(port);
                for (int number = next++; number < firstNumber + burstOrders; number = next++) {
                    if (client.request("POST", "/api/orders", benchOrderBody(number)) == 201)
                        ++stored;
                    const std::lock_guard lock(lastAnswerMutex);
                    lastAnswer = std::max(lastAnswer, Clock::now());
                }
            });
        }
        for (std::thread &connection : connections)
            connection.join();
    });
    // The controller may still be reloading after the last answer.
    QElapsedTimer waited;
    waited.start();
    while (!watch.heldWantedAt() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Burst burst;
    burst.stored = stored;
    burst.storedMs = millisecondsBetween(started, lastAnswer);
    const std::optional<Clock::time_point> held = watch.heldWantedAt();
    burst.heldMs = held ? millisecondsBetween(started, std::max(*held, lastAnswer)) : -1;
    return burst;
}

// API entries like the ones order posts leave, up to the log's cap.
void fillApplicationLog() {
    LogService log;
    const Json body = parseJson(benchOrderBody(0));
    for (int entry = 0; entry < LogService::maxEntries; ++entry)
        log.addApiLog(u"POST"_s, u"/api/orders"_s, true, {.statusCode = 201, .requestBody = body});
}

} // namespace

int main(int argc, char *argv[]) {
    // A home of its own, with the private runtime folder Qt wants.
    const TemporaryHome home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kordal"_s);
    // Every request writes console lines; they would only slow the terminal.
    QLoggingCategory::setFilterRules(u"default.info=false\ndefault.warning=false"_s);
    ensureSqliteFactoryInitialized();
    const bool fullLog = QCoreApplication::arguments().contains(u"--full-log"_s);
    if (fullLog)
        fillApplicationLog();

    // A check recorded now keeps start-up from asking the placeholder release address.
    QCoro::waitFor(PreferenceStore::instance().setString(u"last_update_check"_s,
                                                         DateTime::currentLocal().toIsoString()));
    KordalMainApp shell(MainScreenOptions{.apiServerBinding = {QHostAddress(QHostAddress::LocalHost), 0}});
    shell.show();
    QEventLoop started;
    QObject::connect(shell.mainScreen(), &MainScreen::servicesInitialized, &started, &QEventLoop::quit);
    started.exec();
    const quint16 port = shell.mainScreen()->apiServer()->listeningPort();
    ControllerWatch watch(shell.mainScreen()->mainController());
    StallMonitor stalls;

    postHeldOrders(port, watch);
    stalls.reset();
    const std::vector<double> latencies = postOneByOne(port, watch, heldOrders + 1);
    const double sequentialStall = stalls.worstMs();
    stalls.reset();
    const Burst burst = postBurst(port, watch, heldOrders + sequentialPosts + 1);
    const double burstStall = stalls.worstMs();

    std::printf("application log at the start: %s\n", fullLog ? "full (1000 entries)" : "empty");
    std::printf("POST -> controller reloaded and notified, %d posts one by one, %d active orders held:\n",
                sequentialPosts, heldOrders);
    std::printf("  p50 %6.2f ms   p99 %6.2f ms   max %6.2f ms   longest event-loop stall %6.1f ms\n",
                percentile(latencies, 0.50), percentile(latencies, 0.99), percentile(latencies, 1.0),
                sequentialStall);
    std::printf(
        "burst of %d orders from %d connections: %d stored in %.0f ms; controller holds the %d newest "
        "after %.0f ms; longest event-loop stall %.1f ms\n",
        burstOrders, burstConnections, burst.stored, burst.storedMs, heldOrders, burst.heldMs, burstStall);
    std::printf("targets: p99 under 50 ms; burst done within 2000 ms with no stall over 100 ms\n");
    return 0;
}
