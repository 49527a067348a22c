#pragma once

#include "models/ruk_order.h"
#include "services/logs/api_log_service.h"
#include "services/logs/log_service.h"
#include "services/sms/activetrail_sms_service.h"
#include "services/sms/phone.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QDebug;

// What kind of message the second gateway is told it carries; sent by its name in lower case.
enum class MessageCategory { order, notification, marketing };

QString messageCategoryName(MessageCategory category);

// The second SMS gateway's settings, as the sender reads them from the settings or the SMS tab from
// its form. The branch ids may hold the placeholders {{branch_name}}, {{malvo_id}} and {{order_id}}.
struct MessengerSmsConfig {
    bool enabled = false;
    // With its scheme and without a trailing slash: the port and path are joined to it as text.
    QString baseUrl{};
    int port = 443;
    std::optional<QString> sender{};
    QString branchId{};
    std::optional<QString> branchGroupId{};
    QString parentBranchId{};
    MessageCategory category = MessageCategory::order;
    bool shouldNotSaveRecord = false;

    // None when the configuration is off or can be sent with; otherwise the first fault, in English.
    std::optional<QString> validate() const;
    // Base URL + ":" + port + "/sms", joined as text (a trailing slash of the base stays in).
    QString fullUrl() const;

    bool operator==(const MessengerSmsConfig &) const = default;
};

QDebug operator<<(QDebug debug, const MessengerSmsConfig &config);

// The client of the second SMS gateway: one text to one Israeli mobile number as a JSON POST to
// fullUrl, with the branch and customer identifiers. One attempt, the platform's trust, no redirect
// followed, and a send counts only when the answer is a 2xx whose body is a JSON object with "ack"
// true. Order messages write their exchange to the API log and every failure to the "sms" log; the
// customer's number is masked in every text it logs or prints.
//
// No exception leaves sendOrderReadySms or sendCustomSms, and none leaves sendTestSms. A refused
// connection, an unsent request, a refusal (any other status, "ack" not true) and a URL that does not
// parse are failures with their entries. A request that went out whole and got no readable answer
// within the transfer time-out (30 s for the whole exchange): silence, a closed connection, a garbled
// or oversized answer, a 2xx whose body is not UTF-8 or no JSON object, counts as sent with a
// "warning" entry, so that no later check sends the message again.
class MessengerSmsService {
public:
    using EpochClock = std::function<qint64()>;

    static constexpr std::chrono::milliseconds defaultTransferTimeout = std::chrono::seconds(30);

    // The final "ready" message from the template; true when the gateway acknowledged it. Without a
    // customer id, "customer_id" is the order's phone as stored (or its invoice id).
    static QCoro::Task<bool> sendOrderReadySms(MessengerSmsConfig config, std::optional<QString> customerId,
                                               ApiLogService apiLog, RukOrder order, LogService log,
                                               SmsTemplateConfig smsTemplate);
    // Any other customer message; true when the gateway acknowledged it. The customer id may hold
    // {{order_id}}, {{phone}} and {{customer_name}}.
    static QCoro::Task<bool> sendCustomSms(std::optional<QString> branchName, MessengerSmsConfig config,
                                           std::optional<QString> customerId,
                                           std::optional<QString> customerName, ApiLogService apiLog,
                                           QString message, QString orderReference, QString phone,
                                           LogService log);
    // The settings screen's test message: {"success", then "message" and "response", or "error"}.
    // Writes no log entry.
    static QCoro::Task<Json> sendTestSms(MessengerSmsConfig config, std::optional<QString> customerId,
                                         QString phone, QString message);

    // Digits only; a leading "0" becomes "972"; a number that starts with "972", or has fewer than 9
    // digits, stays; any other gets "972" in front.
    static QString normalizePhoneNumber(const QString &phone);
    // Not empty, and at least 12 digits once normalised.
    static bool isValidPhoneNumber(const QString &phone);
    // The template with {{branch_name}}, {{malvo_id}} and {{order_id}} filled from the order.
    static QString getBranchId(const RukOrder &order, const QString &templateText);
    // The order's phone number as stored, else its invoice id.
    static QString getCustomerId(const RukOrder &order);

    // Test seams: the transfer time-out of one exchange, and the clock of the body's "timestamp"
    // (milliseconds since the epoch); an empty clock puts the system clock back.
    static void setTransferTimeout(std::chrono::milliseconds timeout);
    static void setEpochClock(EpochClock clock);

    struct Identifiers {
        QString branchId;
        QString customerId;
        QString parentBranchId;
    };

    // What one failure entry carries besides the order reference; each optional part only when known.
    struct SmsFailure {
        QString reason{};
        std::optional<int> statusCode = std::nullopt;
        std::optional<QString> responseBody = std::nullopt;
        std::optional<QString> error = std::nullopt;
        Json details = Json::object();
        PhoneMask mask{};
    };

private:
    friend struct MessengerSmsServiceTestAccess;

    // "***" below 5 characters, else the first 3 (short) or 5 (long), "***" and the last 2.
    static QString _shortMask(const QString &normalizedPhone);
    static QString _longMask(const QString &normalizedPhone);
    static Json _buildRequestBody(const MessengerSmsConfig &config, const QString &message,
                                  const QString &normalizedPhone, const Identifiers &ids);
    // A 2xx whose body decodes to a JSON object with "ack" the boolean true.
    static bool _isAcknowledged(int statusCode, const QString &body);
    // A 2xx whose body is no JSON object (garbled, cut off): the gateway may have taken the message.
    static bool _isUnreadableAcceptance(int statusCode, const QString &body);
    // An "error" entry of source "sms": "נכשל SMS - הזמנה <reference>: <reason>", details {"orderId",
    // "provider": "messenger", "failureReason", then "httpStatus", "responseBody", "error" when given,
    // then the extra details}, every text masked. No trace exists to add.
    static void _logSmsFailure(LogService &log, const QString &orderReference, const SmsFailure &failure);

    struct Reply;
    struct Exchange;

    static QUrl _parseUrl(const QString &text);
    static QCoro::Task<Reply> _post(const QUrl &url, const Json &body);
    static QCoro::Task<bool> _sendOrderMessage(Exchange exchange, ApiLogService &apiLog, LogService &log);
    static void _logExchange(const Exchange &exchange, ApiLogService &apiLog, const Reply &reply,
                             bool success);
    // A message that may have reached the gateway without a readable answer: true, with a "warning"
    // entry (and for the final message a console line and a failed API-log entry) giving the reason.
    static bool _countAsSent(const Exchange &exchange, ApiLogService &apiLog, LogService &log,
                             const QString &reason);
    // The entries and the answer once the gateway has answered.
    static bool _finishOrderMessage(const Exchange &exchange, ApiLogService &apiLog, LogService &log,
                                    const Reply &reply);
};
