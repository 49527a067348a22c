/*
 * Sends text messages through an SMS gateway as one JSON POST each and decides from the answer
 * whether a message counts as sent. The two order senders check the configuration and the number,
 * pack an Exchange and hand it to _sendOrderMessage, which parses the URL, posts and passes the
 * reply to _finishOrderMessage. A message whose outcome stays unknown ends in _countAsSent and is
 * reported as sent. The settings screen's test shares the body building and _post, but returns a
 * Json result and writes to the console only. The sends share two process-wide values, the
 * transfer timeout and the clock, and both can be replaced.
 */
#include "messenger_sms_service.h"

#include "services/sms/sms_gateway_http_client.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QDateTime>
#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString messengerWriter = u"MessengerSmsService: "_s;
const QString unavailableTrace = u"Stack trace: (unavailable)"_s;
constexpr qsizetype messengerReasonLength = 200;
// "972" and nine more digits: 0501234567 becomes 972501234567, which is exactly 12 long.
constexpr qsizetype minimumValidDigits = 12;
// Nine digits without the leading zero reach the 12 of minimumValidDigits once "972" is added.
// Shorter input gets no prefix and so stays too short to pass.
constexpr qsizetype shortestPrefixedNumber = 9;
constexpr int maxPort = 65535;

// Returns a reference so that setTransferTimeout can overwrite the value. _post reads it when it
// builds its client, so a change reaches later sends and not one already on its way. A static
// inside the function is set on first use, whatever the order in which other globals are
// initialized.
std::chrono::milliseconds &messengerTransferTimeout() {
    static std::chrono::milliseconds timeout = MessengerSmsService::defaultTransferTimeout;
    return timeout;
}

// Starts out empty, which epochMilliseconds takes to mean the system clock. Setting an empty clock
// again therefore restores real time.
MessengerSmsService::EpochClock &epochClock() {
    static MessengerSmsService::EpochClock clock;
    return clock;
}

