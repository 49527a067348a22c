// A busy night on the whole program: the real shell and main screen in this process on the offscreen
// platform (1280 × 800, 5 columns of 150 px rows, so all 20 cards are on screen), its HTTP server on a
// loopback port with the public order status on and one status screen subscribed. With 20 active orders
// held, a point of sale posts 20 orders a second and sends 50 item updates a second (each marks a fresh
// item of a recent order ready) for 60 seconds (`--seconds N` for another length).
// Prints the answers' latency from the moment each request was sent, the main thread's share of a core,
// the event loop's longest stall (the worst lateness of a 10 ms timer; first for 5 seconds idle, then
// under the load), how long each change took from its request until the grid's cards held it, and how
// many reloads the controller made.
#include "controllers/main_controller.h"
#include "intake_order_body.h"
#include "paced_clients.h"
#include "preferences/preference_store.h"
#include "run_until.h"
#include "running_shell.h"
#include "stall_monitor.h"
#include "utils/date_time.h"
#include "widgets/orders_grid.h"

#include <QEventLoop>
#include <QHash>
#include <QSet>

#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace PacedClients;

namespace {

constexpr int heldOrders = 20;
constexpr auto orderInterval = 50ms;
constexpr auto itemUpdateInterval = 20ms;
// An item update goes to the order posted this many orders before the newest one due, so it has been
// stored and stays among the 20 shown well after the update.
constexpr int updateLag = 4;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The intake order "B<number>", created one second after the one before it, so the display's 20 newest
// are the 20 highest numbers.
QByteArray orderBody(int number) {
    Json order = parseJson(intakeOrderBody(number));
    const DateTime createdAt =
        DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 1), QTime(8, 0)).addSecs(number));
    order["addedAt"] = toJson(createdAt.toIsoString());
    return dumpJson(order);
}

// A change the grid has to show: an order (item 0) or an item of it marked ready, with the time its
// request was sent. Noted on the clients' thread, looked for on the main thread after every change
// notification of the controller, that is after the screen has refreshed the grid.
class GridWatch {
public:
    GridWatch(MainController *controller, const OrdersGrid *grid)
        : _controller(controller)
        , _grid(grid) {
        QObject::connect(controller, &MainController::changed, controller, [this] { _look(); });
    }

    void expect(const QString &orderId, qint64 itemNumber) {
        const std::lock_guard lock(_mutex);
        _pending.push_back({orderId, itemNumber, Clock::now()});
    }

    bool allShown() {
        const std::lock_guard lock(_mutex);
        return _pending.empty();
    }
    int pending() {
        const std::lock_guard lock(_mutex);
        return int(_pending.size());
    }
    int reloads() const { return _reloads; }
    const std::vector<double> &shownMs() const { return _shownMs; }
    void reset() {
        const std::lock_guard lock(_mutex);
        _reloads = 0;
        _shownMs.clear();
    }

private:
    struct Change {
        QString orderId;
        qint64 itemNumber = 0;
        Clock::time_point sentAt;
    };

    void _look() {
        if (_controller->isLoading())
            return;
        ++_reloads;
        QHash<QString, QSet<qint64>> shown;
        for (int index = 0; index < _grid->cardCount(); ++index) {
            const RukOrder order = _grid->cardInputsAt(index).order;
            QSet<qint64> &ready = shown[order.orderId];
            for (const RukItem &item : order.items) {
                if (item.isReady && item.itemNumber)
                    ready.insert(*item.itemNumber);
            }
        }
        const Clock::time_point now = Clock::now();
        const std::lock_guard lock(_mutex);
        std::erase_if(_pending, [&](const Change &change) {
            const auto found = shown.constFind(change.orderId);
            if (found == shown.cend() || (change.itemNumber && !found->contains(change.itemNumber)))
                return false;
            _shownMs.push_back(millisecondsBetween(change.sentAt, now));
            return true;
        });
    }

    MainController *const _controller;
    const OrdersGrid *const _grid;
    std::mutex _mutex;
    std::vector<Change> _pending;
    std::vector<double> _shownMs;
    int _reloads = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    const ProgramBenchApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype secondsAt = arguments.indexOf(u"--seconds"_s);
    const auto soakDuration = std::chrono::seconds(
        secondsAt >= 0 && secondsAt + 1 < arguments.size() ? arguments.at(secondsAt + 1).toInt() : 60);

    PreferenceStore &preferences = PreferenceStore::instance();
    QCoro::waitFor(preferences.setString(u"last_update_check"_s, DateTime::currentLocal().toIsoString()));
    QCoro::waitFor(preferences.setInt(u"grid_columns"_s, 5));
    QCoro::waitFor(preferences.setDouble(u"row_height"_s, 150));
    QCoro::waitFor(preferences.setBool(u"public_order_status_enabled"_s, true));
    const RunningShell running;
    const quint16 port = running.port();
    GridWatch grid(running.system.mainController(), running.shell.findChild<OrdersGrid *>(u"orders_grid"_s));
    StallMonitor stalls;

