#pragma once

#include "models/ruk_order.h"
#include "services/logs/api_log_service.h"
#include "services/logs/log_service.h"
#include "services/sms/phone.h"
#include "services/sms/sms_gateway_http_client.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QDebug;

// The first SMS gateway's settings, as the sender reads them from the settings or the SMS tab from its
// form. The authorization value is a secret: the debug form leaves it out.
struct ActiveTrailSmsConfig {
    bool enabled = false;
    QString baseUrl{};
    QString authHeader{};
    std::optional<QString> fromName{};
    std::optional<int> smsSendingProfileId{};
    QString campaignPrefix{};
    std::optional<QString> unsubscribeText{};
    bool canUnsubscribe = false;
    bool allowInsecureSsl = false;
    std::optional<QByteArray> caCertBytes{};

    // None when the configuration is off or can be sent with; otherwise the first fault, in English.
    // The base URL is not checked here.
    std::optional<QString> validate() const;

    bool operator==(const ActiveTrailSmsConfig &) const = default;
};

QDebug operator<<(QDebug debug, const ActiveTrailSmsConfig &config);

// The final message: whether it goes out when an order is ready, and its text with placeholders.
struct SmsTemplateConfig {
    bool sendWhenReady = true;
    QString templateText{};

    bool operator==(const SmsTemplateConfig &) const = default;
};

// The outcome of one send. C++ exceptions carry no stack trace, so none is kept. A request that reached
// the gateway whole without a readable answer counts as sent, its outcome unknown (error says why).
struct _SendResult {
    bool success = false;
    bool outcomeUnknown = false;
    std::optional<QString> error{};
    std::optional<int> statusCode{};
    std::optional<QString> responseBody{};

    static _SendResult ok(int statusCode, QString responseBody);
    static _SendResult fail(QString error, std::optional<int> statusCode = std::nullopt,
                            std::optional<QString> responseBody = std::nullopt);
    static _SendResult unknown(QString error);
};

// The client of the first SMS gateway's operational-message API: one text to one Israeli mobile number
// per HTTPS POST, transient failures retried, every exchange of an order message in the API log and
// every failed order message in the "sms" log. The customer's number is masked in every text it logs;
// the authorization value is never logged. Each send has its own HTTP client (see buildClient).
//
// Every send ends within about 31 s (three attempts of at most 10 s each, and the pauses between them),
// and a request that may have reached the gateway is never sent again: when it went out whole and no
// readable answer came (a time-out, a closed connection, a garbled or oversized answer, a 2xx that is
// not UTF-8), the message counts as sent with a "warning" entry in the "sms" log. An unparsable base URL and
// a TLS handshake failure while allowInsecureSsl is on are thrown to the caller; every other failure is a
// result.
class ActiveTrailSmsService {
public:
    static inline const QString endpointPath = QStringLiteral("/api/smscampaign/OperationalMessage");

    // Replaces, in this order, {{order_id}}, {{branch_name}}, {{pickup_time}} (the completion time as
    // HH:mm in its own zone), {{customer_name}} and {{ruk_number}}; a missing value gives "". Every
    // other text, unknown placeholders included, stays.
    static QString renderTemplate(const QString &templateText, const RukOrder &order);

    // The final "ready" message of an order; true when the gateway took it or may have taken it.
    static QCoro::Task<bool> sendOrderReadySms(ActiveTrailSmsConfig config, ApiLogService apiLog,
                                               RukOrder order, LogService log, SmsTemplateConfig smsTemplate);
    // Any other customer message; true when the gateway took it or may have taken it.
    static QCoro::Task<bool> sendCustomSms(QString campaignName, ActiveTrailSmsConfig config,
                                           ApiLogService apiLog, QString message, QString orderReference,
                                           QString phone, LogService log);
    // The settings screen's test message: {"success", then "message" or "error", then "statusCode" and
    // "responseBody" when known}. Writes no log entry.
    static QCoro::Task<Json> sendTestSms(ActiveTrailSmsConfig config, QString phone, QString message);

    // Test seam: the time after which one attempt gives up, however its bytes come (10 s in production).
    static void setTransferTimeout(std::chrono::milliseconds timeout);

    static QString _maskPhone(const QString &phone);
    // Strict UTF-8; throws FormatError otherwise.
    static QString _readBody(const QByteArray &body);
    // The answer's body as _readBody reads it; for a 2xx that does not decode, OutcomeUnknownError.
    static QString _readAnswer(const ActiveTrailHttpResponse &response);

private:
    friend struct ActiveTrailSmsServiceTestAccess;

    static QCoro::Task<_SendResult> _sendGeneric(ActiveTrailSmsConfig config, QString message,
                                                 QString campaignName, ApiLogService *apiLog, QString phone);
    static Json _buildRequestBody(const ActiveTrailSmsConfig &config, const QString &message,
                                  const QString &campaignName, const QString &normalizedPhone);
    static HttpHeaderList _buildHeaders(const ActiveTrailSmsConfig &config);
    // Throws FormatError when the result does not parse as a URL.
    static QUrl _buildUri(const QString &baseUrl);

    struct Exchange;
    struct SmsFailure;

    static QCoro::Task<_SendResult> _postAndLog(Exchange exchange);
    static QCoro::Task<_SendResult> _postOnce(const Exchange &exchange);
    static void _logHttp(const Exchange &exchange, bool success, int statusCode, const QString &text);
    static void _logSmsFailure(LogService &log, const QString &orderReference, const Json &extraDetails,
                               const SmsFailure &failure);
};
