// The update service against the local HTTPS fake, as a technician meets it: one manifest check (median
// of several), then the download, verification and writing of a 100 MB installer, with the growth of
// the process's resident memory while it runs. The installer is held whole in memory once; the targets
// are a check under 20 ms and the installer under 3 s with less than 3 times its size in extra memory.
#include "resident_memory.h"
#include "services/update/update_service.h"
#include "support/fake_web_server.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"
#include "support/test_tls.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype installerSize = qsizetype(100) << 20;
constexpr int checks = 15;

// The highest resident memory seen while the event loop runs, sampled every 10 ms.
class PeakMemory {
public:
    PeakMemory() {
        QObject::connect(&_timer, &QTimer::timeout, [this] { _peak = std::max(_peak, residentMegabytes()); });
        _timer.start(10);
    }
    double peak() { return std::max(_peak, residentMegabytes()); }

private:
    QTimer _timer;
    double _peak = 0;
};

QByteArray manifest(const QString &installerUrl, const QByteArray &checksum) {
    return R"({"version":"9.0.0","build":1,"release_date":"2026-12-01","download_url":")" +
           installerUrl.toUtf8() + R"(","checksum":")" + checksum + R"("})";
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<int> run() {
    const std::optional<TestTlsIdentity> tls = makeTestTlsIdentity();
    if (!tls) {
        std::printf("needs the openssl tool and a TLS backend\n");
        co_return 1;
    }
    FakeWebServer server(tls);
    if (!server.listen())
        co_return 1;
    const QByteArray installer(installerSize, 'k');
    const QByteArray digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
    server.setAnswer(u"/files/kds-setup.exe"_s, {.body = installer});
    server.setAnswer(u"/version.json"_s, {.contentType = "application/json",
                                          .body = manifest(server.url(u"/files/kds-setup.exe"_s), digest)});
    QTemporaryDir downloads;
    UpdateServiceOptions options;
    options.productVersion = [] { return u"1.0.0+1"_s; };
    options.downloadsFolder = [folder = downloads.path()] { return folder; };
    options.createNetworkAccess = [authority = tls->authority] {
        return new TrustingNetworkAccess(authority);
    };
    const UpdateService service(server.url(u"/version.json"_s), 24h, options);

    std::vector<double> checkMs;
    std::optional<UpdateInfo> info;
    for (int check = 0; check < checks; ++check) {
        QElapsedTimer elapsed;
        elapsed.start();
        info = co_await service.checkForUpdates();
        checkMs.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    const double before = residentMegabytes();
    PeakMemory memory;
    QElapsedTimer elapsed;
    elapsed.start();
    const QString path = co_await service.downloadUpdate(*info);
    const double downloadMs = double(elapsed.nsecsElapsed()) / 1e6;
    const double growth = memory.peak() - before;
    const double sizeMb = double(installerSize) / (1 << 20);
    std::printf("manifest check (median of %d): %.2f ms (target < 20 ms)\n", checks, medianOf(checkMs));
    std::printf("installer of %.0f MB: %.0f ms (target < 3000 ms)\n", sizeMb, downloadMs);
    std::printf("resident memory growth: %.0f MB = %.2f x the installer (target < 3)\n", growth,
                growth / sizeMb);
    std::printf("saved: %s (%lld bytes)\n", qPrintable(path), QFile(path).size());
    co_return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Kordal"_s);
    // Console lines would only slow the terminal.
    QLoggingCategory::setFilterRules(u"default.info=false"_s);
    const TemporaryPreferenceStore preferences;
    int result = 1;
    QTimer::singleShot(0, [&result] {
        run().then(
            [&result](int code) {
                result = code;
                QCoreApplication::quit();
            },
            [](const std::exception &error) {
                std::printf("failed: %s\n", error.what());
                QCoreApplication::quit();
            });
    });
    app.exec();
    return result;
}
