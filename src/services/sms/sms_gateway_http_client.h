#pragma once

#include "utils/json_helpers.h"
#include "utils/kordal_error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// A TLS handshake that did not complete: the server's certificate was refused, or the protocols did
// not agree.
class TlsHandshakeError : public KordalError {
public:
    explicit TlsHandshakeError(QString message)
        : KordalError(std::move(message), QStringLiteral("HandshakeException")) {}
};

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// An answer with an HTTP status, its body as received (not yet decoded).
struct ActiveTrailHttpResponse {
    int statusCode = 0;
    QByteArray body;
};

// The HTTP client of one exchange with an SMS gateway (both gateways use it): its own network manager, so
// that no connection, TLS session or certificate exception is shared with any other request, and no redirect
// is followed (a 3xx is a plain answer), so the Authorization header reaches the configured host only.
// Destroying it closes its connection at once, whether the exchange ended or not.
class SmsGatewayHttpClient {
public:
    static constexpr std::chrono::milliseconds defaultTransferTimeout = std::chrono::seconds(10);

    // With a TLS configuration, its trust replaces the platform's for this client's requests. Without
    // one the platform's trust applies, and acceptAnyCertificate ignores the certificate errors of this
    // client's replies (only then: the caller decides).
    SmsGatewayHttpClient(std::optional<QSslConfiguration> tls, bool acceptAnyCertificate,
                         std::chrono::milliseconds transferTimeout);
    ~SmsGatewayHttpClient();
    SmsGatewayHttpClient(const SmsGatewayHttpClient &) = delete;
    SmsGatewayHttpClient &operator=(const SmsGatewayHttpClient &) = delete;

    // One POST. An answer with any HTTP status is a result. Throws TimeoutError when the peer is silent
    // for the transfer time-out (connecting included), TlsHandshakeError when the handshake fails or the
    // configured authorities hold no certificate, and KordalError for any other failure below HTTP
    // (refused, dropped, cut short).
    QCoro::Task<ActiveTrailHttpResponse> post(QUrl url, HttpHeaderList headers, QByteArray body);

private:
    struct DeleteLater {
        void operator()(QObject *object) const;
    };

    std::unique_ptr<QNetworkAccessManager, DeleteLater> _manager;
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

// Posts the body as UTF-8 JSON, at most three times: a status 408, 429 or 5xx, or an exception, on the
// first or second attempt waits 250 ms (then 500 ms) and tries again; the third attempt's answer is
// returned and its exception passed on. Any other status is returned at once. Ends within three
// transfer time-outs and the two pauses.
QCoro::Task<ActiveTrailHttpResponse> postWithRetry(SmsGatewayHttpClient &client, HttpHeaderList headers,
                                                   Json body, QUrl url);
