#pragma once

#include "http/http_limits.h"
#include "http/http_request.h"
#include "http/http_request_parser.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <deque>
#include <memory>

class HttpResponseWriter;
class QTcpSocket;

// One accepted connection: reads its requests one after the other, runs the handler for each as soon
// as it is whole, and lets the answers out in the order the requests came, however long each handler
// takes. It ends itself (deleteLater) when the socket disconnects. A peer that shuts its sending side
// down after its requests (RFC 9112 allows it) still gets their answers, then the connection closes.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    // Takes the socket over as its child.
    HttpConnection(QTcpSocket *socket, HttpHandler handler, const HttpLimits &limits, QObject *parent);
    ~HttpConnection() override;

    // Drops the connection at once; every open answer on it becomes done.
    void abort();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchForEndOfInput();
    bool isBetweenRequests() const;
    bool peerHasFinishedSending() const;
    void closeIfFinished();
    void readIncoming();
    [[nodiscard]] bool mayReadOn() const;
    void handleStep(HttpRequestParser::Step step);
    std::shared_ptr<HttpResponseWriter> queueResponse();
    void scheduleAdvance();
    void advance();
    void abandonAll();
    void onDisconnected();
    static QCoro::Task<> runHandler(HttpHandler handler, HttpRequest request,
                                    std::shared_ptr<HttpResponseWriter> writer);

    QTcpSocket *const _socket;
    const HttpHandler _handler;
    const HttpLimits _limits;
    const QHostAddress _peerAddress;
    HttpRequestParser _parser;
    // Every answer not yet fully out, in request order; the first one writes to the socket.
    std::deque<std::shared_ptr<HttpResponseWriter>> _responses;
    // The answer of the request whose head was read and whose body is still coming.
    std::shared_ptr<HttpResponseWriter> _reading;
    QByteArray _unparsed;
    qsizetype _parsedUpTo = 0;
    bool _acceptsRequests = true;
    bool _advanceScheduled = false;
    // The peer shut its sending side down after its requests; they are answered, then it closes.
    bool _peerFinishedSending = false;
};
