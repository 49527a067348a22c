// Start-up of the real program, as a point of sale meets it: the kordal executable is started on the
// offscreen platform with a HOME of its own, and the time from the process start until GET /api/health
// answers 200 is measured; then its resident memory right after, and with 20 active orders posted. Each
// run starts either in a fresh HOME (the orders database is created) or again in the previous run's.
// The program serves on its fixed port 9999, which must be free. Ends every run with SIGTERM and
// reports how long the ordered exit took.
#include "bench_http.h"
#include "resident_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr quint16 programPort = 9999;
constexpr int runsPerKind = 5;
constexpr int activeOrders = 20;
constexpr int readyDeadlineMs = 20'000;

struct Run {
    double readyMs = 0;
    double rssAfterStartMb = 0;
    double rssWithOrdersMb = 0;
    double exitMs = 0;
    int exitCode = -1;
};

bool portIsFree() {
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, programPort);
}

// Polls /api/health on fresh connections until it answers 200; the milliseconds since `started`.
double waitUntilReady(const QElapsedTimer &started) {
    while (started.elapsed() < readyDeadlineMs) {
        BlockingHttpClient client(programPort);
        if (client.request("GET", "/api/health", {}, 200) == 200)
            return double(started.nsecsElapsed()) / 1e6;
        QThread::msleep(2);
    }
    return -1;
}

Run runOnce(const QString &home, int firstOrder) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/.runtime"_s);
    for (const QString &variable : {u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_DOCUMENTS_DIR"_s})
        environment.remove(variable);
    QDir().mkpath(home + u"/.runtime"_s);
    QFile::setPermissions(home + u"/.runtime"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    program.setProcessEnvironment(environment);
    // Its console lines go to standard error.
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    Run run;
    QElapsedTimer started;
    started.start();
    program.start(QStringLiteral(KORDAL_BINARY_PATH), {});
    if (!program.waitForStarted(5000))
        return run;
    run.readyMs = waitUntilReady(started);
    // What start-up does right after the server answers (health check, settings, first reload).
    QThread::msleep(1000);
    run.rssAfterStartMb = residentMegabytes(program.processId());
    BlockingHttpClient client(programPort);
    for (int number = firstOrder; number < firstOrder + activeOrders; ++number)
        client.request("POST", "/api/orders", benchOrderBody(number));
    client.disconnect();
    QThread::msleep(1000);
    run.rssWithOrdersMb = residentMegabytes(program.processId());
    QElapsedTimer exiting;
    exiting.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    if (program.waitForFinished(10'000)) {
        run.exitMs = double(exiting.nsecsElapsed()) / 1e6;
        run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    } else {
        program.kill();
        program.waitForFinished();
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const char *kind, const std::vector<Run> &runs) {
    std::vector<double> ready, afterStart, withOrders, exit;
    int cleanExits = 0;
    for (const Run &run : runs) {
        ready.push_back(run.readyMs);
        afterStart.push_back(run.rssAfterStartMb);
        withOrders.push_back(run.rssWithOrdersMb);
        exit.push_back(run.exitMs);
        cleanExits += run.exitCode == 0 ? 1 : 0;
    }
    std::printf("%-34s API ready median %7.1f ms  max %7.1f ms | RSS after start %6.1f MB, with %d orders "
                "%6.1f MB (max %6.1f) | exit %6.1f ms, %d/%zu clean\n",
                kind, median(ready), *std::max_element(ready.begin(), ready.end()), median(afterStart),
                activeOrders, median(withOrders), *std::max_element(withOrders.begin(), withOrders.end()),
                median(exit), cleanExits, runs.size());
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (!portIsFree()) {
        std::fprintf(stderr, "port %u is in use; the program serves only there\n", programPort);
        return 1;
    }
    std::vector<Run> fresh;
    std::vector<Run> again;
    int nextOrder = 1;
    for (int index = 0; index < runsPerKind; ++index) {
        const QTemporaryDir home;
        fresh.push_back(runOnce(home.path(), nextOrder));
        again.push_back(runOnce(home.path(), nextOrder + activeOrders));
        nextOrder += 2 * activeOrders;
    }
    std::printf("%d runs each, %s\n", runsPerKind, KORDAL_BINARY_PATH);
    report("fresh HOME (database created)", fresh);
    report("second start (existing database)", again);
    std::printf("targets: API ready within 1500 ms; under 150 MB resident with %d orders\n", activeOrders);
    return 0;
}
