#include "http_server_adapter.h"

#include "http/http_connection.h"

#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

HttpServerAdapter::HttpServerAdapter(HttpHandler handler, HttpLimits limits, QObject *parent)
    : QObject(parent)
    , _handler(std::move(handler))
    , _limits(limits)
    , _server(new QTcpServer(this)) {
    connect(_server, &QTcpServer::newConnection, this, &HttpServerAdapter::acceptConnections);
    connect(_server, &QTcpServer::acceptError, this, &HttpServerAdapter::onAcceptError);
}

HttpServerAdapter::~HttpServerAdapter() = default;

bool HttpServerAdapter::listen(const QHostAddress &address, quint16 port) {
    if (_server->listen(address, port)) {
        _bindError = QAbstractSocket::UnknownSocketError;
        _bindErrorText.clear();
        return true;
    }
    _bindError = _server->serverError();
    _bindErrorText = _server->errorString();
    return false;
}

void HttpServerAdapter::stop() {
    _server->close();
    const auto connections = findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly);
    for (HttpConnection *connection : connections)
        connection->abort();
}

bool HttpServerAdapter::isListening() const {
    return _server->isListening();
}

quint16 HttpServerAdapter::port() const {
    return _server->serverPort();
}

QString HttpServerAdapter::bindErrorName() const {
    return QString::fromLatin1(QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(_bindError));
}

void HttpServerAdapter::acceptConnections() {
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        // An answer goes out at once: with Nagle's rule it waited for the peer's delayed acknowledgement
        // of the previous one, which a keep-alive client sends with its next request.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        new HttpConnection(socket, _handler, _limits, this);
    }
}

// The listening socket stops accepting after an error; it is told to go on once the cause may be gone.
void HttpServerAdapter::onAcceptError(QAbstractSocket::SocketError) {
    emit acceptFailed(_server->errorString());
    QTimer::singleShot(std::chrono::seconds(1), _server, &QTcpServer::resumeAccepting);
}