    ClientThread clients;
    Board *board = nullptr;
    PacedRequests *intake = nullptr;
    PacedRequests *itemUpdates = nullptr;
    // The held orders, one every 20 ms.
    clients.run([&] {
        intake = new PacedRequests(port, 20ms, [&](int sent) {
            if (sent + 1 == heldOrders)
                intake->stop();
            grid.expect(u"B"_s + QString::number(sent + 1), 0);
            return postRequest("POST", "/api/orders", orderBody(sent + 1));
        });
        intake->start();
    });
    runUntil(
        [&] {
            bool posted = false;
            clients.run(
                [&] { posted = intake->latenciesMs().size() == heldOrders && intake->allAnswered(); });
            return posted;
        },
        30s);
    runUntil([&] { return grid.allShown(); }, 10s);
    clients.run([&] {
        delete intake;
        board = new Board(port);
    });
    runUntil(
        [&] {
            bool any = false;
            clients.run([&] { any = !board->arrivals().empty(); });
            return any;
        },
        30s);

    stalls.reset();
    QEventLoop idle;
    QTimer::singleShot(5s, &idle, &QEventLoop::quit);
    idle.exec();
    const double idleStallMs = stalls.worstMs();

    clients.run([&] {
        intake = new PacedRequests(port, orderInterval, [&](int sent) {
            const int number = heldOrders + 1 + sent;
            grid.expect(u"B"_s + QString::number(number), 0);
            return postRequest("POST", "/api/orders", orderBody(number));
        });
        // Update u goes to order u * 2 / 5 of the load (less the lag), items 1 to 3 in turn: never the
        // same item twice.
        itemUpdates = new PacedRequests(port, itemUpdateInterval, [&](int sent) {
            const int number = heldOrders + 1 + sent * 2 / 5 - updateLag;
            const int itemNumber = sent * 2 % 5 / 2 + 1;
            grid.expect(u"B"_s + QString::number(number), itemNumber);
            return postRequest("PUT",
                               "/api/orders/B" + QByteArray::number(number) + "/items/" +
                                   QByteArray::number(itemNumber),
                               R"({"is_ready":true})");
        });
    });
    grid.reset();
    stalls.reset();
    const Clock::time_point soakStarted = Clock::now();
    const double cpuStarted = threadCpuSeconds();
    clients.run([&] {
        intake->start();
        itemUpdates->start();
    });
    QEventLoop soak;
    QTimer::singleShot(soakDuration, &soak, &QEventLoop::quit);
    soak.exec();
    clients.run([&] {
        intake->stop();
        itemUpdates->stop();
    });
    const double cpuSeconds = threadCpuSeconds() - cpuStarted;
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - soakStarted).count();
    const double loadStallMs = stalls.worstMs();
    runUntil(
        [&] {
            bool answered = false;
            clients.run([&] { answered = intake->allAnswered() && itemUpdates->allAnswered(); });
            return answered;
        },
        60s);
    runUntil([&] { return grid.allShown(); }, 5s);

    std::vector<double> answers;
    int failures = 0;
    clients.run([&] {
        answers = intake->latenciesMs();
        answers.insert(answers.end(), itemUpdates->latenciesMs().begin(), itemUpdates->latenciesMs().end());
        failures = intake->failures() + itemUpdates->failures();
        delete board;
        delete intake;
        delete itemUpdates;
    });

    std::printf("mixed load for %.0f s: orders at 20/s and item updates at 50/s over %d active orders, one "
                "status screen subscribed\n",
                wallSeconds, heldOrders);
    std::printf("idle event loop's longest lateness (5 s before the load): %.1f ms\n", idleStallMs);
    std::printf("answers: %zu (failed %d), p50 %.1f ms, p99 %.1f ms, max %.1f ms (target: p99 under 50 ms)\n",
                answers.size(), failures, percentile(answers, 0.5), percentile(answers, 0.99),
                percentile(answers, 1.0));
    std::printf("main thread: %.1f %% of a core (target: under 50 %%)\n", 100.0 * cpuSeconds / wallSeconds);
    std::printf("longest event-loop stall under the load: %.1f ms (target: none over 16 ms)\n", loadStallMs);
    std::printf(
        "request -> grid holds the change: %zu shown, %d never, p50 %.1f ms, p99 %.1f ms, max %.1f ms "
        "(target: every change within 100 ms)\n",
        grid.shownMs().size(), grid.pending(), percentile(grid.shownMs(), 0.5),
        percentile(grid.shownMs(), 0.99), percentile(grid.shownMs(), 1.0));
    std::printf("controller reloads: %d (%.1f a second)\n", grid.reloads(), grid.reloads() / wallSeconds);
    return 0;
}
