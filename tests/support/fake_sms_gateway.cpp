/*
 * Runs a scripted HTTP peer on loopback, driven by socket signals on the event loop. Each accepted
 * socket gets a Connection whose buffered bytes go through the parser; a finished request is
 * recorded, given an answer and then announced. The answer comes from the script first, then from
 * the responder, then from the default. Sending is a closure, run at once or after the answer's
 * delay, and the answer's kind decides which bytes it writes. The port is known only after
 * listen() has succeeded, so baseUrl() is of use only from then on.
 */
#include "fake_sms_gateway.h"

#include "http/http_request_parser.h"

#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A streamed body goes out in pieces of this size, a few queued at a time.
constexpr qint64 pieceBytes = 64 * 1024;

} // namespace

// The state of one socket. Bytes the parser has not consumed, such as half a head, wait in pending
// for the next read. The socket pointer turns null once the socket is deleted, while the
// Connection itself stays in _open as long as the gateway lives.
struct FakeSmsGateway::Connection {
    QPointer<QTcpSocket> socket;
    HttpRequestParser parser;
    QByteArray pending;
};

FakeSmsGateway::Answer FakeSmsGateway::Answer::respond(int status, QByteArray body, HttpHeaders headers) {
    return {.kind = Kind::Respond, .status = status, .body = std::move(body), .headers = std::move(headers)};
}

FakeSmsGateway::Answer FakeSmsGateway::Answer::redirect(const QString &location) {
    return respond(302, "moved", {{"Location", location.toUtf8()}});
}

FakeSmsGateway::Answer FakeSmsGateway::Answer::stall() {
    return {.kind = Kind::Stall};
}

FakeSmsGateway::Answer FakeSmsGateway::Answer::drop() {
    return {.kind = Kind::Drop};
}

FakeSmsGateway::Answer FakeSmsGateway::Answer::drip(int status, QByteArray body,
                                                    std::chrono::milliseconds interval) {
    return {.kind = Kind::Drip, .status = status, .body = std::move(body), .dripInterval = interval};
}

FakeSmsGateway::Answer FakeSmsGateway::Answer::garbage(QByteArray bytes) {
    return {.kind = Kind::Garbage, .body = std::move(bytes)};
}

FakeSmsGateway::Answer FakeSmsGateway::Answer::bytesThenClose(QByteArray bytes) {
    return {.kind = Kind::Garbage, .body = std::move(bytes), .closeAfterBytes = true};
}

FakeSmsGateway::Answer FakeSmsGateway::Answer::stream(std::optional<qint64> announcedBytes) {
    return {.kind = Kind::Stream, .streamedBytes = announcedBytes};
}

FakeSmsGateway::FakeSmsGateway(std::optional<QSslConfiguration> tls, QObject *parent)
    : QObject(parent)
    , _tls(std::move(tls)) {
    _clock.start();
}

FakeSmsGateway::~FakeSmsGateway() {
    close();
}

bool FakeSmsGateway::listen() {
    if (_tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*_tls);
        // Counted when the handshake starts, so a client that rejects the certificate raises
        // connections() but not finishedHandshakes().
        connect(server.get(), &QSslServer::startedEncryptionHandshake, this, [this] { ++_connections; });
        // A secure server offers a connection only once its handshake has completed.
        connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { ++_handshakes; });
        _server = std::move(server);
    } else {
        _server = std::make_unique<QTcpServer>();
        connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { ++_connections; });
    }
    // Connected after the counting slots, and Qt runs slots in the order of their connection, so
    // the count is already raised when a request is read.
    connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = _server->nextPendingConnection())
            accept(socket);
    });
    // Port 0 lets the system pick a free port, which can be read back only once the server
    // listens.
    if (!_server->listen(QHostAddress::LocalHost, 0))
        return false;
    _port = _server->serverPort();
    return true;
}

void FakeSmsGateway::close() {
    if (_server)
        _server->close();
    // abort() discards unsent data and closes at once, so stalled and endlessly streaming
    // connections end here too.
    for (const auto &connection : _open) {
        if (connection->socket)
            connection->socket->abort();
    }
}

QString FakeSmsGateway::baseUrl() const {
    return u"%1://127.0.0.1:%2"_s.arg(_tls ? u"https"_s : u"http"_s).arg(_port);
}

bool FakeSmsGateway::receivedAuthorization() const {
    return std::any_of(_requests.cbegin(), _requests.cend(), [](const FakeSmsRequest &request) {
        return request.headers.contains("Authorization");
    });
}

void FakeSmsGateway::accept(QTcpSocket *socket) {
    // The server owns the sockets it hands out; with the gateway as parent, a socket no longer
    // depends on the server's lifetime.
    socket->setParent(this);
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    // The Connection lives on the heap and is not erased from _open, so this pointer stays valid
    // for the slot even when the vector grows.
    Connection *const raw = connection.get();
    _open.push_back(std::move(connection));
    connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readRequests(*raw); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that arrived before readyRead was connected may bring no further signal, so they are
    // read here.
    readRequests(*raw);
}

