#include "sms_gateway_http_client.h"

#include "utils/network_reply.h"
#include "utils/precise_pause.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int maxAttempts = 3;
constexpr std::chrono::milliseconds pauseStep = std::chrono::milliseconds(250);

// The reply may finish inside its own signal (the transfer time-out aborts it there), so it is not
// deleted on the spot; one still running is aborted first.
struct AbortAndDeleteLater {
    void operator()(QNetworkReply *reply) const {
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

bool isTransientStatus(int status) {
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

} // namespace

void SmsGatewayHttpClient::DeleteLater::operator()(QObject *object) const {
    object->deleteLater();
}

SmsGatewayHttpClient::SmsGatewayHttpClient(std::optional<QSslConfiguration> tls, bool acceptAnyCertificate,
                                           std::chrono::milliseconds transferTimeout)
    : _manager(new QNetworkAccessManager)
    , _tls(std::move(tls))
    , _acceptAnyCertificate(acceptAnyCertificate)
    , _transferTimeout(transferTimeout) {}

SmsGatewayHttpClient::~SmsGatewayHttpClient() {
    // Closes a kept-alive connection now rather than when the manager is finally deleted.
    _manager->clearConnectionCache();
}

QCoro::Task<ActiveTrailHttpResponse> SmsGatewayHttpClient::post(QUrl url, HttpHeaderList headers,
                                                                QByteArray body) {
    // Bytes without a certificate trust nothing; say so instead of trying a handshake bound to fail.
    if (_tls && _tls->caCertificates().isEmpty())
        throw TlsHandshakeError(u"The configured CA certificates hold no certificate"_s);
    QNetworkRequest request(url);
    for (const auto &[name, value] : std::as_const(headers))
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(_transferTimeout.count()));
    if (_tls)
        request.setSslConfiguration(*_tls);
    const std::unique_ptr<QNetworkReply, AbortAndDeleteLater> reply(_manager->post(request, body));
    if (_acceptAnyCertificate) {
        QNetworkReply *const raw = reply.get();
        QObject::connect(raw, &QNetworkReply::sslErrors, raw, [raw] { raw->ignoreSslErrors(); });
    }
    co_await reply.get();
    const auto error = reply->error();
    // The transfer time-out is the one thing that cancels a reply while it is awaited.
    if (error == QNetworkReply::OperationCanceledError)
        throw TimeoutError(u"No answer within %1 ms"_s.arg(_transferTimeout.count()));
    if (error == QNetworkReply::SslHandshakeFailedError)
        throw TlsHandshakeError(reply->errorString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(error) || !status.isValid())
        throw KordalError(reply->errorString());
    co_return ActiveTrailHttpResponse{.statusCode = status.toInt(), .body = reply->readAll()};
}

std::unique_ptr<SmsGatewayHttpClient> buildClient(bool allowInsecure,
                                                  const std::optional<QByteArray> &caBytes,
                                                  std::chrono::milliseconds transferTimeout) {
    if (caBytes && !caBytes->isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(*caBytes, QSsl::Pem));
        return std::make_unique<SmsGatewayHttpClient>(std::move(tls), false, transferTimeout);
    }
    return std::make_unique<SmsGatewayHttpClient>(std::nullopt, allowInsecure, transferTimeout);
}

QCoro::Task<ActiveTrailHttpResponse> postWithRetry(SmsGatewayHttpClient &client, HttpHeaderList headers,
                                                   Json body, QUrl url) {
    const QByteArray bytes = dumpJson(body);
    for (int attempt = 1;; ++attempt) {
        const bool last = attempt == maxAttempts;
        try {
            ActiveTrailHttpResponse response = co_await client.post(url, headers, bytes);
            if (last || !isTransientStatus(response.statusCode))
                co_return response;
        } catch (const std::exception &) {
            if (last)
                throw;
        }
        co_await pauseFor(attempt * pauseStep);
    }
}
