#pragma once

#include "http/http_limits.h"
#include "http/http_request.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;

// The one HTTP/1.1 server of the program, between the network and the request pipeline. It listens on
// its own QTcpServer, copies every request into an HttpRequest and runs the handler with an
// HttpResponseWriter for it. Requests on one connection are answered in order (pipelining), HTTP/1.0
// and "Connection: close" requests close the connection after their answer, "Expect: 100-continue" is
// answered "100 Continue" before the body comes, and requests past HttpLimits are refused (400, 413,
// 431, 505) before they grow. Header values are never printed or logged.
class HttpServerAdapter : public QObject {
    Q_OBJECT

public:
    explicit HttpServerAdapter(HttpHandler handler, HttpLimits limits = {}, QObject *parent = nullptr);
    ~HttpServerAdapter() override;

    // Starts listening while stopped (port 0: any free port, see port()). False when the address cannot
    // be bound; bindError(), bindErrorName() and bindErrorText() then tell why, and the server stays
    // stopped.
    [[nodiscard]] bool listen(const QHostAddress &address, quint16 port);
    // Closes the listening socket and drops every connection, open streams included (their writers become
    // done). A stopped server can listen again.
    void stop();

    bool isListening() const;
    // The port actually listened on; 0 while stopped.
    quint16 port() const;

    // The last failed listen(): its error, the error's name ("AddressInUseError") and its text.
    QAbstractSocket::SocketError bindError() const { return _bindError; }
    QString bindErrorName() const;
    QString bindErrorText() const { return _bindErrorText; }

signals:
    // Accepting a connection failed (no file descriptors left, for one); accepting resumes a second later.
    void acceptFailed(const QString &errorText);

private:
    void acceptConnections();
    void onAcceptError(QAbstractSocket::SocketError error);

    const HttpHandler _handler;
    const HttpLimits _limits;
    QTcpServer *const _server;
    QAbstractSocket::SocketError _bindError = QAbstractSocket::UnknownSocketError;
    QString _bindErrorText;
};