void FakeSmsGateway::readRequests(Connection &connection) {
    if (!connection.socket)
        return;
    connection.pending += connection.socket->readAll();
    // One read can hold a head, its body and the start of the next request, so parsing goes on
    // until the parser asks for more. Consumed bytes are cut off after each step, which keeps them
    // from being parsed twice.
    for (;;) {
        qsizetype consumed = 0;
        const auto step = connection.parser.parse(connection.pending, consumed);
        connection.pending.remove(0, consumed);
        if (step == HttpRequestParser::Step::NeedMoreData)
            return;
        if (step == HttpRequestParser::Step::Failed) {
            // A request the parser rejects is neither recorded nor given a scripted answer, so the
            // script does not advance.
            connection.socket->abort();
            return;
        }
        if (step == HttpRequestParser::Step::HeadReady) {
            // A client that sent "Expect: 100-continue" may hold its body back until it gets this
            // interim response.
            if (connection.parser.expectsContinue())
                connection.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            continue;
        }
        HttpRequest request = connection.parser.takeRequest();
        _requests.append({.method = request.method,
                          .path = request.path,
                          .headers = request.headers,
                          .body = request.body,
                          .arrivedAfterMs = _clock.elapsed()});
        // The request is recorded before its answer is chosen, and the signal comes last, so a
        // slot already finds the request in requests().
        answer(connection.socket, nextAnswer(_requests.constLast()));
        emit requestReceived();
    }
}

FakeSmsGateway::Answer FakeSmsGateway::nextAnswer(const FakeSmsRequest &request) {
    // Taking an answer shortens the script: with two scripted answers, the third request falls
    // through to the responder, and to the default when that is unset or gives none. The default
    // is copied and so never runs out.
    if (!_script.isEmpty())
        return _script.takeFirst();
    if (_responder) {
        if (std::optional<Answer> computed = _responder(request))
            return std::move(*computed);
    }
    return _defaultAnswer;
}

void FakeSmsGateway::answer(QTcpSocket *socket, const Answer &answer) {
    // The answer's delay plays no part here, and the connection stays open until the client or
    // close() ends it.
    if (answer.kind == Answer::Kind::Stall)
        return;
    // A delayed send runs after the caller's temporary answer is gone and perhaps after the client
    // has left, so the closure keeps its own copy of the answer and a guarded pointer to the
    // socket.
    const QPointer<QTcpSocket> target(socket);
    const auto send = [target, answer] {
        if (!target)
            return;
        if (answer.kind == Answer::Kind::Drop) {
            target->abort();
            return;
        }
        if (answer.kind == Answer::Kind::Garbage) {
            target->write(answer.body);
            // disconnectFromHost() lets the queued bytes go out before it closes, where abort()
            // would lose them.
            if (answer.closeAfterBytes)
                target->disconnectFromHost();
            return;
        }
        if (answer.kind == Answer::Kind::Stream) {
            // Only the length is passed on, so a streamed answer ignores the status and headers of
            // the Answer.
            stream(target, answer.streamedBytes);
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
        head +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
            "\r\n";
        // Scripted headers are added to the two above and do not replace them.
        for (const auto &[name, value] : answer.headers.fields())
            head += name + ": " + value + "\r\n";
        if (answer.kind != Answer::Kind::Drip) {
            target->write(head + "\r\n" + answer.body);
            return;
        }
        target->write(head + "\r\n");
        // One byte per tick; the timer belongs to the socket, so it stops when the client goes.
        auto *drip = new QTimer(target);
        // The tick handler shares this buffer across calls and shortens it each time. With the
        // body "{}" and 100 ms, "{" goes out after about 100 ms and "}" after 200 ms; the tick
        // after that ends the timer and leaves the connection open.
        auto remaining = std::make_shared<QByteArray>(answer.body);
        QObject::connect(drip, &QTimer::timeout, target, [target, drip, remaining] {
            if (remaining->isEmpty()) {
                drip->deleteLater();
                return;
            }
            target->write(remaining->left(1));
            remaining->remove(0, 1);
        });
        drip->start(answer.dripInterval);
    };
    // The socket is the timer's context, so the delayed answer is dropped if the socket is deleted
    // first.
    if (answer.delay.count() > 0)
        QTimer::singleShot(answer.delay, socket, send);
    else
        send();
}

void FakeSmsGateway::stream(QTcpSocket *socket, std::optional<qint64> announcedBytes) {
    QByteArray head = "HTTP/1.1 200 Streamed\r\nContent-Type: application/octet-stream\r\n";
    head += announcedBytes ? "Content-Length: " + QByteArray::number(*announcedBytes) + "\r\n"
                           : QByteArray("Transfer-Encoding: chunked\r\n");
    socket->write(head + "\r\n");
    const QByteArray piece(pieceBytes, 'x');
    // A chunk is its size in hexadecimal, a line break, the data and another line break: 65536
    // bytes are announced as "10000". The closing chunk of size zero is never written, so the body
    // has no end.
    const QByteArray chunk = QByteArray::number(pieceBytes, 16) + "\r\n" + piece + "\r\n";
    // Bytes still to send: -1 stands for endless and 0 for done. It is shared because each
    // connect() below copies topUp, and the copies must count down together.
    auto left = std::make_shared<qint64>(announcedBytes.value_or(-1));
    const QPointer<QTcpSocket> target(socket);
    // Keeps a few pieces queued: more only once the client has taken some. A TLS socket encrypts what
    // it is given at once, so its queue is the encrypted one.
    const auto queued = [target] {
        const auto *tls = qobject_cast<const QSslSocket *>(target.data());
        return target->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    };
    const auto topUp = [target, left, piece, chunk, queued] {
        // Writes until at least 256 KiB are queued or nothing is left. An announced 150000 bytes
        // go out as 65536, 65536 and 18928.
        while (target && queued() < 4 * pieceBytes && *left != 0) {
            if (*left < 0) {
                target->write(chunk);
                continue;
            }
            const qint64 size = std::min(*left, pieceBytes);
            target->write(piece.left(size));
            *left -= size;
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    // Over TLS the encrypted queue drains separately from the plain one, so without this signal
    // topping up could stop while data is left.
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, topUp);
    topUp();
}
