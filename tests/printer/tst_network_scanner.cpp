/*
 * Scans a loopback subnet holding three real listeners, and checks the order of the results, the
 * progress calls, cancelling, and the errors that keep a scan from starting. The local address
 * comes from a function handed to the scanner, so the machine's real network plays no part. The
 * two full scans probe through GuardedProber, whose list of refused probes must stay empty.
 * Results are gathered inside runCoroutine and compared once it is done.
 */
#include "printer/network_scanner.h"

#include "support/coro_test.h"
#include "support/guarded_prober.h"
#include "support/loopback_only_network.h"
#include "support/test_main.h"
#include "utils/invalid_argument_error.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

using Progress = QList<std::pair<int, int>>;

// The first three parts decide the subnet to scan. No listener uses .77.
const QString localIp = u"127.0.0.77"_s;

// Listeners on .5, .20 and .100 of 127.0.0.0/24 sharing one port; every other candidate refuses.
class ThreeListeners {
public:
    [[nodiscard]] bool listen() {
        // The port that is free on the first address may be taken on another. All servers are then
        // dropped and a new port is tried, up to ten times.
        for (int attempt = 0; attempt < 10; ++attempt) {
            _servers.clear();
            if (listenOnOnePort())
                return true;
        }
        return false;
    }
    quint16 port() const { return _port; }

private:
    bool listenOnOnePort() {
        _port = 0;
        for (const char *host : {"127.0.0.5", "127.0.0.20", "127.0.0.100"}) {
            auto server = std::make_unique<QTcpServer>();
            // Port 0 lets the system choose for the first host. The later hosts must then get that
            // same port, or the attempt fails.
            if (!server->listen(QHostAddress(QString::fromLatin1(host)), _port))
                return false;
            _port = server->serverPort();
            _servers.push_back(std::move(server));
        }
        return true;
    }

    // The servers listen as long as this object lives, so it has to outlive the scan.
    std::vector<std::unique_ptr<QTcpServer>> _servers;
    quint16 _port = 0;
};

NetworkScanner::LocalIpSource fixedLocalIp(std::optional<QString> ip) {
    // The captured ip lives in the lambda object and not in the coroutine's frame, so the function
    // must stay alive until its task has finished.
    return [ip]() -> QCoro::Task<std::optional<QString>> { co_return ip; };
}

QStringList ipsOf(const QList<ScanResult> &results) {
    QStringList ips;
    for (const ScanResult &result : results)
        ips.append(result.ip);
    return ips;
}

} // namespace

class TestNetworkScanner : public QObject {
    Q_OBJECT

private slots:
    void init() { _network = std::make_unique<LoopbackOnlyNetwork>(); }
    void cleanup() { verifyNothingDiverted(std::move(_network)); }

    void findsListenersInAddressOrder();
    void cancellingStopsBeforeTheNextBatch();
    void probeNeverResolvesNames();
    void scanCannotStart_data();
    void scanCannotStart();

private:
    std::unique_ptr<LoopbackOnlyNetwork> _network;
};

void TestNetworkScanner::findsListenersInAddressOrder() {
    ThreeListeners listeners;
    QVERIFY(listeners.listen());
    GuardedProber guard(listeners.port());
    // 300 is the time limit of a probe in milliseconds and 50 the size of a batch.
    NetworkScanner scanner(listeners.port(), 300, 50, fixedLocalIp(localIp), guard.prober());
    QList<ScanResult> results;
    Progress progress;
    runCoroutine(
        [&]() -> QCoro::Task<> {
            results = co_await scanner.scanSubnet([&](int probed, int total) {
                progress.append({probed, total});
            });
        },
        std::chrono::seconds(20));
    QVERIFY2(guard.refused().isEmpty(), qPrintable(guard.refused().join(u", "_s)));
    // Numeric order of the last part, not text order (.100 before .20) nor order of answer.
    QCOMPARE(ipsOf(results), (QStringList{u"127.0.0.5"_s, u"127.0.0.20"_s, u"127.0.0.100"_s}));
    for (const ScanResult &result : results)
        QVERIFY(result.responseMs >= 0 && result.responseMs <= 300);
    QCOMPARE(progress.size(), 254);
    // Progress rises by exactly one per call, from (1, 254) to (254, 254), with no number skipped
    // or reported twice.
    for (int index = 0; index < progress.size(); ++index)
        QCOMPARE(progress[index], std::make_pair(index + 1, 254));
}

