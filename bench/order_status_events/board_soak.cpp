/*
 * Measures the order server under steady load while one board client listens. The main thread
 * fills the database, starts the server and then keeps running its event loop, while the board and
 * both request senders live on a second thread. They are reached through onClients alone, from
 * creation to deletion. Measurement begins after the board's first event and ends when the senders
 * stop; late answers are then awaited, the results copied out and the figures printed.
 */
#include "board_soak.h"

#include "intake_order_body.h"
#include "order_storage.h"
#include "paced_clients.h"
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
using namespace PacedClients;

namespace {

constexpr int openOrders = 5000;
constexpr int itemsPerOrder = 4;
constexpr auto soakDuration = 60s;
// One request each 50 ms is 20 a second and one each 20 ms is 50 a second. The report prints those
// rates as fixed text, so a change here needs the same change there.
constexpr auto orderInterval = 50ms;
constexpr auto itemUpdateInterval = 20ms;

// Creation times run one second apart from two hours ago, so S4999 is about 37 minutes old and no
// order lies in the future. The shared pointer is taken by value, which keeps the repository alive
// across each suspension.
QCoro::Task<> storeOpenOrders(std::shared_ptr<OrderRepository> orders) {
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2 * 3600);
    // The count has to be a multiple of 100, because a batch is always full: 5050 would store
    // orders up to S5099.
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
    // Port 0 lets the system pick a free port, so the real number is read only after start() has
    // finished.
    ApiServer server(storage.orders, storage.items, storage.dbService, storage.dbQueue,
                     std::make_shared<ApiLogService>(), readers, {QHostAddress(QHostAddress::LocalHost), 0});
    QCoro::waitFor(server.start());
    const quint16 port = server.listeningPort();

    ClientThread clients;
    Board *board = nullptr;
    PacedRequests *intake = nullptr;
    PacedRequests *itemUpdates = nullptr;
    // The callers read locals that the work fills by reference, so run() has to return only once
    // the work is done.
    const auto onClients = [&](const std::function<void()> &work) { clients.run(work); };
    onClients([&] {
        board = new Board(port);
        intake = new PacedRequests(port, orderInterval, [](int sent) {
            return postRequest("POST", "/api/orders", intakeOrderBody(sent + 1));
        });
        itemUpdates = new PacedRequests(port, itemUpdateInterval, [](int sent) {
            // Draws from 0 to 4999, matching the stored ids. Item numbers cycle from 1 to 4: a
            // count of 5 gives item 2. An item can be marked ready more than once.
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
    // Sending stops before the clocks are read, so the wait for outstanding answers adds nothing
    // to the CPU or wall time.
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
    // Results are copied before the deletes, which run on the clients' own thread because that is
    // where the objects were created.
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
    // Both ends of the window count as edges: arrivals at 0.3 s and 0.9 s with a stop at 2.1 s
    // give gaps of 300, 600 and 1200 ms. With no arrival at all, the gap is the whole run.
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

    // The database closes last, since the server holds the same service and queue.
    QCoro::waitFor(server.stop());
    server.dispose();
    QCoro::waitFor(storage.dbService->close());
    return 0;
}
