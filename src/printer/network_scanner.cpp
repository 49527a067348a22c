/*
 * Looks for hosts that accept a TCP connection on the printer port in the /24 network around the
 * local address. A scan finds that address, probes the host numbers in batches and waits for a
 * whole batch before starting the next, which limits the connections open at once. The address
 * source and the probe can be replaced through the constructor, with real ones as the default. The
 * scan coroutine works on copies and a shared State, so it does not depend on the scanner object
 * staying alive.
 */
#include "network_scanner.h"

#include "socket_waits.h"
#include "utils/await_all.h"
#include "utils/invalid_argument_error.h"
#include "utils/local_address.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Held through a shared pointer by the scanner and by each running scan, so that cancel reaches a
// scan in progress and the flag outlives whichever of them goes first.
struct NetworkScanner::State {
    bool cancelled = false;
};

namespace {

// The number after the last "."; 0 when it is not a number.
int lastPart(const QString &ip) {
    return ip.section(u'.', -1).toInt();
}

QCoro::Task<std::optional<ScanResult>> probeHost(QString host, int port, int timeoutMs) {
    // Checked before the conversion to quint16 below, which would silently wrap 65536 to 0. As
    // this is a coroutine, the exception reaches the caller when the task is awaited.
    if (port < 0 || port > 65535)
        throw InvalidArgumentError(u"The port must be from 0 to 65535, not "_s + QString::number(port));
    // An address only: a name would be looked up, and a scan resolves nothing.
    const QHostAddress address(host);
    // Anything that does not parse as an IPv4 address, a host name included, counts as not found
    // rather than as an error.
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        co_return std::nullopt;
    QElapsedTimer watch;
    watch.start();
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    const bool connected = co_await waitUntilConnected(socket, std::chrono::milliseconds(timeoutMs));
    // Read before the abort, so the reported time covers only the connection attempt.
    const qint64 elapsed = watch.elapsed();
    // Nothing is sent and no orderly close is waited for.
    socket.abort();
    if (!connected)
        co_return std::nullopt;
    co_return ScanResult{host, int(elapsed)};
}

} // namespace

QDebug operator<<(QDebug debug, const ScanResult &result) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "ScanResult(" << result.ip << ", " << result.responseMs << " ms)";
    return debug;
}

// The batch size is raised to at least 1, because the scan loop advances by it and would never end
// with 0. An empty localIpSource or prober selects the built-in one.
NetworkScanner::NetworkScanner(int port, int timeoutMs, int batchSize, LocalIpSource localIpSource,
                               Prober prober)
    : _port(port)
    , _timeoutMs(timeoutMs)
    , _batchSize(std::max(batchSize, 1))
    , _localIpSource(localIpSource ? std::move(localIpSource) : LocalIpSource(&NetworkScanner::getLocalIp))
    , _prober(prober ? std::move(prober) : Prober([port, timeoutMs](QString host) {
        // Captures the two numbers by value and not the scanner, so a copy of the prober still
        // works after the scanner is gone.
        return probeHost(std::move(host), port, timeoutMs);
    }))
    , _state(std::make_shared<State>()) {}

bool NetworkScanner::cancelled() const {
    return _state->cancelled;
}

bool NetworkScanner::cancel() {
    // Only sets a flag, which the scan reads between batches. Probes already running are finished,
    // and the hosts found up to then are still returned.
    _state->cancelled = true;
    return true;
}

QCoro::Task<std::optional<ScanResult>> NetworkScanner::_probe(QString host) const {
    // Always uses the built-in probe, even when the constructor was given another one.
    return probeHost(std::move(host), _port, _timeoutMs);
}

QCoro::Task<QList<ScanResult>> NetworkScanner::scanSubnet(std::function<void(int, int)> onProgress) {
    return _scan(_state, _localIpSource, _prober, _batchSize, std::move(onProgress));
}

QCoro::Task<QList<ScanResult>> NetworkScanner::_scan(std::shared_ptr<State> state,
                                                     LocalIpSource localIpSource, Prober prober,
                                                     int batchSize,
                                                     std::function<void(int, int)> onProgress) {
    // Each scan clears the flag, so a cancel made before it starts has no effect on it. One made
    // while the local address is being looked up does count, and ends the scan with an empty list.
    state->cancelled = false;
    const std::optional<QString> localIp = co_await localIpSource();
    if (!localIp)
        throw NetworkScannerException(u"לא ניתן לאתר כתובת IP מקומית"_s);
    const QStringList parts = localIp->split(u'.');
    // Only the number of parts is checked, not whether each one is a valid number.
    if (parts.size() != 4)
        throw NetworkScannerException(u"כתובת IP לא תקינה: "_s + *localIp);
    // The first three parts with a closing dot, such as "192.168.1.", to which each host number is
    // added.
    const QString prefix = parts.mid(0, 3).join(u'.') + u'.';

    QList<ScanResult> found;
    int probed = 0;
    for (int first = 1; first <= hostCount; first += batchSize) {
        if (state->cancelled)
            break;
        // Both ends are inclusive: a batch size of 50 gives 1 to 50, then 51 to 100, and the last
        // batch is cut off at hostCount.
        const int last = std::min(first + batchSize - 1, hostCount);
        // Every probe of the batch starts here (tasks run at once) and is awaited to its end.
        std::vector<QCoro::Task<std::optional<ScanResult>>> probes;
        probes.reserve(std::size_t(last - first + 1));
        for (int host = first; host <= last; ++host)
            probes.push_back(prober(prefix + QString::number(host)));
        // Awaiting the whole batch also means that one unresponsive host holds up the next batch
        // until its timeout.
        const QList<std::optional<ScanResult>> outcomes = co_await awaitAll(probes);
        for (const std::optional<ScanResult> &outcome : outcomes) {
            if (outcome)
                found.append(*outcome);
            // Counts hosts whether found or not. As the outcomes are handled only after the batch
            // is complete, the progress calls come in bursts of one batch.
            ++probed;
            if (onProgress)
                onProgress(probed, hostCount);
        }
    }
    // Compares the last part as a number, since as text "10" would come before "9".
    std::stable_sort(found.begin(), found.end(), [](const ScanResult &a, const ScanResult &b) {
        return lastPart(a.ip) < lastPart(b.ip);
    });
    co_return found;
}

// Turns a failed lookup into an empty result, which _scan then reports as its own
// NetworkScannerException. Nothing is awaited here; it is a coroutine only to fit LocalIpSource.
QCoro::Task<std::optional<QString>> NetworkScanner::getLocalIp() {
    try {
        co_return localIpv4();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
