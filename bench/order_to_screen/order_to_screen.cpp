// From a posted order to the display: the real shell and main screen in this process on the offscreen
// platform (its HTTP server on a loopback port), point-of-sale clients on threads of their own. The
// window is 1280 × 800 with 5 columns of 150 px rows, so all 20 cards are on screen.
//   1. 200 orders posted one after another with 20 active orders already held: the time from the POST
//      until the main controller has reloaded with the new order among the ones it holds, and until
//      the card showing it has painted (p50, p99).
//   2. A burst of 100 orders from 16 connections at once: the time until every order is stored (all
//      answered 201), the controller holds the 20 newest, and their 20 cards have painted.
//   3. The 10-second rebuild with 20 unchanged orders: the time the rebuild holds the event loop, and
//      the time to lay the 20 cards out again on a resize.
//   4. Resident memory with 20 cards of 10 items, and what 1000 rebuilds add to it.
// Meanwhile a 10 ms timer on the main thread measures the event loop's longest stall (its worst
// lateness). The application log is on, as in the program; with --full-log it starts at its cap of 1000
// entries, as on a display that has run for a while, so every write of the log file is a full one.
#include "bench_http.h"
#include "controllers/main_controller.h"
#include "preferences/preference_store.h"
#include "resident_memory.h"
#include "running_shell.h"
#include "services/logs/log_service.h"
#include "stall_monitor.h"
#include "utils/date_time.h"
#include "widgets/card/ruk_card.h"
#include "widgets/orders_grid.h"

#include <QElapsedTimer>
#include <QEventLoop>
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

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Tickets seen on the main thread, waited for by the client thread: the one posted last, and a set of
// them (all at once in one sighting, or added up over several).
class Sightings {
public:
    // Until that ticket is seen.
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
    // Notes when all of these have been seen.
    void watchFor(const QSet<QString> &ids) {
        const std::lock_guard lock(_mutex);
        _wanted = ids;
        _collected.clear();
        _allSeenAt.reset();
    }
    std::optional<Clock::time_point> allSeenAt() {
        const std::lock_guard lock(_mutex);
        return _allSeenAt;
    }

protected:
    // `together`: the set counts only when one sighting is exactly the set.
    void _saw(const QSet<QString> &ids, bool together) {
        const Clock::time_point now = Clock::now();
        const std::lock_guard lock(_mutex);
        if (!_expected.isEmpty() && ids.contains(_expected) && !_seenAt) {
            _seenAt = now;
            _seen.notify_all();
        }
        if (_wanted.isEmpty() || _allSeenAt)
            return;
        if (together) {
            if (ids == _wanted)
                _allSeenAt = now;
            return;
        }
        for (const QString &id : ids) {
            if (_wanted.contains(id))
                _collected.insert(id);
        }
        if (_collected.size() == _wanted.size())
            _allSeenAt = now;
    }

private:
    std::mutex _mutex;
    std::condition_variable _seen;
    QString _expected;
    std::optional<Clock::time_point> _seenAt;
    QSet<QString> _wanted;
    QSet<QString> _collected;
    std::optional<Clock::time_point> _allSeenAt;
};

// What the controller holds after each finished reload.
class ControllerWatch : public Sightings {
public:
    explicit ControllerWatch(MainController *controller)
        : _controller(controller) {
        QObject::connect(controller, &MainController::changed, controller, [this] { _changed(); });
    }

private:
    void _changed() {
        if (_controller->isLoading())
            return;
        QSet<QString> held;
        for (const Order &order : _controller->orders())
            held.insert(order.id);
        _saw(held, true);
    }

    MainController *const _controller;
};

