// Label building as the printing service meets it: a typical 10-item order (Hebrew names, two answers
// each, a two-line comment on three items) as raster labels and as code-page labels, the code-page text
// encoder over 1 MB of mixed text, the raster conversion of a 576 × 400 image, and the resident memory
// over 100 raster orders. Run a Release build on the offscreen platform.
#include "models/ruk_order.h"
#include "printer/escpos_encoder.h"
#include "printer/escpos_raster.h"
#include "printer/label_builder.h"
#include "printer/raster_label_builder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rasterRuns = 50;
constexpr int codePageRuns = 2000;
constexpr int memoryOrders = 100;

// Builds the one order that the raster, code-page and memory benchmarks share, so their figures
// describe the same content. The loop bound is the length of the name list, so adding a name adds
// an item.
RukOrder typicalOrder() {
    static const QStringList names{u"שניצל בצלחת"_s, u"סלט ירקות"_s,  u"פיצה משפחתית"_s, u"המבורגר כפול"_s,
                                   u"צ'יפס גדול"_s,  u"קפה הפוך"_s,   u"לימונדה"_s,      u"מרק עוף"_s,
                                   u"פסטה ברוטב"_s,  u"עוגת שוקולד"_s};
    RukOrder order;
    order.orderId = u"1042"_s;
    order.customerName = u"ישראל ישראלי"_s;
    order.method = u"delivery"_s;
    for (int i = 0; i < names.size(); ++i) {
        RukItem item;
        item.name = names[i];
        // Quantities cycle through 1, 2, 3, so the ten items add up to 19 units.
        item.quantity = 1 + i % 3;
        SubItem first;
        first.name = u"בלי בצל"_s;
        first.included = true;
        SubItem second;
        second.name = u"רוטב בצד"_s;
        second.included = true;
        item.mandatory = {Question{u"תוספת"_s, true, {first}}};
        item.optional = {Question{u"רוטב"_s, false, {second}}};
        if (i % 3 == 0)
            item.comment = u"לחמם היטב\nלארוז בנפרד"_s;
        order.items.append(item);
    }
    return order;
}

struct Percentiles {
    double median = 0;
    double p99 = 0;
};

// Takes the values by copy, so sorting leaves the caller's order alone. Needs at least one value,
// since the last index is size() - 1. The index is truncated: with 50 values, 0.5 picks index 25
// and 0.99 picks 49 (from 49.5), which is the slowest run.
Percentiles percentiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&values](double fraction) {
        return values[std::min(values.size() - 1, static_cast<size_t>(fraction * double(values.size())))];
    };
    return {at(0.5), at(0.99)};
}

// Runs the raster order labels on an event loop while a zero-interval timer records the longest gap
// between its ticks, that is the longest time the loop was held.
struct RasterRun {
    double milliseconds = 0;
    double longestHoldMs = 0;
};

RasterRun runRasterOrder(const RukOrder &order) {
    QEventLoop loop;
    QElapsedTimer clock;
    // Zero stands for the clock's start, so work done before the first tick counts as a hold too.
    qint64 lastTick = 0;
    qint64 longestHold = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestHold = std::max(longestHold, now - lastTick);
        lastTick = now;
    });
    ticker.start(0);
    clock.start();
    qint64 finished = 0;
    // The lambda captures nothing because its closure is gone once this statement ends, while the
    // coroutine may still be suspended. Its parameters live in the coroutine frame instead: the
    // order as a copy, the rest as references to locals that stay alive until the loop below
    // returns.
    [](RukOrder order, QEventLoop &loop, QElapsedTimer &clock, qint64 &finished) -> QCoro::Task<> {
        co_await RasterLabelBuilder::buildOrderLabels(order, 1, PrinterProfile::fromId(u"raster"_s));
        finished = clock.nsecsElapsed();
        loop.quit();
    }(order, loop, clock, finished);
    // If the coroutine never suspended, quit() has already run and had no effect, and exec() would
    // then wait forever. A nonzero finish time tells that case apart.
    if (finished == 0)
        loop.exec();
    // The stretch from the last tick to the finish has no tick of its own to record it. Should a
    // tick land after the finish, the difference is negative and changes nothing.
    longestHold = std::max(longestHold, finished - lastTick);
    return {double(finished) / 1e6, double(longestHold) / 1e6};
}

