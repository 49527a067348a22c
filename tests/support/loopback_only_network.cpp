/*
 * Installs an application-wide proxy factory that lets loopback connections go direct and sends
 * other named hosts to a proxy address on a closed local port, where they fail without leaving the
 * machine. The diverted names gather in a Record that the factory writes and the guard reads, both
 * under its mutex.
 */
#include "loopback_only_network.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkProxyFactory>
#include <QTcpServer>

using namespace Qt::Literals::StringLiterals;

// Shared ownership keeps it alive for whichever of the guard and the factory goes last.
struct LoopbackOnlyNetwork::Record {
    mutable QMutex mutex;
    QStringList hosts;
};

quint16 closedLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 9; // the discard port, which nothing here serves
    // The system has just handed out this port as free, and closing the probe leaves it without a
    // listener.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

namespace {

bool isLoopback(const QString &host) {
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Queried by Qt for every connection, possibly from its own network threads.
class DivertingFactory : public QNetworkProxyFactory {
public:
    explicit DivertingFactory(std::shared_ptr<LoopbackOnlyNetwork::Record> record)
        : _record(std::move(record))
        , _closed(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, closedLoopbackPort()) {}

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override {
        const QString host = query.peerHostName();
        // A query without a peer name, such as one for a listening socket, has no host to divert.
        if (host.isEmpty() || isLoopback(host))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        const QMutexLocker lock(&_record->mutex);
        _record->hosts.append(host);
        return {_closed};
    }

private:
    std::shared_ptr<LoopbackOnlyNetwork::Record> _record;
    QNetworkProxy _closed;
};

} // namespace

LoopbackOnlyNetwork::LoopbackOnlyNetwork()
    : _record(std::make_shared<Record>()) {
    // Qt owns the factory and deletes it when another one (or none) is set.
    QNetworkProxyFactory::setApplicationProxyFactory(new DivertingFactory(_record));
}

LoopbackOnlyNetwork::~LoopbackOnlyNetwork() {
    // This deletes the factory and leaves none set; one installed before the guard does not come
    // back.
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
}

QStringList LoopbackOnlyNetwork::divertedHosts() const {
    // The list is copied while the lock is held, as Qt's threads may still be appending.
    const QMutexLocker lock(&_record->mutex);
    return _record->hosts;
}
