// The update service against the local HTTPS fake, as a technician meets it: one manifest check (median
// of several), then the download, verification and writing of a 100 MB installer, with the growth of
// the process's resident memory at its highest and the longest event-loop stall while it runs. The
// installer is streamed to disk; the targets are a check under 20 ms and the installer under 3 s with
// less than 32 MB of extra memory. Then peers that stream 2 GiB (announced, or chunked without end)
// instead of a manifest or an installer: resident growth (target: under twice the answer's limit, 1 MiB
// for a manifest and 1 GiB for an installer), the longest stall (target: 16 ms) and the time to give up.
// The peers run in a child process (this program started again with the option below), so their own
// buffers and their work on the event loop are not counted.
#include "child_peer.h"
#include "resident_memory.h"
#include "services/update/update_service.h"
#include "support/event_loop_checker.h"
#include "support/fake_sms_gateway.h"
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
constexpr char installerByte = 'k';

// Started with this option, the program is only the peers: it writes the authority that signed the web
// server's certificate to the file named, prints the web server's port and the streaming peer's, and
// serves until it is ended.
const QString peersOption = u"--peers"_s;

QByteArray manifest(const QString &installerUrl, const QByteArray &checksum) {
    return R"({"version":"9.0.0","build":1,"release_date":"2026-12-01","download_url":")" +
           installerUrl.toUtf8() + R"(","checksum":")" + checksum + R"("})";
}

// What one step cost while it ran.
struct Watched {
    double growthMb = 0;
    qint64 longestStallMs = 0;
    double elapsedMs = 0;
    QString outcome;
};

// Runs the step (a task giving its outcome) and measures it; a failure is its outcome.
template<typename Step> QCoro::Task<Watched> watch(Step step) {
    Watched watched;
    const ResidentGrowth growth;
    const EventLoopChecker loop(1, 1ms);
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        watched.outcome = co_await step();
    } catch (const std::exception &error) {
        watched.outcome = QString::fromUtf8(error.what());
    }
    watched.elapsedMs = double(elapsed.nsecsElapsed()) / 1e6;
    // The timer's own interval is not a stall.
    watched.longestStallMs = std::max<qint64>(0, loop.longestGapMs() - 1);
    watched.growthMb = growth.megabytes();
    co_return watched;
}

// The installer's digest, hashed a piece at a time so that this process never holds the whole of it.
QByteArray installerDigest() {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray piece(qsizetype(1) << 20, installerByte);
    for (qsizetype hashed = 0; hashed < installerSize; hashed += piece.size())
        hash.addData(piece);
    return hash.result().toHex();
}

int servePeers(QCoreApplication &app, const QString &authorityFile) {
    const std::optional<TestTlsIdentity> tls = makeTestTlsIdentity();
    if (!tls)
        return 1;
    FakeWebServer server(tls);
    FakeSmsGateway peer;
    QFile authority(authorityFile);
    if (!server.listen() || !peer.listen() || !authority.open(QIODevice::WriteOnly) ||
        authority.write(tls->authority.toPem()) <= 0)
        return 1;
    authority.close();
    server.setAnswer(u"/files/kds-setup.exe"_s, {.body = QByteArray(installerSize, installerByte)});
    server.setAnswer(u"/version.json"_s,
                     {.contentType = "application/json",
                      .body = manifest(server.url(u"/files/kds-setup.exe"_s), installerDigest())});
    // Streams instead of answering: a manifest announcing 2 GiB or chunked without end, and an installer
    // chunked without end behind a sound manifest.
    peer.setResponder([base = peer.baseUrl()](const FakeSmsRequest &request) {
        if (request.path == u"/announced/version.json"_s)
            return FakeSmsGateway::Answer::stream(qint64(2) << 30);
        if (request.path == u"/endless/version.json"_s)
            return FakeSmsGateway::Answer::stream(std::nullopt);
        if (request.path == u"/sound/version.json"_s)
            return FakeSmsGateway::Answer::respond(
                200, manifest(base + u"/sound/setup.exe"_s, QByteArray(64, '0')));
        return FakeSmsGateway::Answer::stream(std::nullopt);
    });
    std::printf("%u %u\n", unsigned(server.port()), unsigned(peer.port()));
    std::fflush(stdout);
    return app.exec();
}