void benchRasterOrder(const RukOrder &order) {
    // An unmeasured first run keeps one-time set-up costs out of the percentiles.
    runRasterOrder(order);
    std::vector<double> times;
    double longestHold = 0;
    for (int run = 0; run < rasterRuns; ++run) {
        const RasterRun result = runRasterOrder(order);
        times.push_back(result.milliseconds);
        longestHold = std::max(longestHold, result.longestHoldMs);
    }
    const Percentiles p = percentiles(times);
    std::printf("(a) raster order, 10 items: median %.1f ms, p99 %.1f ms, event loop held at most %.1f ms "
                "(targets 50 / 80 / 15)\n",
                p.median, p.p99, longestHold);
}

void benchCodePageOrder(const RukOrder &order) {
    const PrinterProfile &profile = PrinterProfile::fromId(u"sewoo"_s);
    qsizetype jobs = 0;
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < codePageRuns; ++run)
        jobs += LabelBuilder::buildOrderLabels(order, 13, 1, profile).size();
    // Nanoseconds to microseconds, then per order: 200 ms for all 2000 runs would give 100 us.
    const double micros = double(clock.nsecsElapsed()) / 1e3 / codePageRuns;
    std::printf("(b) code-page order, 10 items: %.1f us per order (target 100; %lld jobs)\n", micros,
                static_cast<long long>(jobs));
}

void benchEncodeText() {
    const QString piece = u"שניצל בצלחת Schnitzel 2x, סלט ירקות & fries! "_s;
    QString text;
    while (text.size() < 1024 * 1024)
        text += piece;
    // The loop overshoots by up to one piece; the cut leaves exactly 1,048,576 UTF-16 units.
    text.truncate(1024 * 1024);
    constexpr int runs = 50;
    qsizetype total = 0;
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < runs; ++run)
        total += EscPosEncoder::encodeText(text).size();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The rate counts encoded bytes coming out, not the UTF-16 text going in.
    std::printf("(c) encodeText, 1 M characters of mixed text: %.0f MB/s (target 100; %lld bytes)\n",
                double(total) / seconds / 1e6, static_cast<long long>(total));
}

void benchRasterConversion() {
    constexpr int height = 400;
    // Starts as opaque white: all four channels of each pixel are 255.
    QByteArray rgba(qsizetype(height) * EscPosRaster::rgbaBytesPerRow, char(255));
    // A step of 28 bytes blackens one pixel in seven and leaves its alpha at 255. As 576 is not a
    // multiple of 7, the black pixels shift from row to row.
    for (qsizetype i = 0; i < rgba.size(); i += 4 * 7)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    constexpr int runs = 200;
    qsizetype total = 0;
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < runs; ++run)
        total += EscPosRaster::encode(EscPosRaster::fromRgba(rgba, height)).size();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("(d) fromRgba + encode, 576 x 400: %.0f MB/s of RGBA input (target 300; %lld bytes out)\n",
                double(rgba.size()) * runs / seconds / 1e6, static_cast<long long>(total));
}

// The peak resident set so far: growth after a warm-up means memory kept between calls.
double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, so one division gives megabytes.
    return double(usage.ru_maxrss) / 1024.0;
}

// The peak never falls, so the growth cannot be negative. It runs last, so the starting figure
// already holds the peak of the earlier benchmarks and only growth beyond that shows.
void benchMemory(const RukOrder &order) {
    runRasterOrder(order);
    const double before = peakResidentMegabytes();
    for (int run = 0; run < memoryOrders; ++run)
        runRasterOrder(order);
    std::printf("(e) peak resident memory growth over %d raster orders: %+.1f MB (target under 20)\n",
                memoryOrders, peakResidentMegabytes() - before);
}

} // namespace

int main(int argc, char *argv[]) {
    // Must come before QApplication is constructed, which reads the variable to choose its
    // platform; a value set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const RukOrder order = typicalOrder();
    benchRasterOrder(order);
    benchCodePageOrder(order);
    benchEncodeText();
    benchRasterConversion();
    benchMemory(order);
    return 0;
}
