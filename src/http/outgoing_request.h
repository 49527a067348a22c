#pragma once

#include "utils/kordal_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// A TLS handshake that did not complete: the server's certificate was refused, or the protocols did
// not agree. Nothing of the request has left.
class TlsHandshakeError : public KordalError {
public:
    explicit TlsHandshakeError(QString message)
        : KordalError(std::move(message), QStringLiteral("HandshakeException")) {}
};

// A request whose body went out whole and no readable answer came (time-out, closed connection, an
// answer cut off, garbled or too large): the peer may have acted on it, so it must not be sent again.
// Its text is its cause's ("TimeoutException: …", "Exception: …").
class OutcomeUnknownError : public KordalError {
public:
    explicit OutcomeUnknownError(const KordalError &cause)
        : KordalError(cause.message(), cause.kind()) {}
};

// One exchange: a GET, or a POST when a body is given.
struct OutgoingRequest {
    QUrl url{};
    HttpHeaderList headers{};
    std::optional<QByteArray> body = std::nullopt;
    // The answer's body may hold at most this many bytes (checked against Content-Length before reading
    // and while reading).
    qint64 maxAnswerBytes = 64 * 1024;
    // The whole exchange, from the request to the last byte; no byte that arrives extends it.
    std::chrono::milliseconds deadline = std::chrono::seconds(30);
    // Set: the exchange also ends after this long without any data (a long download's only limit
    // besides its deadline).
    std::optional<std::chrono::milliseconds> idleTimeout = std::nullopt;
    // Off: a 3xx is a plain answer. On: a GET follows up to 20 redirects, never from HTTPS to HTTP (a
    // request with a body takes its 3xx as the answer).
    bool followRedirects = false;
    // Set: these authorities replace the platform's for this request.
    std::optional<QSslConfiguration> tls = std::nullopt;
    // Ignores certificate errors of this request (only when the user chose it).
    bool acceptAnyCertificate = false;
    // Set: each piece of the body goes here instead of into the answer; false stops the exchange.
    std::function<bool(QByteArrayView)> bodySink{};
};

// An answer with an HTTP status.
struct OutgoingAnswer {
    int statusCode = 0;
    QByteArray body{};
    QList<QPair<QByteArray, QByteArray>> headers{};
    // The address that answered (after the redirects that were followed).
    QUrl finalUrl{};

    QByteArray header(QByteArrayView name) const;
    // The wait a "Retry-After" header asks for (seconds or an HTTP date, taken relative to now); none
    // when absent or unreadable. A date in the past asks for no wait.
    std::optional<std::chrono::milliseconds>
    retryAfter(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
};

// Sends the request on a connection of its own (closed with the exchange: nothing is shared with any
// other request) and gathers the answer, a piece at a time as it arrives (the event loop turns between
// pieces). HTTP/1.1 only; the request is written once and never again, whatever becomes of the
// connection.
//
// An answer with any HTTP status is a result. Throws OutcomeUnknownError when a POST's body had gone
// out whole and no complete answer within its limits came; otherwise (nothing or only part of it went
// out, or a GET) TimeoutError when the deadline or the idle time-out passed, TlsHandshakeError when the
// handshake failed, and KordalError for an answer over its limit, a sink that refused a piece, or any
// failure below HTTP (refused, dropped, cut short, garbled, a header field holding a line break).
QCoro::Task<OutgoingAnswer> sendRequest(OutgoingRequest request);
