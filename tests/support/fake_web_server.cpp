/*
 * Serves one scripted answer per connection. accept() gives each socket an Exchange, readRequest()
 * collects bytes until the head is complete and looks up the target, and answer() writes the head
 * and leaves the body to sendMore() or drip(). The socket's write signals call sendMore() again
 * until the body has gone, when it closes the connection. Since those signals can come at any
 * stage, the flags in the Exchange decide whether sendMore() may act.
 */
#include "fake_web_server.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// 1 MiB, both the largest single write and the queue level above which sendMore() waits.
constexpr qsizetype pieceSize = qsizetype(1) << 20;

QTcpServer *makeServer(const std::optional<TestTlsIdentity> &tls, QObject *parent) {
    if (!tls)
        return new QTcpServer(parent);
    auto *server = new QSslServer(parent);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(tls->serverCertificate);
    configuration.setPrivateKey(tls->serverKey);
    // The server asks the client for no certificate of its own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    return server;
}

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

// The slots and the drip timer keep references to an Exchange, so it stays in _exchanges until the
// server is destroyed, even after its socket has gone and the pointer is null. The offset of the
// next body byte to write is kept in sent.
struct FakeWebServer::Exchange {
    QPointer<QTcpSocket> socket;
    QByteArray request{};
    QByteArray body{};
    qsizetype sent = 0;
    bool answered = false;
    bool dripping = false;
    // Never answered: a late write of the TLS layer (its session tickets) must not close it either.
    bool stalled = false;
};

FakeWebServer::FakeWebServer(std::optional<TestTlsIdentity> tls, QObject *parent)
    : QObject(parent)
    , _tls(tls.has_value())
    , _server(makeServer(tls, this)) {
    connect(_server, &QTcpServer::pendingConnectionAvailable, this, &FakeWebServer::accept);
}

FakeWebServer::~FakeWebServer() {
    for (Exchange *exchange : std::as_const(_exchanges)) {
        // The socket is stopped first, because its slots refer to the exchange deleted next.
        if (exchange->socket)
            exchange->socket->abort();
        delete exchange;
    }
}

bool FakeWebServer::listen() {
    return _server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeWebServer::port() const {
    return _server->serverPort();
}

QString FakeWebServer::url(const QString &target) const {
    return (_tls ? u"https"_s : u"http"_s) + u"://127.0.0.1:"_s + QString::number(port()) + target;
}

void FakeWebServer::accept() {
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        auto *exchange = new Exchange{.socket = socket};
        _exchanges.append(exchange);
        connect(socket, &QTcpSocket::readyRead, this, [this, exchange] { readRequest(*exchange); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, exchange] { sendMore(*exchange); });
        if (auto *tls = qobject_cast<QSslSocket *>(socket))
            connect(tls, &QSslSocket::encryptedBytesWritten, this, [this, exchange] { sendMore(*exchange); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The request may have arrived before readyRead was connected, with no second signal to
        // follow.
        readRequest(*exchange);
    }
}

void FakeWebServer::readRequest(Exchange &exchange) {
    if (exchange.answered || !exchange.socket)
        return;
    exchange.request += exchange.socket->readAll();
    // Only the blank line that ends the head is awaited; a request body would not be.
    if (!exchange.request.contains("\r\n\r\n"))
        return;
    exchange.answered = true;
    const QList<QByteArray> requestLine = exchange.request.left(exchange.request.indexOf("\r\n")).split(' ');
    // "GET /a.png HTTP/1.1" splits into three parts and gives "/a.png". A line with another number
    // of parts gives an empty target, which is recorded and looked up like the rest.
    const QString target = requestLine.size() == 3 ? QString::fromLatin1(requestLine[1]) : QString();
    _requested.append(target);
    // The signal comes before the look-up, so a directly connected slot can still set the answer
    // for this very target.
    emit requestReceived(target);
    answer(exchange, _answers.value(target, _defaultAnswer));
}

void FakeWebServer::answer(Exchange &exchange, const FakeWebAnswer &answer) {
    if (answer.stall) {
        exchange.stalled = true;
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location + "\r\n";
    // The length is that of the whole body, even when it leaves in pieces or drips.
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    exchange.socket->write(head);
    exchange.body = answer.body;
    if (answer.dripInterval.count() > 0)
        drip(exchange, answer.dripInterval);
    else
        sendMore(exchange);
}

// Keeps about one piece in the socket's buffer until the whole body has gone. A TLS socket encrypts what
// it is given at once, so its queue is the encrypted one.
void FakeWebServer::sendMore(Exchange &exchange) {
    // Before the request is answered the body is empty, so a write signal from the TLS handshake
    // would look like a finished answer and close the connection. While dripping, the signal of
    // each single byte would otherwise push out the rest at once.
    if (!exchange.socket || !exchange.answered || exchange.dripping || exchange.stalled)
        return;
    const auto *tls = qobject_cast<const QSslSocket *>(exchange.socket.data());
    const qint64 queued = exchange.socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    if (queued > pieceSize)
        return;
    // A body of 2.5 MiB goes out in three writes, with sent at 1, 2 and then 2.5 MiB.
    if (exchange.sent < exchange.body.size()) {
        const QByteArrayView rest = QByteArrayView(exchange.body).sliced(exchange.sent);
        const QByteArrayView piece = rest.first(std::min(pieceSize, rest.size()));
        exchange.socket->write(piece.data(), piece.size());
        exchange.sent += piece.size();
    } else if (queued == 0 && exchange.socket->state() == QAbstractSocket::ConnectedState) {
        // Closing waits until nothing is queued, so with an empty body the head still gets out
        // first. The state check keeps later signals from closing a second time.
        exchange.socket->disconnectFromHost();
    }
}

// One byte per tick, on a timer that goes with the socket.
void FakeWebServer::drip(Exchange &exchange, std::chrono::milliseconds interval) {
    // Set before the timer starts, so that from here on only the timer writes the body. The
    // connection is not closed after the last byte; the client knows the end from Content-Length.
    exchange.dripping = true;
    auto *timer = new QTimer(exchange.socket);
    connect(timer, &QTimer::timeout, exchange.socket, [&exchange] {
        // The client may have gone between two drops; its socket is deleted later.
        if (exchange.socket->state() == QAbstractSocket::ConnectedState &&
            exchange.sent < exchange.body.size())
            exchange.socket->write(exchange.body.mid(exchange.sent++, 1));
    });
    timer->start(interval);
}