// Peers that stream instead of answering: the manifest, and an installer behind a sound manifest.
QCoro::Task<> watchStreamingPeers(const UpdateServiceOptions &options, const QString &base) {
    const QList<std::pair<const char *, QString>> streams = {{"2 GiB announced", u"/announced"_s},
                                                             {"endless chunked", u"/endless"_s}};
    for (const auto &[what, folder] : streams) {
        const UpdateService service(base + folder + u"/version.json"_s, 24h, options);
        const auto check = [&service]() -> QCoro::Task<QString> {
            const std::optional<UpdateInfo> info = co_await service.checkForUpdates();
            co_return info ? u"an update"_s : u"no update"_s;
        };
        // The second check is measured: the first pages in code that no check met before.
        Watched watched;
        for (int run = 0; run < 2; ++run)
            watched = co_await watch(check);
        std::printf("manifest streaming %s: %s after %.0f ms; resident growth %.1f MB (target < 2 MB), "
                    "longest stall %lld ms (target 16 ms)\n",
                    what, qPrintable(watched.outcome), watched.elapsedMs, watched.growthMb,
                    watched.longestStallMs);
    }
    const UpdateService service(base + u"/sound/version.json"_s, 24h, options);
    const std::optional<UpdateInfo> info = co_await service.checkForUpdates();
    if (!info)
        co_return;
    const auto download = [&service, &info]() -> QCoro::Task<QString> {
        co_return co_await service.downloadUpdate(*info);
    };
    const Watched watched = co_await watch(download);
    std::printf(
        "installer streaming without end: %s after %.0f ms; resident growth %.1f MB (target < 2048 MB), "
        "longest stall %lld ms (target 16 ms)\n",
        qPrintable(watched.outcome), watched.elapsedMs, watched.growthMb, watched.longestStallMs);
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<int> run() {
    QTemporaryDir downloads;
    const QString authorityFile = downloads.filePath(u"peers-ca.pem"_s);
    const ChildPeer peers({peersOption, authorityFile});
    const QList<QByteArray> ports = peers.line().split(' ');
    QFile authorityPem(authorityFile);
    const QList<QSslCertificate> authorities = authorityPem.open(QIODevice::ReadOnly)
                                                   ? QSslCertificate::fromData(authorityPem.readAll())
                                                   : QList<QSslCertificate>();
    if (ports.size() != 2 || authorities.isEmpty()) {
        std::printf("the peers did not start (they need the openssl tool and a TLS backend)\n");
        co_return 1;
    }
    const QString server = u"https://127.0.0.1:"_s + QString::fromLatin1(ports[0]);
    UpdateServiceOptions options;
    options.productVersion = [] { return u"1.0.0+1"_s; };
    options.downloadsFolder = [folder = downloads.path()] { return folder; };
    options.tls = trustingOnly(authorities.first());
    const UpdateService service(server + u"/version.json"_s, 24h, options);

    std::vector<double> checkMs;
    std::optional<UpdateInfo> info;
    for (int check = 0; check < checks; ++check) {
        QElapsedTimer elapsed;
        elapsed.start();
        info = co_await service.checkForUpdates();
        checkMs.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    const auto download = [&service, &info]() -> QCoro::Task<QString> {
        co_return co_await service.downloadUpdate(*info);
    };
    const Watched watched = co_await watch(download);
    const double sizeMb = double(installerSize) / (1 << 20);
    std::printf("manifest check (median of %d): %.2f ms (target < 20 ms)\n", checks, medianOf(checkMs));
    std::printf("installer of %.0f MB: %.0f ms (target < 3000 ms); resident growth %.1f MB (target < 32 MB), "
                "longest stall %lld ms (target 16 ms)\n",
                sizeMb, watched.elapsedMs, watched.growthMb, watched.longestStallMs);
    std::printf("saved: %s (%lld bytes)\n", qPrintable(watched.outcome), QFile(watched.outcome).size());
    co_await watchStreamingPeers(options, u"http://127.0.0.1:"_s + QString::fromLatin1(ports[1]));
    co_return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == peersOption)
        return servePeers(app, arguments.at(2));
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
