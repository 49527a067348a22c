#pragma once

#include "http/outgoing_request.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class LogService;

// An answer with an HTTP status, its body as received (not yet decoded).
using ActiveTrailHttpResponse = OutgoingAnswer;

// The HTTP client of one exchange with an SMS gateway (both gateways use it): each request has a
// connection of its own, so that no connection, TLS session or certificate exception is shared with any
// other request, and no redirect is followed (a 3xx is a plain answer), so the Authorization header
// reaches the configured host only.
class SmsGatewayHttpClient {
public:
    static constexpr std::chrono::milliseconds defaultTransferTimeout = std::chrono::seconds(10);
    // An answer's body may hold this much; a gateway's answers are small.
    static constexpr qint64 maxAnswerBytes = 64 * 1024;

    // With a TLS configuration, its trust replaces the platform's for this client's requests. Without
    // one the platform's trust applies, and acceptAnyCertificate ignores the certificate errors of this
    // client's replies (only then: the caller decides).
    SmsGatewayHttpClient(std::optional<QSslConfiguration> tls, bool acceptAnyCertificate,
                         std::chrono::milliseconds transferTimeout);

    std::chrono::milliseconds transferTimeout() const { return _transferTimeout; }

    // One POST, sent at most once, whose whole exchange (connecting included) ends within the transfer
    // time-out or the shorter limit given. An answer with any HTTP status is a result. Throws
    // OutcomeUnknownError when the body went out whole and no complete answer of at most 64 KiB came;
    // otherwise TimeoutError, TlsHandshakeError (also when the configured authorities hold no
    // certificate) or KordalError, as sendRequest does.
    QCoro::Task<ActiveTrailHttpResponse> post(QUrl url, HttpHeaderList headers, QByteArray body,
                                              std::optional<std::chrono::milliseconds> limit = std::nullopt);

private:
    std::optional<QSslConfiguration> _tls;
    bool _acceptAnyCertificate = false;
    std::chrono::milliseconds _transferTimeout;
};

// The client for one send. CA bytes that are given and not empty become the only trusted authorities
// (PEM bytes that hold no certificate trust nothing, so the send fails closed); otherwise the platform's
// trust applies and allowInsecure makes the client accept any server certificate.
std::unique_ptr<SmsGatewayHttpClient>
buildClient(bool allowInsecure, const std::optional<QByteArray> &caBytes,
            std::chrono::milliseconds transferTimeout = SmsGatewayHttpClient::defaultTransferTimeout);

// Posts the body as UTF-8 JSON, at most three times, within three transfer time-outs and the two
// pauses altogether. A status 408, 429 or 5xx on the first or second attempt is tried again after the
// wait its Retry-After asks for (when that wait fits the time left; otherwise the answer is returned),
// else after 250 ms (then 500 ms); so is an exception that left the request unsent (no byte, or only
// part of the body, went out). The third attempt's answer is returned and its exception passed on;
// any other status is returned at once, and an OutcomeUnknownError passed on at once: a request that
// may have reached the gateway is never sent again.
QCoro::Task<ActiveTrailHttpResponse> postWithRetry(SmsGatewayHttpClient &client, HttpHeaderList headers,
                                                   Json body, QUrl url);

// Both gateways' record of a message whose request reached the gateway without a readable answer: it
// counts as sent (so that no later check sends it again), and this "warning" entry of source "sms"
// says so: "SMS for order <reference>: outcome unknown, counted as sent", details {"orderId",
// "provider", "outcome": "unknown", "reason"}. The caller masks the reason.
void logUnknownSmsOutcome(LogService &log, const QString &provider, const QString &orderReference,
                          const QString &reason);
