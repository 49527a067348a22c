// Printing as the kitchen meets it, against the fake label printer on 127.0.0.1:
// (a) the labels of a 10-item order as raster images, over the standard transport: the wall time less
//     the fixed pauses (9 × 150 ms between jobs and 250 ms before the close), and the longest stall of
//     the event loop meanwhile (the worst lateness of a 10 ms timer);
// (b) a full scan of the 254 loopback candidates of 127.0.0.0/24 with listeners on .5, .20 and .100:
//     its time, and the largest number of probes under way at once.
// Run a Release build on the offscreen platform.
#include "models/ruk_order.h"
#include "printer/label_printer_service.h"
#include "printer/network_scanner.h"
#include "support/fake_label_printer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int runs = 5;
constexpr double fixedPausesMs = 9 * 150 + 250;

// Ten dishes, each with one chosen answer and a one-line comment.
RukOrder tenItemOrder() {
    RukOrder order;
    order.orderId = u"1042"_s;
    order.customerName = u"ישראל ישראלי"_s;
    order.method = u"delivery"_s;
    for (int dish = 1; dish <= 10; ++dish) {
        SubItem answer;
        answer.name = u"בלי בצל"_s;
        answer.included = true;
        RukItem item;
        item.name = u"מנת שף מספר "_s + QString::number(dish);
        item.mandatory = {Question{u"תוספת"_s, true, {answer}}};
        item.comment = u"לארוז בנפרד"_s;
        order.items.append(item);
    }
    return order;
}

// Runs the task on an event loop to its end while a 10 ms precise timer records its worst lateness.
template<typename T> std::pair<T, double> runMeasured(QCoro::Task<T> task, double &longestStallMs) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 worstLateNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worstLateNs = std::max(worstLateNs, now - lastTick - 10'000'000);
        lastTick = now;
    });
    std::optional<T> value;
    bool done = false;
    [](QCoro::Task<T> running, std::optional<T> &out, bool &finished, QEventLoop &waiting) -> QCoro::Task<> {
        out = co_await std::move(running);
        finished = true;
        waiting.quit();
    }(std::move(task), value, done, loop);
    ticker.start(10);
    lastTick = clock.nsecsElapsed();
    if (!done)
        loop.exec();
    ticker.stop();
    longestStallMs = double(worstLateNs) / 1e6;
    return {std::move(*value), double(clock.nsecsElapsed()) / 1e6};
}

void benchOrderLabels() {
    FakeLabelPrinter printer;
    if (!printer.listen()) {
        std::printf("(a) cannot listen on 127.0.0.1\n");
        return;
    }
    const PrinterConfig config{
        .enabled = true, .ip = u"127.0.0.1"_s, .port = printer.port(), .profileId = u"raster"_s};
    const RukOrder order = tenItemOrder();
    std::vector<double> beyond;
    double worstStall = 0;
    for (int run = 0; run < runs; ++run) {
        const LabelPrinterService service(config, TcpPrinterTransport::standard());
        double stall = 0;
        const auto [result, wallMs] = runMeasured(service.printOrderLabels(order), stall);
        if (result.successCount != 10)
            std::printf("(a) run %d: %s\n", run, qPrintable(result.summaryMessage()));
        beyond.push_back(wallMs - fixedPausesMs);
        worstStall = std::max(worstStall, stall);
    }
    std::sort(beyond.begin(), beyond.end());
    qsizetype bytes = 0;
    for (const FakeLabelPrinter::Connection &connection : printer.connections())
        bytes += connection.bytes.size();
    std::printf(
        "(a) 10-item raster order, %d runs: beyond the %.0f ms of pauses median %.1f ms, max %.1f ms; "
        "longest loop stall %.1f ms; %.0f kB per order (target: < 100 ms, stall < 20 ms)\n",
        runs, fixedPausesMs, beyond[beyond.size() / 2], beyond.back(), worstStall,
        double(bytes) / runs / 1024);
}

void benchScan() {
    std::vector<std::unique_ptr<QTcpServer>> servers;
    quint16 port = 0;
    for (const char *host : {"127.0.0.5", "127.0.0.20", "127.0.0.100"}) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress(QString::fromLatin1(host)), port)) {
            std::printf("(b) cannot listen on %s:%u\n", host, port);
            return;
        }
        port = server->serverPort();
        servers.push_back(std::move(server));
    }
    std::vector<double> times;
    int mostAtOnce = 0;
    qsizetype found = 0;
    for (int run = 0; run < runs; ++run) {
        const NetworkScanner probing(port);
        int underWay = 0;
        NetworkScanner scanner(
            port, 300, 50, []() -> QCoro::Task<std::optional<QString>> { co_return u"127.0.0.77"_s; },
            [&](QString host) {
                mostAtOnce = std::max(mostAtOnce, ++underWay);
                return [](QCoro::Task<std::optional<ScanResult>> probe,
                          int &count) -> QCoro::Task<std::optional<ScanResult>> {
                    std::optional<ScanResult> result = co_await std::move(probe);
                    --count;
                    co_return result;
                }(probing._probe(std::move(host)), underWay);
            });
        double stall = 0;
        const auto [results, wallMs] = runMeasured(scanner.scanSubnet([](int, int) {}), stall);
        found = results.size();
        times.push_back(wallMs);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "(b) scan of 254 loopback hosts, %d runs: median %.1f ms, max %.1f ms; %lld found; at most %d "
        "probes at once (target: < 300 ms, <= 50)\n",
        runs, times[times.size() / 2], times.back(), static_cast<long long>(found), mostAtOnce);
}

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchOrderLabels();
    benchScan();
    return 0;
}
