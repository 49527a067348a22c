// The printer section's network scan over the loopback /24: the machine's address given as 127.0.0.1,
// a listening printer stand-in at 127.0.0.200 on a free port, every other host of the network refusing.
// Each run taps "סרוק" and runs until the stand-in's row shows; the probes in flight at once and the
// event loop's longest stall meanwhile are kept. The probes are the scanner's own, counted on their way.
#include "event_loop_timing.h"
#include "run_until.h"
#include "running_shell.h"
#include "screens/settings/sections/printer_section.h"
#include "screens/settings/settings_page_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpServer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int runs = 5;
const QString printerHost = u"127.0.0.200"_s;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<std::optional<QString>> loopbackAddress() {
    co_return u"127.0.0.1"_s;
}

// The scanner's real probe, with a count of those in flight and the most there were at once.
struct CountedProbes {
    explicit CountedProbes(int port)
        : probing(port) {}

    NetworkScanner::Prober prober() {
        return [this](QString host) -> QCoro::Task<std::optional<ScanResult>> {
            return counted(std::move(host));
        };
    }

    QCoro::Task<std::optional<ScanResult>> counted(QString host) {
        ++inFlight;
        mostAtOnce = std::max(mostAtOnce, inFlight);
        ++probed;
        const std::optional<ScanResult> result = co_await probing._probe(std::move(host));
        --inFlight;
        co_return result;
    }

    NetworkScanner probing;
    int inFlight = 0;
    int mostAtOnce = 0;
    int probed = 0;
};

bool showsPrinterRow(const PrinterSection &section) {
    const QList<QAbstractButton *> rows = section.findChildren<QAbstractButton *>(u"printer_scan_result"_s);
    return std::any_of(rows.begin(), rows.end(), [](const QAbstractButton *row) {
        return row->isVisible() && row->accessibleName().startsWith(printerHost + u", "_s);
    });
}

} // namespace

int main(int argc, char *argv[]) {
    const ProgramBenchApplication app(argc, argv);

    QTcpServer printer;
    if (!printer.listen(QHostAddress(printerHost), 0)) {
        std::fprintf(stderr, "cannot listen on %s\n", qPrintable(printerHost));
        return 1;
    }
    CountedProbes probes(printer.serverPort());
    SettingsPageEnvironment::current().localAddress = loopbackAddress;
    SettingsPageEnvironment::current().printerProber = probes.prober();

    PrinterSection section;
    section.resize(1280, 800);
    PrinterSectionView view;
    view.enabled = true;
    view.portText = QString::number(printer.serverPort());
    view.copiesText = u"1"_s;
    section.apply(view);
    section.show();
    auto *scan = section.findChild<QAbstractButton *>(u"printer_scan"_s);
    // The section stands painted before the first tap, as it does for the owner.
    runUntil([] { return false; }, std::chrono::milliseconds(200));

    {
        NetworkScanner scanner(printer.serverPort(), 300, 50, loopbackAddress, probes.prober());
        const StallTiming alone = timedWithStall([&]() -> QCoro::Task<> { co_await scanner.scanSubnet({}); });
        std::printf("the scanner alone, without the section: %.1f ms, longest stall %.1f ms\n",
                    alone.milliseconds, alone.longestStallMs);
    }
    std::vector<double> scanMs;
    double longestStall = 0;
    bool everyRunFound = true;
    for (int run = 0; run < runs; ++run) {
        probes.mostAtOnce = 0;
        probes.probed = 0;
        const Clock::time_point tapped = Clock::now();
        const StallTiming timing = timedWithStall([&]() -> QCoro::Task<> {
            scan->click();
            runUntil([&section] { return !section.isScanning() && showsPrinterRow(section); },
                     std::chrono::seconds(10));
            co_return;
        });
        everyRunFound = everyRunFound && showsPrinterRow(section);
        scanMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tapped).count());
        longestStall = std::max(longestStall, timing.longestStallMs);
        std::printf("run %d: %.1f ms, %d probes, at most %d at once, longest stall %.1f ms\n", run + 1,
                    scanMs.back(), probes.probed, probes.mostAtOnce, timing.longestStallMs);
    }

    std::printf("a. scan tapped -> the printer's row shown: median %.1f ms, worst %.1f ms (%d runs), every "
                "run found it: %s; longest stall %.1f ms\n",
                median(scanMs), *std::max_element(scanMs.begin(), scanMs.end()), runs,
                everyRunFound ? "yes" : "no", longestStall);
    std::printf("targets: under 400 ms, at most 50 probes at once, stalls under 20 ms\n");
    return 0;
}