// Which tickets' cards have painted, seen by an application-wide event filter: a paint of a card or of
// anything inside it counts for the ticket at that card's position.
class PaintWatch : public QObject, public Sightings {
public:
    explicit PaintWatch(const OrdersGrid *grid)
        : _grid(grid) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            _notePaint(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void _notePaint(QWidget *widget) {
        while (widget && !qobject_cast<RukCard *>(widget))
            widget = widget->parentWidget();
        for (int index = 0; widget && index < _grid->cardCount(); ++index) {
            if (_grid->cardAt(index) == widget) {
                _saw({_grid->cardInputsAt(index).order.orderId}, false);
                return;
            }
        }
    }

    const OrdersGrid *const _grid;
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

struct Latencies {
    std::vector<double> reloaded;
    std::vector<double> painted;
};

Latencies postOneByOne(quint16 port, ControllerWatch &watch, PaintWatch &paints, int firstNumber) {
    Latencies latencies;
    runClient([&] {
        BlockingHttpClient client(port);
        for (int number = firstNumber; number < firstNumber + sequentialPosts; ++number) {
            watch.expect(benchOrderId(number));
            paints.expect(benchOrderId(number));
            const Clock::time_point sent = Clock::now();
            if (client.request("POST", "/api/orders", benchOrderBody(number)) != 201)
                std::fprintf(stderr, "order %d was not stored\n", number);
            latencies.reloaded.push_back(millisecondsBetween(sent, watch.waitUntilSeen()));
            latencies.painted.push_back(millisecondsBetween(sent, paints.waitUntilSeen()));
        }
    });
    return latencies;
}

struct Burst {
    double storedMs = 0;
    double heldMs = 0;
    double paintedMs = 0;
    int stored = 0;
};

Burst postBurst(quint16 port, ControllerWatch &watch, PaintWatch &paints, int firstNumber) {
    QSet<QString> newest;
    for (int number = firstNumber + burstOrders - heldOrders; number < firstNumber + burstOrders; ++number)
        newest.insert(benchOrderId(number));
    watch.watchFor(newest);
    paints.watchFor(newest);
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
    while ((!watch.allSeenAt() || !paints.allSeenAt()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Burst burst;
    burst.stored = stored;
    burst.storedMs = millisecondsBetween(started, lastAnswer);
    const std::optional<Clock::time_point> held = watch.allSeenAt();
    burst.heldMs = held ? millisecondsBetween(started, std::max(*held, lastAnswer)) : -1;
    const std::optional<Clock::time_point> painted = paints.allSeenAt();
    burst.paintedMs = painted ? millisecondsBetween(started, *painted) : -1;
    return burst;
}

// Ten lines per order, for the memory figure.
QByteArray largeOrderBody(int number) {
    Json lines = Json::array();
    for (int line = 1; line <= 10; ++line)
        lines.push_back({{"_id", std::to_string(400 + line)},
                         {"name", "מנה " + std::to_string(line)},
                         {"quantity", 1},
                         {"selected_price", 21.5},
                         {"comment", "בלי בצל"},
                         {"itemNumber", line}});
    const std::string id = std::to_string(number);
    return dumpJson(Json{{"invoice_id", "inv-" + id},
                         {"order_id", "B" + id},
                         {"customer_name", "רון כהן"},
                         {"order", lines},
                         {"addedAt", "2025-03-01T09:00:00.000"}});
}

void postLargeOrders(quint16 port, ControllerWatch &watch, int firstNumber) {
    runClient([&] {
        BlockingHttpClient client(port);
        for (int number = firstNumber; number < firstNumber + heldOrders; ++number) {
            watch.expect(benchOrderId(number));
            client.request("POST", "/api/orders", largeOrderBody(number));
            watch.waitUntilSeen();
        }
    });
}

// The rebuild the health check runs every 10 seconds, as a locale change gives it: the rebuild itself
// and the paint that follows it.
struct RebuildTimes {
    double rebuildMs = 0;
    double paintMs = 0;
};

RebuildTimes rebuildOnce(MainScreen *screen) {
    const Clock::time_point started = Clock::now();
    QEvent rebuild(QEvent::LocaleChange);
    QCoreApplication::sendEvent(screen, &rebuild);
    const Clock::time_point rebuilt = Clock::now();
    QCoreApplication::processEvents();
    return {millisecondsBetween(started, rebuilt), millisecondsBetween(rebuilt, Clock::now())};
}

struct Figures {
    double mean = 0;
    double worst = 0;
};

template<typename Measure> Figures measure(int runs, Measure once) {
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        const double ms = once(run);
        figures.mean += ms / runs;
        figures.worst = std::max(figures.worst, ms);
    }
    return figures;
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
    const ProgramBenchApplication app(argc, argv);
    const bool fullLog = QCoreApplication::arguments().contains(u"--full-log"_s);
    if (fullLog)
        fillApplicationLog();

    // A check recorded now keeps start-up from asking the placeholder release address.
    QCoro::waitFor(PreferenceStore::instance().setString(u"last_update_check"_s,
                                                         DateTime::currentLocal().toIsoString()));
    QCoro::waitFor(PreferenceStore::instance().setInt(u"grid_columns"_s, 5));
    QCoro::waitFor(PreferenceStore::instance().setDouble(u"row_height"_s, 150));
    RunningShell running;
    RunningSystem &system = running.system;
    KordalMainApp &shell = running.shell;
    const quint16 port = running.port();
    MainScreen *const screen = shell.mainScreen();
    ControllerWatch watch(system.mainController());
    PaintWatch paints(shell.findChild<OrdersGrid *>(u"orders_grid"_s));
    StallMonitor stalls;

    postHeldOrders(port, watch);
    stalls.reset();
    const Latencies latencies = postOneByOne(port, watch, paints, heldOrders + 1);
    const double sequentialStall = stalls.worstMs();
    stalls.reset();
    const Burst burst = postBurst(port, watch, paints, heldOrders + sequentialPosts + 1);
    const double burstStall = stalls.worstMs();

    std::vector<RebuildTimes> rebuildRuns;
    const Figures rebuilds = measure(100, [screen, &rebuildRuns](int) {
        rebuildRuns.push_back(rebuildOnce(screen));
        return rebuildRuns.back().rebuildMs + rebuildRuns.back().paintMs;
    });
    const Figures rebuildCalls =
        measure(100, [&rebuildRuns](int run) { return rebuildRuns[size_t(run)].rebuildMs; });
    const Figures resizes = measure(50, [&shell](int run) {
        const Clock::time_point started = Clock::now();
        shell.resize(run % 2 ? 1280 : 1024, 800);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return millisecondsBetween(started, Clock::now());
    });
    shell.resize(1280, 800);

    postLargeOrders(port, watch, 100'000);
    QCoreApplication::processEvents();
    const double residentWithCards = residentMegabytes();
    for (int run = 0; run < 1000; ++run)
        rebuildOnce(screen);
    const double residentAfterRebuilds = residentMegabytes();

    std::printf("application log at the start: %s\n", fullLog ? "full (1000 entries)" : "empty");
    std::printf("%d posts one by one, %d active orders held (longest event-loop stall %.1f ms):\n",
                sequentialPosts, heldOrders, sequentialStall);
    for (const auto &[what, values] : {std::pair{"controller reloaded", &latencies.reloaded},
                                       std::pair{"card painted", &latencies.painted}})
        std::printf("  POST -> %-20s p50 %6.2f ms   p99 %6.2f ms   max %6.2f ms\n", what,
                    percentile(*values, 0.50), percentile(*values, 0.99), percentile(*values, 1.0));
    std::printf(
        "burst of %d orders from %d connections: %d stored in %.0f ms; controller holds the %d newest "
        "after %.0f ms; their cards painted after %.0f ms; longest event-loop stall %.1f ms\n",
        burstOrders, burstConnections, burst.stored, burst.storedMs, heldOrders, burst.heldMs,
        burst.paintedMs, burstStall);
    std::printf("rebuild with %d unchanged orders, with its paint: mean %.2f ms, worst %.2f ms (the rebuild "
                "alone: mean %.2f ms, worst %.2f ms)\n",
                heldOrders, rebuilds.mean, rebuilds.worst, rebuildCalls.mean, rebuildCalls.worst);
    std::printf("laying %d cards out again on a resize: mean %.2f ms, worst %.2f ms\n", heldOrders,
                resizes.mean, resizes.worst);
    std::printf("resident memory with %d cards of 10 items: %.1f MB; 1000 rebuilds add %.2f MB\n", heldOrders,
                residentWithCards, residentAfterRebuilds - residentWithCards);
    std::printf(
        "targets: POST to painted card p99 under 50 ms; burst painted within 2000 ms with no stall over "
        "100 ms; rebuild under 10 ms; resize under 16 ms; memory under 200 MB, rebuilds under 2 MB\n");
    return 0;
}
