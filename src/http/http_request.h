#pragma once

#include "http/http_headers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDebug>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

class HttpResponseWriter;

// One request as the peer sent it, copied out of the connection before anything awaits, so a handler
// keeps it however long it runs and whatever happens to the connection meanwhile.
struct HttpRequest {
    // The method token exactly as sent ("GET", "get", "FOO"): matching it is the route table's business.
    QString method;
    // The request target's path with its percent-escapes as sent, without the query.
    QString path;
    // The query as sent, without the "?"; empty when there is none.
    QString query;
    HttpHeaders headers;
    // The whole body, de-chunked; empty when there is none.
    QByteArray body;
    // The remote address of the connection; null when the connection gave none.
    QHostAddress peerAddress;

    bool operator==(const HttpRequest &) const = default;
};

// Never prints header values or the body: they may hold credentials.
QDebug operator<<(QDebug debug, const HttpRequest &request);

// What the server runs for every request. It answers through the writer (once), or holds a stream open
// on it. The server keeps a copy of the handler alive while the returned task runs, so a capturing
// lambda coroutine is safe. A task that ends without an answer, or with an exception, gets the answer
// 500 {"success": false, "error": "Internal Server Error"}, so no client waits forever.
using HttpHandler =
    std::function<QCoro::Task<>(HttpRequest request, std::shared_ptr<HttpResponseWriter> writer)>;
