#pragma once

#include "utils/kordal_error.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDebug;
class QHostAddress;

// One host that accepted a connection on the probed port, and how long the connection took.
struct ScanResult {
    QString ip{};
    int responseMs = 0;

    bool operator==(const ScanResult &) const = default;
};

QDebug operator<<(QDebug debug, const ScanResult &result);

// A scan that cannot start: no local IPv4 address, or one that is not four dotted parts. Its text
// form is "NetworkScannerException: " followed by the message.
class NetworkScannerException : public KordalError {
public:
    explicit NetworkScannerException(QString message)
        : KordalError(std::move(message), QStringLiteral("NetworkScannerException")) {}
};

// Finds label printers on the machine's own /24 network: probes hosts .1 to .254 on the port, in
// batches of concurrent connection attempts, and gives the hosts that accepted in address order. Made
// for one scan. A probe only ever connects to an IPv4 address, never to a name. The scan keeps its own
// state, so the scanner may go while it runs (cancel() then no longer reaches it).
class NetworkScanner {
public:
    // Where the local address comes from, and one probe; getLocalIp and _probe unless given.
    using LocalIpSource = std::function<QCoro::Task<std::optional<QString>>()>;
    using Prober = std::function<QCoro::Task<std::optional<ScanResult>>(QString host)>;

    static constexpr int hostCount = 254;

    explicit NetworkScanner(int port, int timeoutMs = 300, int batchSize = 50,
                            LocalIpSource localIpSource = {}, Prober prober = {});

    int port() const { return _port; }
    int timeoutMs() const { return _timeoutMs; }
    int batchSize() const { return _batchSize; }
    bool cancelled() const;

    // The answering hosts sorted by the number after the last "." (0 when that is not a number). After
    // each batch, onProgress(probed so far, 254) once per host of the batch, in host order. Clears the
    // cancel flag at its start and reads it before each batch; a cancelled scan gives what it found.
    // Throws NetworkScannerException when there is no usable local address, and InvalidArgumentError
    // (after the batch's other probes have ended) for a port outside 0 to 65535.
    QCoro::Task<QList<ScanResult>> scanSubnet(std::function<void(int probed, int total)> onProgress);
    // Stops the scan before its next batch; probes already started run to their end. Always true.
    bool cancel();

    // The machine's address on its local network (localIpv4); none when there is none or the listing
    // fails.
    static QCoro::Task<std::optional<QString>> getLocalIp();
    // The host with its connect time in whole milliseconds when it accepts a connection within the
    // time-out; the connection is dropped at once. None when it refuses, does not answer, or the host
    // is not an IPv4 address (nothing connects then). Throws InvalidArgumentError for a port outside
    // 0 to 65535.
    QCoro::Task<std::optional<ScanResult>> _probe(QString host) const;

    struct State;

private:
    static QCoro::Task<QList<ScanResult>> _scan(std::shared_ptr<State> state, LocalIpSource localIpSource,
                                                Prober prober, int batchSize,
                                                std::function<void(int, int)> onProgress);

    const int _port;
    const int _timeoutMs;
    const int _batchSize;
    LocalIpSource _localIpSource;
    Prober _prober;
    std::shared_ptr<State> _state;
};