void TestNetworkScanner::cancellingStopsBeforeTheNextBatch() {
    ThreeListeners listeners;
    QVERIFY(listeners.listen());
    GuardedProber guard(listeners.port());
    NetworkScanner scanner(listeners.port(), 300, 50, fixedLocalIp(localIp), guard.prober());
    QList<ScanResult> results;
    int lastProgress = 0;
    runCoroutine(
        [&]() -> QCoro::Task<> {
            results = co_await scanner.scanSubnet([&](int probed, int) {
                // Cancelling on the very first report still lets the running batch finish. QVERIFY
                // may stand here because this callback is an ordinary function and not a
                // coroutine.
                if (probed == 1)
                    QVERIFY(scanner.cancel());
                lastProgress = probed;
            });
        },
        std::chrono::seconds(20));
    QVERIFY(guard.refused().isEmpty());
    QVERIFY(scanner.cancelled());
    // The first batch covers .1 to .50, so .5 and .20 are found, while .100 would have come in a
    // later batch.
    QCOMPARE(lastProgress, 50);
    QCOMPARE(ipsOf(results), (QStringList{u"127.0.0.5"_s, u"127.0.0.20"_s}));
}

// A name would be looked up; the probe gives nothing without connecting.
void TestNetworkScanner::probeNeverResolvesNames() {
    const NetworkScanner scanner(9);
    // Both start out holding a value, so the checks at the end prove that the probe returned an
    // empty one.
    std::optional<ScanResult> named = ScanResult{};
    std::optional<ScanResult> ipv6 = ScanResult{};
    runCoroutine([&]() -> QCoro::Task<> {
        named = co_await scanner._probe(u"printer.example.com"_s);
        // An IPv6 literal needs no lookup, yet it gives nothing either.
        ipv6 = co_await scanner._probe(u"::1"_s);
    });
    QVERIFY(!named);
    QVERIFY(!ipv6);
}

void TestNetworkScanner::scanCannotStart_data() {
    QTest::addColumn<std::optional<QString>>("local");
    // An int rather than a quint16, in which 70000 would wrap to 4464 and become a valid port.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("failure");
    QTest::newRow("no local address")
        << std::optional<QString>() << 9100 << u"NetworkScannerException: לא ניתן לאתר כתובת IP מקומית"_s;
    QTest::newRow("three parts") << std::optional<QString>(u"10.0.1"_s) << 9100
                                 << u"NetworkScannerException: כתובת IP לא תקינה: 10.0.1"_s;
    QTest::newRow("port out of range")
        << std::optional<QString>(localIp) << 70000
        << u"Invalid argument(s): The port must be from 0 to 65535, not 70000"_s;
}

// The port row probes for real: every probe refuses before it connects.
void TestNetworkScanner::scanCannotStart() {
    QFETCH(std::optional<QString>, local);
    QFETCH(int, port);
    QFETCH(QString, failure);
    NetworkScanner scanner(port, 300, 50, fixedLocalIp(local));
    // Stays empty if nothing is thrown, and the comparison with the expected text then fails.
    QString caught;
    int progressCalls = 0;
    runCoroutine([&]() -> QCoro::Task<> {
        try {
            co_await scanner.scanSubnet([&](int, int) { ++progressCalls; });
        } catch (const KordalError &error) {
            caught = error.text();
        }
    });
    QCOMPARE(caught, failure);
    // Even the bad port, found while probing, must surface before any progress is reported.
    QCOMPARE(progressCalls, 0);
}

KORDAL_TEST_MAIN(TestNetworkScanner)
#include "tst_network_scanner.moc"