qint64 epochMilliseconds() {
    const MessengerSmsService::EpochClock &clock = epochClock();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

// Keeps the first digits and the last two: 972501234567 gives "972***67" with kept 3 and
// "97250***67" with kept 5. Text under five characters is hidden whole, because its two ends would
// show nearly all of it.
QString maskWith(const QString &normalizedPhone, qsizetype kept) {
    if (normalizedPhone.size() < 5)
        return u"***"_s;
    return normalizedPhone.left(kept) + u"***"_s + normalizedPhone.right(2);
}

// Treats an empty text like a missing one, so a blank optional setting falls back in the same way
// as one that was never set.
bool isGiven(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

// The answer's "ack" as it came, null when the body is no JSON object holding one.
Json ackOf(const QString &body) {
    try {
        const Json decoded = parseJson(body);
        // The object test comes first, so an array or a bare value also ends as null. The value is
        // returned with its own type, and the caller decides what counts as an acknowledgement.
        if (decoded.is_object() && decoded.contains("ack"))
            return decoded["ack"];
    } catch (const std::exception &) {
        // Not JSON: there is no acknowledgement to report.
    }
    return Json();
}

// "HTTP <status>", then ": " and the body cut to 200 characters when there is a body.
QString finalFailureReason(int statusCode, const QString &body) {
    // A 250-character body gives "HTTP 500: ", its first 200 characters and "..."; an empty body
    // gives just "HTTP 500". The text is not masked here, because _logSmsFailure masks the whole
    // entry.
    QString reason = u"HTTP "_s + QString::number(statusCode);
    if (!body.isEmpty())
        reason += u": "_s +
                  (body.size() > messengerReasonLength ? body.left(messengerReasonLength) + u"..."_s : body);
    return reason;
}

// The test message's branch ids: the known placeholders filled with sample values, and any text that
// still holds one replaced whole, so the gateway sees no placeholder.
QString testBranchId(QString text) {
    if (!text.contains(u"{{"_s))
        return text;
    // "{{branch_name}}-1" becomes "TestBranch-1", while "{{city}}-1" still holds braces after the
    // three replacements and becomes "test_branch" as a whole.
    text.replace(u"{{branch_name}}"_s, u"TestBranch"_s);
    text.replace(u"{{malvo_id}}"_s, u"test"_s);
    text.replace(u"{{order_id}}"_s, u"TEST123"_s);
    return text.contains(u"{{"_s) ? u"test_branch"_s : text;
}

// The shape of a failed test result: "success" false and the reason under "error", with no
// separate status code.
Json failedTest(const QString &error) {
    return {{"success", false}, {"error", toJson(error)}};
}

} // namespace

// The names go out in the request's "category" field, so changing one changes what the gateway
// receives. The return after the switch covers a value outside the enumerators and falls back to
// "order".
QString messageCategoryName(MessageCategory category) {
    switch (category) {
    case MessageCategory::order:
        return u"order"_s;
    case MessageCategory::notification:
        return u"notification"_s;
    case MessageCategory::marketing:
        return u"marketing"_s;
    }
    return u"order"_s;
}

// A disabled configuration passes, so callers must test enabled themselves before they rely on
// this result. The checks stop at the first fault. The base URL is only tested for being empty;
// whether it parses is found out later by _parseUrl.
std::optional<QString> MessengerSmsConfig::validate() const {
    if (!enabled)
        return std::nullopt;
    if (baseUrl.isEmpty())
        return u"Base URL is required"_s;
    if (branchId.isEmpty())
        return u"Branch ID is required"_s;
    if (parentBranchId.isEmpty())
        return u"Parent branch ID is required"_s;
    if (port < 1 || port > maxPort)
        return u"Port must be between 1 and 65535"_s;
    return std::nullopt;
}

// Plain joining with no normalization: port 8443 gives a text that ends in ":8443/sms". The base
// URL therefore has to bring the scheme and host, without a port, a path or a closing slash.
QString MessengerSmsConfig::fullUrl() const {
    return baseUrl + u':' + QString::number(port) + u"/sms"_s;
}

QDebug operator<<(QDebug debug, const MessengerSmsConfig &config) {
    // Restores the stream's spacing when the function returns, so that nospace() does not leak
    // into whatever the caller prints next.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "MessengerSmsConfig(enabled=" << config.enabled << ", baseUrl=" << config.baseUrl
                    << ", port=" << config.port << ", sender=" << config.sender.value_or(u"<none>"_s)
                    << ", branchId=" << config.branchId
                    << ", branchGroupId=" << config.branchGroupId.value_or(u"<none>"_s)
                    << ", parentBranchId=" << config.parentBranchId
                    << ", category=" << messageCategoryName(config.category)
                    << ", shouldNotSaveRecord=" << config.shouldNotSaveRecord << ')';
    return debug;
}

// One answer, its body decoded.
struct MessengerSmsService::Reply {
    int statusCode = 0;
    QString body;
};

// One order message on its way: the final message (console lines, an entry before the exchange and
// one after a success, the body in the reason) or a custom one.
struct MessengerSmsService::Exchange {
    bool finalMessage = false;
    QString orderReference{};
    // The URL as text, kept beside the parsed one so that a parse failure can still be reported
    // with it. The url field stays empty until _sendOrderMessage has parsed this text.
    QString fullUrl{};
    QUrl url{};
    Json body{};
    // The short mask, for every text but the final message's logged body.
    PhoneMask mask{};
    // Used only for the request body in the API log. The final message puts the five-digit mask
    // here, and a custom message uses its short mask again.
    PhoneMask bodyMask{};
    QString normalizedPhone{};
    // Filled for the final message only, whose success entry logs it in place of the full request
    // body.
    Json summary{};
};

// Brings a number to the 972 form: 0501234567 and 501234567 both become 972501234567, and one that
// already starts with 972 is left alone. Eight digits such as 12345678 come back unchanged, which
// isValidPhoneNumber then refuses.
QString MessengerSmsService::normalizePhoneNumber(const QString &phone) {
    const QString digits = asciiDigits(phone);
    if (digits.startsWith(u'0'))
        return u"972"_s + digits.mid(1);
    if (digits.startsWith(u"972"_s) || digits.size() < shortestPrefixedNumber)
        return digits;
    return u"972"_s + digits;
}

// Judges the normalized length, not the typed one, so 0501234567 passes with ten digits typed. An
// empty phone is refused at once.
bool MessengerSmsService::isValidPhoneNumber(const QString &phone) {
    return !phone.isEmpty() && normalizePhoneNumber(phone).size() >= minimumValidDigits;
}

// Fills the placeholders of a configured branch id from the order, one after the other; a missing
// branch name leaves an empty text in its place. Used for both the branch and the parent branch of
// the final message.
QString MessengerSmsService::getBranchId(const RukOrder &order, const QString &templateText) {
    QString text = templateText;
    text.replace(u"{{branch_name}}"_s, order.branchName.value_or(QString()));
    text.replace(u"{{malvo_id}}"_s, order.malvoId);
    text.replace(u"{{order_id}}"_s, order.invoiceId);
    return text;
}

// The phone is returned as the order holds it, not normalized. The invoice id is the fallback for
// an order without a number; sendOrderReadySms has already turned such orders away before it calls
// this.
QString MessengerSmsService::getCustomerId(const RukOrder &order) {
    const std::optional<QString> phone = order.phoneNumber();
    return isGiven(phone) ? *phone : order.invoiceId;
}

void MessengerSmsService::setTransferTimeout(std::chrono::milliseconds timeout) {
    messengerTransferTimeout() = timeout;
}

void MessengerSmsService::setEpochClock(EpochClock clock) {
    epochClock() = std::move(clock);
}

QString MessengerSmsService::_shortMask(const QString &normalizedPhone) {
    return maskWith(normalizedPhone, 3);
}

QString MessengerSmsService::_longMask(const QString &normalizedPhone) {
    return maskWith(normalizedPhone, 5);
}

// Builds the same body for the final, custom and test messages. Optional settings appear as keys
// only when they apply, and the timestamp is taken here, in milliseconds, before the request goes
// out.
Json MessengerSmsService::_buildRequestBody(const MessengerSmsConfig &config, const QString &message,
                                            const QString &normalizedPhone, const Identifiers &ids) {
    Json sms = {{"message", toJson(message)}, {"phoneNumber", toJson(normalizedPhone)}};
    // Only presence is tested, so an empty sender is sent as "". An empty branch group id, by
    // contrast, is left out.
    if (config.sender)
        sms["sender"] = toJson(*config.sender);
    Json body = {{"sms", std::move(sms)},
                 {"category", toJson(messageCategoryName(config.category))},
                 {"branch_id", toJson(ids.branchId)},
                 {"customer_id", toJson(ids.customerId)},
                 {"parent_branch_id", toJson(ids.parentBranchId)},
                 {"timestamp", epochMilliseconds()}};
    if (isGiven(config.branchGroupId))
        body["branch_group_id"] = toJson(*config.branchGroupId);
    if (config.shouldNotSaveRecord)
        body["shouldNotSaveRecord"] = true;
    return body;
}

// A 2xx status alone is not enough: the body must hold "ack" as the boolean true. A 200 with
// {"ack":"true"} or {"ack":1} is not acknowledged.
bool MessengerSmsService::_isAcknowledged(int statusCode, const QString &body) {
    if (statusCode < 200 || statusCode > 299)
        return false;
    const Json ack = ackOf(body);
    return ack.is_boolean() && ack.get<bool>();
}

// Separates an answer that says no from one that says nothing usable. A 200 with "OK" or [] is
// unreadable, so the message may have been taken; a 200 with {} is readable and later fails for
// want of an "ack". A status outside 2xx is a plain failure whatever its body.
bool MessengerSmsService::_isUnreadableAcceptance(int statusCode, const QString &body) {
    if (statusCode < 200 || statusCode > 299)
        return false;
    try {
        return !parseJson(body).is_object();
    } catch (const std::exception &) {
        return true;
    }
}

void MessengerSmsService::_logSmsFailure(LogService &log, const QString &orderReference,
                                         const SmsFailure &failure) {
    Json details = {{"orderId", toJson(orderReference)},
                    {"provider", "messenger"},
                    {"failureReason", toJson(failure.reason)}};
    if (failure.statusCode)
        details["httpStatus"] = *failure.statusCode;
    if (failure.responseBody)
        details["responseBody"] = toJson(*failure.responseBody);
    if (failure.error)
        details["error"] = toJson(*failure.error);
    // Merged last, so a detail with the same key as one set above replaces it.
    for (const auto &[key, value] : failure.details.items())
        details[key] = value;
    // The whole text is masked, so a number echoed anywhere (body, error, identifiers) stays hidden.
    log.addLog(u"error"_s,
               failure.mask.apply(u"נכשל SMS - הזמנה "_s + orderReference + u": "_s + failure.reason),
               failure.mask.apply(dumpJsonText(details)), u"sms"_s);
}

// Strict mode makes a malformed address fail here instead of being silently corrected. Both
// callers catch the error and report it before anything is sent.
QUrl MessengerSmsService::_parseUrl(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw FormatError(u"Invalid URL: "_s + url.errorString());
    return url;
}

// The client lives in this coroutine's frame and so outlasts the suspended request. The url and
// body are references, so the caller must keep both alive until the await ends.
QCoro::Task<MessengerSmsService::Reply> MessengerSmsService::_post(const QUrl &url, const Json &body) {
    // No TLS configuration of its own (the platform's trust, verification on) and no redirect followed.
    SmsGatewayHttpClient client(std::nullopt, false, messengerTransferTimeout());
    const HttpHeaderList headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    const ActiveTrailHttpResponse response = co_await client.post(url, headers, dumpJson(body));
    // _readAnswer throws when the body does not decode. For a 2xx that is OutcomeUnknownError,
    // which leads an order message to be counted as sent.
    co_return Reply{.statusCode = response.statusCode, .body = ActiveTrailSmsService::_readAnswer(response)};
}

// Records one answered exchange for both kinds of order message. The request body goes through
// bodyMask and the answer through the short mask. An empty answer is stored as no body, and the
// error text is set only on failure.
void MessengerSmsService::_logExchange(const Exchange &exchange, ApiLogService &apiLog, const Reply &reply,
                                       bool success) {
    const QString response = exchange.mask.apply(reply.body);
    const QString failure = u"HTTP "_s + QString::number(reply.statusCode) + u": "_s + response;
    apiLog.addLog(u"POST"_s, exchange.url.toString(), success,
                  {.statusCode = reply.statusCode,
                   .requestBody = toJson(exchange.bodyMask.apply(dumpJsonText(exchange.body))),
                   .responseBody = response.isEmpty() ? std::nullopt : std::optional(response),
                   .error = success ? std::nullopt : std::optional(failure)});
}

// Takes the exchange by value, so it lives in this frame across the await. The two logs are
// references to the caller's own parameters, which holds only because both callers await this task
// before they return.
QCoro::Task<bool> MessengerSmsService::_sendOrderMessage(Exchange exchange, ApiLogService &apiLog,
                                                         LogService &log) {
    // Reports a failure that has no answer to show. The final message gets console lines and an
    // API log entry as well; a custom message gets only the "sms" log entry. The text is masked
    // here because _logSmsFailure masks nothing but its own entry.
    const auto fail = [&](const QString &text, const QString &exceptionText, const QString &reason,
                          const QString &url) {
        if (exchange.finalMessage) {
            console(messengerWriter + exchange.mask.apply(text));
            console(messengerWriter + unavailableTrace);
            apiLog.addLog(u"POST"_s, url, false, {.error = exchange.mask.apply(text)});
        }
        const Json details = exchange.finalMessage ? Json{{"url", toJson(url)}} : Json::object();
        _logSmsFailure(log, exchange.orderReference,
                       {.reason = reason, .error = exceptionText, .details = details, .mask = exchange.mask});
    };
    try {
        exchange.url = _parseUrl(exchange.fullUrl);
    } catch (const std::exception &error) {
        // Passes the unparsed text as the URL, since exchange.url has not been set at this point.
        fail(u"Invalid API URL or error: "_s + errorText(error), errorText(error),
             u"Invalid URL or connection error"_s, exchange.fullUrl);
        co_return false;
    }
    if (exchange.finalMessage) {
        console(messengerWriter + u"Sending SMS for order "_s + exchange.orderReference + u" to "_s +
                exchange.normalizedPhone.left(5) + u"***"_s);
        console(messengerWriter + u"Request URL: "_s + exchange.url.toString());
    }
    std::optional<Reply> reply;
    QString thrown;
    bool outcomeUnknown = false;
    try {
        reply = co_await _post(exchange.url, exchange.body);
    } catch (const OutcomeUnknownError &error) {
        // This handler stays ahead of the general one: a message that may have reached the gateway
        // must not be reported as failed.
        thrown = errorText(error);
        outcomeUnknown = true;
    } catch (const std::exception &error) {
        thrown = errorText(error);
    }
    if (outcomeUnknown)
        co_return _countAsSent(exchange, apiLog, log, thrown);
    // No reply and no unknown outcome means that the send is known to have failed.
    if (!reply) {
        fail(u"Error sending SMS for order "_s + exchange.orderReference + u": "_s + thrown, thrown,
             u"Exception during send"_s, exchange.url.toString());
        co_return false;
    }
    co_return _finishOrderMessage(exchange, apiLog, log, *reply);
}

// Returns true so that the caller does not take the message for lost and send it a second time.
// For the final message the API log still shows an unsuccessful entry with the reason, so the
// doubt stays visible there; both kinds also go through logUnknownSmsOutcome.
bool MessengerSmsService::_countAsSent(const Exchange &exchange, ApiLogService &apiLog, LogService &log,
                                       const QString &reason) {
    const QString masked = exchange.mask.apply(reason);
    if (exchange.finalMessage) {
        console(messengerWriter + u"Outcome unknown for order "_s + exchange.orderReference +
                u", counted as sent: "_s + masked);
        apiLog.addLog(u"POST"_s, exchange.url.toString(), false, {.error = masked});
    }
    logUnknownSmsOutcome(log, u"messenger"_s, exchange.orderReference, masked);
    return true;
}

bool MessengerSmsService::_finishOrderMessage(const Exchange &exchange, ApiLogService &apiLog,
                                              LogService &log, const Reply &reply) {
    // Must come before the acknowledgement test, which would find no "ack" in an unreadable 2xx
    // and report a failure. This path skips _logExchange.
    if (_isUnreadableAcceptance(reply.statusCode, reply.body)) {
        const QString reason = u"FormatException: The answer is not a JSON object: "_s + reply.body;
        // The limit of 200 characters covers the whole reason, its fixed opening words included.
        return _countAsSent(exchange, apiLog, log, reason.left(messengerReasonLength));
    }
    const bool success = _isAcknowledged(reply.statusCode, reply.body);
    // Logged before the result is split, so success and failure both leave the exchange in the API
    // log. A successful final message ends up with three entries there: the one before sending,
    // this one and the summary below.
    _logExchange(exchange, apiLog, reply, success);
    const QString response = exchange.mask.apply(reply.body);
    if (success) {
        if (exchange.finalMessage) {
            console(messengerWriter + u"Successfully sent SMS for order "_s + exchange.orderReference);
            console(messengerWriter + u"Response: "_s + response);
            apiLog.addLog(u"POST"_s, exchange.url.toString(), true,
                          {.statusCode = reply.statusCode,
                           .requestBody = toJson(dumpJsonText(exchange.summary)),
                           .responseBody = response.isEmpty() ? std::nullopt : std::optional(response)});
        }
        return true;
    }
    // A custom message keeps this short reason, such as "HTTP 500". For the final message it is
    // replaced below by one that includes the start of the body.
    SmsFailure failure{.reason = u"HTTP "_s + QString::number(reply.statusCode),
                       .statusCode = reply.statusCode,
                       .responseBody = reply.body,
                       .mask = exchange.mask};
    if (exchange.finalMessage) {
        console(messengerWriter + u"Failed to send SMS: HTTP "_s + QString::number(reply.statusCode) +
                u" - "_s + response);
        failure.reason = finalFailureReason(reply.statusCode, reply.body);
        // The "ack" is stored as the gateway sent it, or null, which shows whether it was refused
        // or simply absent.
        failure.details = {{"ack", ackOf(reply.body)}, {"url", toJson(exchange.url.toString())}};
    }
    _logSmsFailure(log, exchange.orderReference, failure);
    return false;
}

// Parameters are taken by value because a coroutine may outlive its caller's objects while it is
// suspended. Each refusal returns false after an "sms" log entry that names the cause.
// sendWhenReady is not tested here, only recorded when the integration is off, so a caller that
// honours it has to check it first.
QCoro::Task<bool> MessengerSmsService::sendOrderReadySms(MessengerSmsConfig config,
                                                         std::optional<QString> customerId,
                                                         ApiLogService apiLog, RukOrder order, LogService log,
                                                         SmsTemplateConfig smsTemplate) {
    const QString reference = order.invoiceId;
    const QString fullUrl = config.fullUrl();
    // Has to precede validate(), which accepts a disabled configuration.
    if (!config.enabled) {
        console(messengerWriter + u"SMS integration is disabled"_s);
        const Json details = {{"enabled", false}, {"sendSmsWhenReady", smsTemplate.sendWhenReady}};
        _logSmsFailure(log, reference, {.reason = u"SMS integration disabled"_s, .details = details});
        co_return false;
    }
    if (const auto invalid = config.validate()) {
        console(messengerWriter + u"Configuration validation failed: "_s + *invalid);
        apiLog.addLog(u"POST"_s, fullUrl, false, {.error = u"Configuration error: "_s + *invalid});
        const Json details = {{"validationError", toJson(*invalid)},
                              {"baseUrl", toJson(config.baseUrl)},
                              {"port", config.port}};
        _logSmsFailure(log, reference, {.reason = u"Configuration validation failed"_s, .details = details});
        co_return false;
    }
    const QString phone = order.phoneNumber().value_or(QString());
    if (phone.isEmpty()) {
        console(messengerWriter + u"No phone number for order "_s + reference);
        apiLog.addLog(u"POST"_s, fullUrl, false, {.error = u"No phone number available for order"_s});
        const Json details = {{"customerName", toJsonOrNull(order.customerName)},
                              {"customerPhone", toJsonOrNull(order.customerPhone)},
                              {"phoneIndexed", toJsonOrNull(order.phoneIndexed)}};
        _logSmsFailure(log, reference, {.reason = u"No phone number in order"_s, .details = details});
        co_return false;
    }
    const QString normalized = normalizePhoneNumber(phone);
    if (!isValidPhoneNumber(phone)) {
        console(messengerWriter + u"Invalid phone number: "_s + _shortMask(normalized));
        apiLog.addLog(u"POST"_s, fullUrl, false, {.error = u"Invalid phone number"_s});
        // Describes the bad number without writing it out: its length and first three characters,
        // or only "***" when it has fewer than four.
        const Json details = {
            {"phoneLength", phone.size()},
            {"phonePrefix", toJson(phone.size() < 4 ? u"***"_s : phone.left(3) + u"***"_s)}};
        _logSmsFailure(log, reference, {.reason = u"Invalid phone number format"_s, .details = details});
        co_return false;
    }
    const QString message = ActiveTrailSmsService::renderTemplate(smsTemplate.templateText, order);
    // Holds the length of the message instead of its text, and the number in its short mask.
    const Json summary = {{"orderId", toJson(reference)},
                          {"phone", toJson(_shortMask(normalized))},
                          {"messageLength", message.size()}};
    // The missing success value marks an attempt whose result is not known yet. Written before the
    // request, it leaves a trace even when no answer comes.
    apiLog.addLog(u"POST"_s, fullUrl, std::nullopt, {.requestBody = toJson(dumpJsonText(summary))});
    // A customer id passed in is used as it stands, with no placeholders filled, unlike in
    // sendCustomSms.
    const Identifiers ids{.branchId = getBranchId(order, config.branchId),
                          .customerId = isGiven(customerId) ? *customerId : getCustomerId(order),
                          .parentBranchId = getBranchId(order, config.parentBranchId)};
    Exchange exchange{.finalMessage = true,
                      .orderReference = reference,
                      .fullUrl = fullUrl,
                      .body = _buildRequestBody(config, message, normalized, ids),
                      .mask = PhoneMask(phone, _shortMask(normalized)),
                      .bodyMask = PhoneMask(phone, _longMask(normalized)),
                      .normalizedPhone = normalized,
                      .summary = summary};
    // The await is needed here: apiLog and log belong to this frame and are passed on by
    // reference.
    co_return co_await _sendOrderMessage(std::move(exchange), apiLog, log);
}

// Sends the message text as given, without rendering a template. Its refusals go to the "sms" log
// only, and an empty phone is reported as an invalid format, not as a missing number.
QCoro::Task<bool> MessengerSmsService::sendCustomSms(std::optional<QString> branchName,
                                                     MessengerSmsConfig config,
                                                     std::optional<QString> customerId,
                                                     std::optional<QString> customerName,
                                                     ApiLogService apiLog, QString message,
                                                     QString orderReference, QString phone, LogService log) {
    if (!config.enabled) {
        _logSmsFailure(log, orderReference, {.reason = u"SMS integration disabled"_s});
        co_return false;
    }
    if (const auto invalid = config.validate()) {
        _logSmsFailure(log, orderReference,
                       {.reason = u"Configuration validation failed"_s,
                        .details = {{"validationError", toJson(*invalid)}}});
        co_return false;
    }
    if (!isValidPhoneNumber(phone)) {
        _logSmsFailure(log, orderReference, {.reason = u"Invalid phone number format"_s});
        co_return false;
    }
    const QString normalized = normalizePhoneNumber(phone);
    QString customer = normalized;
    // A given id may hold three placeholders; {{phone}} takes the number as it was passed in, not
    // the normalized one. Without an id, the normalized number identifies the customer.
    if (isGiven(customerId)) {
        customer = *customerId;
        customer.replace(u"{{order_id}}"_s, orderReference);
        customer.replace(u"{{phone}}"_s, phone);
        customer.replace(u"{{customer_name}}"_s, customerName.value_or(QString()));
    }
    const QString branch = branchName.value_or(QString());
    // Only the branch name is filled in, as this call has no RukOrder to take other values from.
    // The QString copy is there because replace() edits in place and the configuration should stay
    // as it is.
    const Identifiers ids{.branchId = QString(config.branchId).replace(u"{{branch_name}}"_s, branch),
                          .customerId = customer,
                          .parentBranchId =
                              QString(config.parentBranchId).replace(u"{{branch_name}}"_s, branch)};
    const PhoneMask mask(phone, _shortMask(normalized));
    Exchange exchange{.finalMessage = false,
                      .orderReference = orderReference,
                      .fullUrl = config.fullUrl(),
                      .body = _buildRequestBody(config, message, normalized, ids),
                      .mask = mask,
                      .bodyMask = mask,
                      .normalizedPhone = normalized};
    co_return co_await _sendOrderMessage(std::move(exchange), apiLog, log);
}

// Each problem becomes a failed result for the screen. Unlike an order message, a test is never
// counted as sent on an unknown outcome: a time-out or an unreadable 2xx shows as an error.
QCoro::Task<Json> MessengerSmsService::sendTestSms(MessengerSmsConfig config,
                                                   std::optional<QString> customerId, QString phone,
                                                   QString message) {
    if (!config.enabled)
        co_return failedTest(u"Messenger SMS integration is disabled"_s);
    if (const auto invalid = config.validate())
        co_return failedTest(u"Configuration error: "_s + *invalid);
    if (!isValidPhoneNumber(phone))
        co_return failedTest(u"Invalid phone number"_s);
    const QString normalized = normalizePhoneNumber(phone);
    const Identifiers ids{.branchId = testBranchId(config.branchId),
                          .customerId = isGiven(customerId) ? *customerId : normalized,
                          .parentBranchId = testBranchId(config.parentBranchId)};
    const Json body = _buildRequestBody(config, message, normalized, ids);
    // Declared outside the try block because the request and the console line after it still need
    // it.
    QUrl url;
    try {
        url = _parseUrl(config.fullUrl());
    } catch (const std::exception &error) {
        co_return failedTest(u"Invalid configuration: "_s + errorText(error));
    }
    // Covers the console lines only; the result returned to the screen carries the gateway's
    // answer as it came.
    const PhoneMask mask(phone, _shortMask(normalized));
    console(messengerWriter + u"Sending test SMS to "_s + url.toString());
    console(messengerWriter + u"Request body: "_s + mask.apply(dumpJsonText(body)));
    std::optional<Reply> reply;
    QString thrown;
    try {
        reply = co_await _post(url, body);
    } catch (const std::exception &error) {
        thrown = errorText(error);
    }
    if (!reply)
        co_return failedTest(u"Error sending test SMS: "_s + thrown);
    console(messengerWriter + u"Response status: "_s + QString::number(reply->statusCode));
    console(messengerWriter + u"Response body: "_s + mask.apply(reply->body));
    // Success needs both a 2xx and a true "ack", so a 200 without one is shown as "HTTP 200: " and
    // the body.
    if (!_isAcknowledged(reply->statusCode, reply->body))
        co_return failedTest(u"HTTP "_s + QString::number(reply->statusCode) + u": "_s + reply->body);
    co_return Json{
        {"success", true}, {"message", "Test SMS sent successfully"}, {"response", toJson(reply->body)}};
}
