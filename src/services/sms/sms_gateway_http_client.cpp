/*
 * Sends one JSON message to an SMS gateway, with a bounded number of attempts. buildClient settles
 * which certificates are trusted, the client's post makes a single exchange, and postWithRetry
 * decides from its answer or exception whether to finish or try again. All attempts and pauses
 * draw on one common deadline.
 */
#include "sms_gateway_http_client.h"

#include "services/logs/log_service.h"
#include "utils/precise_pause.h"

#include <QDeadlineTimer>
#include <QSslCertificate>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int maxAttempts = 3;
constexpr std::chrono::milliseconds pauseStep = std::chrono::milliseconds(250);

bool isTransientStatus(int status) {
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline) {
    return std::chrono::milliseconds(deadline.remainingTime());
}

} // namespace

SmsGatewayHttpClient::SmsGatewayHttpClient(std::optional<QSslConfiguration> tls, bool acceptAnyCertificate,
                                           std::chrono::milliseconds transferTimeout)
    : _tls(std::move(tls))
    , _acceptAnyCertificate(acceptAnyCertificate)
    , _transferTimeout(transferTimeout) {}

QCoro::Task<ActiveTrailHttpResponse>
SmsGatewayHttpClient::post(QUrl url, HttpHeaderList headers, QByteArray body,
                           std::optional<std::chrono::milliseconds> limit) {
    // Bytes without a certificate trust nothing; say so instead of trying a handshake bound to fail.
    if (_tls && _tls->caCertificates().isEmpty())
        throw TlsHandshakeError(u"The configured CA certificates hold no certificate"_s);
    // The limit can only shorten the exchange: with a time-out of 10 s, a limit of 4 s gives 4 s
    // and one of 25 s gives 10 s.
    const OutgoingRequest request{.url = url,
                                  .headers = headers,
                                  .body = body,
                                  .maxAnswerBytes = maxAnswerBytes,
                                  .deadline = std::min(limit.value_or(_transferTimeout), _transferTimeout),
                                  .tls = _tls,
                                  .acceptAnyCertificate = _acceptAnyCertificate};
    ActiveTrailHttpResponse response = co_await sendRequest(request);
    co_return response;
}

std::unique_ptr<SmsGatewayHttpClient> buildClient(bool allowInsecure,
                                                  const std::optional<QByteArray> &caBytes,
                                                  std::chrono::milliseconds transferTimeout) {
    // Empty bytes count as not given and leave the platform's trust in place.
    if (caBytes && !caBytes->isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(*caBytes, QSsl::Pem));
        // Given authorities win over allowInsecure, which is dropped here by passing false.
        return std::make_unique<SmsGatewayHttpClient>(std::move(tls), false, transferTimeout);
    }
    return std::make_unique<SmsGatewayHttpClient>(std::nullopt, allowInsecure, transferTimeout);
}

QCoro::Task<ActiveTrailHttpResponse> postWithRetry(SmsGatewayHttpClient &client, HttpHeaderList headers,
                                                   Json body, QUrl url) {
    // Serialised once, so every attempt sends the same bytes.
    const QByteArray bytes = dumpJson(body);
    // Three attempts have two pauses, 250 + 500 = 750 ms; with a time-out of 10 s the whole run
    // may take 30.75 s.
    const std::chrono::milliseconds pauses = pauseStep * (maxAttempts * (maxAttempts - 1) / 2);
    const QDeadlineTimer whole(client.transferTimeout() * maxAttempts + pauses, Qt::PreciseTimer);
    for (int attempt = 1;; ++attempt) {
        const bool last = attempt == maxAttempts;
        std::chrono::milliseconds pause = attempt * pauseStep;
        try {
            ActiveTrailHttpResponse response = co_await client.post(url, headers, bytes, remainingOf(whole));
            if (last || !isTransientStatus(response.statusCode))
                co_return response;
            // The gateway's own wait, when it asks for one that still leaves time for the next attempt.
            if (const auto asked = response.retryAfter()) {
                // If the gateway asks for 20 s and 15 s are left, no further attempt could start,
                // so its answer is returned at once.
                if (*asked >= remainingOf(whole))
                    co_return response;
                pause = *asked;
            }
        } catch (const OutcomeUnknownError &) {
            // This handler must stay ahead of the general one, which would let the loop send the
            // message again.
            throw;
        } catch (const std::exception &) {
            if (last)
                throw;
        }
        // The wait stands after the handlers because co_await is not allowed inside a catch block.
        // It is cut to the time left, so a pause cannot overrun the common deadline.
        co_await pauseFor(std::min(pause, remainingOf(whole)));
    }
}

void logUnknownSmsOutcome(LogService &log, const QString &provider, const QString &orderReference,
                          const QString &reason) {
    const Json details = {{"orderId", toJson(orderReference)},
                          {"provider", toJson(provider)},
                          {"outcome", "unknown"},
                          {"reason", toJson(reason)}};
    log.addLog(u"warning"_s, u"SMS for order "_s + orderReference + u": outcome unknown, counted as sent"_s,
               dumpJsonText(details), u"sms"_s);
}
