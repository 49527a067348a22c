/*
 * Accepts connections as raw descriptors and, depending on the mode, either parks them unread or
 * wraps them in sockets whose bytes are logged with arrival times. A connection is known by its
 * index in the list, which the signals carry too. Its closing time doubles as the flag that ends
 * recording.
 */
#include "fake_label_printer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <unistd.h>

// Hands each accepted descriptor to the printer before any QTcpSocket exists, so a printer that never
// reads leaves the bytes in the kernel.
class FakeLabelPrinter::Server : public QTcpServer {
public:
    explicit Server(FakeLabelPrinter *printer)
        : QTcpServer(printer)
        , _printer(printer) {}

protected:
    void incomingConnection(qintptr descriptor) override { _printer->_accept(descriptor); }

private:
    FakeLabelPrinter *const _printer;
};

std::chrono::nanoseconds FakeLabelPrinter::Connection::arrivalOf(qsizetype offset) const {
    // With runs of 100 bytes at 0 and 50 at 100, offset 120 falls in the second, as 100 <= 120 <
    // 150. An offset not yet received gives the maximum time, later than any real one.
    for (const Arrival &arrival : arrivals) {
        if (offset >= arrival.offset && offset < arrival.offset + arrival.size)
            return arrival.at;
    }
    return std::chrono::nanoseconds::max();
}

FakeLabelPrinter::FakeLabelPrinter(Mode mode, qsizetype abortAfterBytes, QObject *parent)
    : QObject(parent)
    , _mode(mode)
    , _abortAfterBytes(abortAfterBytes)
    , _server(new Server(this)) {
    _clock.start();
}

FakeLabelPrinter::~FakeLabelPrinter() {
    // Sockets are children and close themselves; bare descriptors have no owner but this list.
    for (const qintptr descriptor : std::as_const(_unreadDescriptors))
        ::close(int(descriptor));
}

bool FakeLabelPrinter::listen() {
    // Port 0 lets the system choose a free port, so port() is meaningful only after this succeeds.
    return _server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeLabelPrinter::port() const {
    return _server->serverPort();
}

std::chrono::nanoseconds FakeLabelPrinter::now() const {
    return std::chrono::nanoseconds(_clock.nsecsElapsed());
}

void FakeLabelPrinter::_accept(qintptr descriptor) {
    // The lambdas keep the index, not a reference, because appending can move the list's elements.
    const int index = int(_connections.size());
    _connections.append(Connection{.openedAt = now()});
    if (_mode == Mode::neverRead) {
        _unreadDescriptors.append(descriptor);
        emit connectionOpened(index);
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        socket->deleteLater();
        _closed(index);
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, index, socket] { _read(index, socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, index, socket] {
        // Picks up bytes still buffered when the peer left, before the closing time stops
        // recording.
        _read(index, socket);
        _closed(index);
        socket->deleteLater();
    });
    emit connectionOpened(index);
    _read(index, socket);
}

void FakeLabelPrinter::_read(int index, QTcpSocket *socket) {
    Connection &connection = _connections[index];
    if (connection.closedAt)
        return;
    qint64 wanted = socket->bytesAvailable();
    // With a limit of 100 and 70 bytes held, 50 available are cut to 30. A limit of 0 aborts at
    // the first read.
    if (_mode == Mode::readThenAbort)
        wanted = std::min<qint64>(wanted, _abortAfterBytes - connection.bytes.size());
    if (wanted > 0) {
        const QByteArray bytes = socket->read(wanted);
        connection.arrivals.append({connection.bytes.size(), bytes.size(), now()});
        connection.bytes += bytes;
    }
    if (_mode == Mode::readThenAbort && connection.bytes.size() >= _abortAfterBytes) {
        // Marked closed before abort(), which emits disconnected at once and re-enters _read and
        // _closed; both then return early.
        _closed(index);
        socket->abort();
        socket->deleteLater();
    }
}

void FakeLabelPrinter::_closed(int index) {
    Connection &connection = _connections[index];
    if (connection.closedAt)
        return;
    connection.closedAt = now();
    emit connectionClosed(index);
}
