/*
 * Sends SMS messages by posting JSON to an HTTP gateway. The order-ready, custom and test sends
 * meet in _sendGeneric, which checks the configuration and the phone and gathers an Exchange;
 * _postOnce does the exchange, and _postAndLog around it turns exceptions into a _SendResult. A
 * result is accepted, failed or of unknown outcome, and the last also counts as success. Phone
 * numbers stay whole in the request and in the result, so masking is due wherever a text goes to a
 * log. The transfer time-out is the one setting shared by the whole process.
 */
#include "activetrail_sms_service.h"

#include "services/sms/activetrail_auth.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/phone_extraction.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString activeTrailWriter = u"ActiveTrailSmsService: "_s;
const QString provider = u"activetrail"_s;
// The message in validate spells out this 11, so the two change together.
constexpr qsizetype maxFromNameLength = 11;
constexpr qsizetype maxReasonLength = 200;

std::chrono::milliseconds &transferTimeout() {
    static std::chrono::milliseconds timeout = SmsGatewayHttpClient::defaultTransferTimeout;
    return timeout;
}

bool isBlankText(const std::optional<QString> &text) {
    return !text || trimBlanks(*text).isEmpty();
}

QString twoDigits(qint64 value) {
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

// HH:mm of the time as read, in its own zone.
QString pickupTime(const std::optional<DateTime> &time) {
    if (!time)
        return {};
    // Whole minutes since midnight, seconds dropped: 08:05:59 is 29,159,000,000 microseconds, so
    // minute 485, and 485 / 60 = 8 with 485 % 60 = 5 gives "08:05".
    const qint64 minute = time->microsecondOfDay() / 60'000'000;
    return twoDigits(minute / 60) + u':' + twoDigits(minute % 60);
}

PhoneMask maskFor(const QString &phone) {
    return PhoneMask(phone, ActiveTrailSmsService::_maskPhone(normalizeIlMsisdn(phone)));
}

std::optional<QString> maskedValue(const std::optional<QString> &phone) {
    if (!phone || phone->isEmpty())
        return phone;
    return ActiveTrailSmsService::_maskPhone(*phone);
}

QString httpFailure(int statusCode, const QString &text) {
    return u"HTTP "_s + QString::number(statusCode) + u": "_s + text;
}

// "HTTP <status>: <body cut to 200 characters>" when a status is known, else the error.
QString finalFailureReason(const _SendResult &result, const PhoneMask &mask) {
    if (!result.statusCode)
        return mask.apply(result.error.value_or(u"Unknown error"_s));
    QString reason = u"HTTP "_s + QString::number(*result.statusCode);
    // Masked before the cut: a cut through the middle of a number could leave digits that the mask
    // no longer matches. A body of 250 characters ends as its first 200 followed by "...".
    const QString body = mask.apply(result.responseBody.value_or(QString()));
    if (!body.isEmpty())
        reason += u": "_s + (body.size() > maxReasonLength ? body.left(maxReasonLength) + u"..."_s : body);
    return reason;
}

} // namespace

// Gives the first broken rule as text, or none. A disabled configuration passes unchecked, so none
// does not mean ready to send: callers test enabled as well.
std::optional<QString> ActiveTrailSmsConfig::validate() const {
    if (!enabled)
        return std::nullopt;
    if (authHeader.isEmpty())
        return u"Authorization header is required"_s;
    const bool hasFromName = fromName && !fromName->isEmpty();
    if (!hasFromName && !smsSendingProfileId)
        return u"Either from_name or sms_sending_profile_id must be provided"_s;
    if (hasFromName && fromName->size() > maxFromNameLength)
        return u"From name must be 11 characters or less"_s;
    static const QRegularExpression englishLetters(u"^[A-Za-z]+$"_s);
    if (hasFromName && !englishLetters.match(*fromName).hasMatch())
        return u"From name must contain only English letters (A-Z, a-z)"_s;
    if (canUnsubscribe && (!unsubscribeText || unsubscribeText->isEmpty()))
        return u"Unsubscribe text is required when can_unsubscribe is enabled"_s;
    return std::nullopt;
}

QDebug operator<<(QDebug debug, const ActiveTrailSmsConfig &config) {
    const QDebugStateSaver saver(debug);
    // The header value is a secret, so only whether it is set gets printed. A certificate size of
    // -1 means none was given, as opposed to an empty one at 0.
    debug.nospace() << "ActiveTrailSmsConfig(enabled=" << config.enabled << ", baseUrl=" << config.baseUrl
                    << ", authHeader=" << (config.authHeader.isEmpty() ? "<empty>" : "<hidden>")
                    << ", fromName=" << config.fromName.value_or(u"<none>"_s) << ", profileId="
                    << (config.smsSendingProfileId ? QString::number(*config.smsSendingProfileId)
                                                   : u"<none>"_s)
                    << ", campaignPrefix=" << config.campaignPrefix
                    << ", unsubscribeText=" << config.unsubscribeText.value_or(u"<none>"_s)
                    << ", canUnsubscribe=" << config.canUnsubscribe
                    << ", allowInsecureSsl=" << config.allowInsecureSsl
                    << ", caCertBytes=" << (config.caCertBytes ? config.caCertBytes->size() : -1) << ')';
    return debug;
}

_SendResult _SendResult::ok(int statusCode, QString responseBody) {
    return {.success = true, .error = std::nullopt, .statusCode = statusCode, .responseBody = responseBody};
}

// Marked as success because the gateway may have taken the message: the order and custom sends
// then return true. Code that needs a confirmed send has to look at outcomeUnknown too, as
// sendTestSms does.
_SendResult _SendResult::unknown(QString error) {
    return {.success = true, .outcomeUnknown = true, .error = error};
}

_SendResult _SendResult::fail(QString error, std::optional<int> statusCode,
                              std::optional<QString> responseBody) {
    return {.success = false, .error = error, .statusCode = statusCode, .responseBody = responseBody};
}

// Everything one exchange needs, the texts bound for the API log already masked.
struct ActiveTrailSmsService::Exchange {
    bool allowInsecureSsl = false;
    std::optional<QByteArray> caCertBytes{};
    QUrl url{};
    HttpHeaderList headers{};
    // Carries the full phone number, as this is what gets posted; _logHttp masks its dump, not
    // this value.
    Json body{};
    // Not owned, and null for a test send. It points at the log held in the sending coroutine's
    // frame, which lives on while it awaits the exchange.
    ApiLogService *apiLog = nullptr;
    PhoneMask mask{};
};

struct ActiveTrailSmsService::SmsFailure {
    QString reason{};
    std::optional<int> statusCode = std::nullopt;
    std::optional<QString> responseBody = std::nullopt;
    PhoneMask mask{};
};

// Fills in five placeholders by exact text; any other stays in the message as written, and a
// missing order value leaves nothing in its place. {{order_id}} and {{ruk_number}} both give the
// invoice id.
QString ActiveTrailSmsService::renderTemplate(const QString &templateText, const RukOrder &order) {
    QString text = templateText;
    text.replace(u"{{order_id}}"_s, order.invoiceId);
    text.replace(u"{{branch_name}}"_s, order.branchName.value_or(QString()));
    text.replace(u"{{pickup_time}}"_s, pickupTime(order.completedAt));
    text.replace(u"{{customer_name}}"_s, order.customerName.value_or(QString()));
    text.replace(u"{{ruk_number}}"_s, order.invoiceId);
    return text;
}

void ActiveTrailSmsService::setTransferTimeout(std::chrono::milliseconds timeout) {
    transferTimeout() = timeout;
}

QString ActiveTrailSmsService::_maskPhone(const QString &phone) {
    return maskedPhone(phone);
}

// Optional fields are left out rather than sent empty or null. The unsubscribe text goes along
// whenever it is not blank, whether or not can_unsubscribe is set.
Json ActiveTrailSmsService::_buildRequestBody(const ActiveTrailSmsConfig &config, const QString &message,
                                              const QString &campaignName, const QString &normalizedPhone) {
    Json details = {{"name", toJson(campaignName)}, {"content", toJson(message)}};
    if (!isBlankText(config.unsubscribeText))
        details["unsubscribe_text"] = toJson(trimBlanks(*config.unsubscribeText));
    if (config.canUnsubscribe)
        details["can_unsubscribe"] = true;
    if (!isBlankText(config.fromName))
        details["from_name"] = toJson(trimBlanks(*config.fromName));
    if (config.smsSendingProfileId)
        details["sms_sending_profile_id"] = *config.smsSendingProfileId;
    // The doubled braces make send_now an object; a single pair would build the two-element array
    // ["send_now", true]. Json::array keeps the one recipient inside a list.
    return {
        {"details", std::move(details)},
        {"scheduling", {{"send_now", true}}},
        {"mobiles", Json::array({{{"phone_number", toJson(normalizedPhone)}}})},
    };
}

HttpHeaderList ActiveTrailSmsService::_buildHeaders(const ActiveTrailSmsConfig &config) {
    HttpHeaderList headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    const QString authorization = materializeAuthHeader(config.authHeader);
    if (!authorization.isEmpty())
        headers.append({"Authorization", authorization.toUtf8()});
    return headers;
}

QUrl ActiveTrailSmsService::_buildUri(const QString &baseUrl) {
    QString base = trimBlanks(baseUrl);
    if (base.startsWith(u"http://"_s))
        base = u"https://"_s + base.mid(7);
    else if (!base.startsWith(u"https://"_s))
        base = u"https://"_s + base;
    const QUrl url(base + endpointPath, QUrl::StrictMode);
    if (!url.isValid())
        throw FormatError(u"Invalid base URL: "_s + url.errorString());
    return url;
}

QString ActiveTrailSmsService::_readBody(const QByteArray &body) {
    // Stateless makes a sequence cut off at the end of the body an error; otherwise the decoder
    // would hold it back, waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() only does its work on conversion to QString, so the type is spelled out: with auto,
    // hasError() below would be asked before any byte was decoded.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw FormatError(u"The answer is not valid UTF-8"_s);
    return text;
}

QString ActiveTrailSmsService::_readAnswer(const ActiveTrailHttpResponse &response) {
    try {
        return _readBody(response.body);
    } catch (const FormatError &error) {
        // A refusal stays one whatever its body; an acceptance that cannot be read may still be one.
        if (response.statusCode < 200 || response.statusCode > 299)
            throw;
        throw OutcomeUnknownError(error);
    }
}

// The checks on configuration and phone return a failure before anything is built, logged or
// posted. Parameters are taken by value, since references could dangle across the waits.
QCoro::Task<_SendResult> ActiveTrailSmsService::_sendGeneric(ActiveTrailSmsConfig config, QString message,
                                                             QString campaignName, ApiLogService *apiLog,
                                                             QString phone) {
    if (!config.enabled)
        co_return _SendResult::fail(u"ActiveTrail SMS integration is disabled"_s);
    if (const auto invalid = config.validate())
        co_return _SendResult::fail(u"Configuration error: "_s + *invalid);
    if (!isValidIlMsisdn(phone))
        co_return _SendResult::fail(u"Invalid phone number"_s);
    const QString normalized = normalizeIlMsisdn(phone);
    Exchange exchange{.allowInsecureSsl = config.allowInsecureSsl,
                      .caCertBytes = config.caCertBytes,
                      .url = _buildUri(config.baseUrl),
                      .headers = _buildHeaders(config),
                      .body = _buildRequestBody(config, message, campaignName, normalized),
                      .apiLog = apiLog,
                      .mask = maskFor(phone)};
    // Written before the post and without a success value, as the outcome is still open. It notes
    // the message's length in UTF-16 units, not its text.
    if (apiLog) {
        const Json summary = {{"campaignName", toJson(exchange.mask.apply(campaignName))},
                              {"phone", toJson(_maskPhone(normalized))},
                              {"messageLength", message.size()}};
        apiLog->addLog(u"POST"_s, exchange.url.toString(), std::nullopt,
                       {.requestBody = toJson(dumpJsonText(summary))});
    }
    co_return co_await _postAndLog(std::move(exchange));
}

// Turns what _postOnce throws into a result and an API log entry; an answer that could be read was
// logged in _postOnce already.
QCoro::Task<_SendResult> ActiveTrailSmsService::_postAndLog(Exchange exchange) {
    QString failure;
    bool outcomeUnknown = false;
    try {
        // _postOnce refers to the exchange instead of copying it; this frame keeps it alive until
        // the await ends.
        co_return co_await _postOnce(exchange);
    } catch (const OutcomeUnknownError &error) {
        failure = errorText(error);
        outcomeUnknown = true;
    } catch (const TlsHandshakeError &error) {
        // The user chose to skip certificate checks, so a handshake that still fails is theirs to see.
        if (exchange.allowInsecureSsl)
            throw;
        failure = errorText(error);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (exchange.apiLog)
        exchange.apiLog->addLog(u"POST"_s, exchange.url.toString(), false,
                                {.error = exchange.mask.apply(failure)});
    // The text goes out unmasked; sendOrderReadySms and sendCustomSms mask it before they log it.
    co_return outcomeUnknown ? _SendResult::unknown(failure) : _SendResult::fail(failure);
}

QCoro::Task<_SendResult> ActiveTrailSmsService::_postOnce(const Exchange &exchange) {
    const auto client = buildClient(exchange.allowInsecureSsl, exchange.caCertBytes, transferTimeout());
    const ActiveTrailHttpResponse response =
        co_await postWithRetry(*client, exchange.headers, exchange.body, exchange.url);
    // Decoded before the log entry is made: when this throws, _postAndLog writes the entry, so an
    // exchange gets one closing entry and not two.
    const QString text = _readAnswer(response);
    const bool success = response.statusCode >= 200 && response.statusCode <= 299;
    _logHttp(exchange, success, response.statusCode, text);
    if (success)
        co_return _SendResult::ok(response.statusCode, text);
    co_return _SendResult::fail(httpFailure(response.statusCode, text), response.statusCode, text);
}

// Writes the closing entry for an answer that was read. The request dump holds the full phone
// number and the answer may echo it, so both pass through the mask; an empty answer is stored as
// none.
void ActiveTrailSmsService::_logHttp(const Exchange &exchange, bool success, int statusCode,
                                     const QString &text) {
    if (!exchange.apiLog)
        return;
    const QString masked = exchange.mask.apply(text);
    exchange.apiLog->addLog(
        u"POST"_s, exchange.url.toString(), success,
        {.statusCode = statusCode,
         .requestBody = toJson(exchange.mask.apply(dumpJsonText(exchange.body))),
         .responseBody = masked.isEmpty() ? std::nullopt : std::optional(masked),
         .error = success ? std::nullopt : std::optional(httpFailure(statusCode, masked))});
}

// The mask covers the reason and the answer only; extraDetails is copied as it stands, so phone
// numbers in it must be masked beforehand, as maskedValue does.
void ActiveTrailSmsService::_logSmsFailure(LogService &log, const QString &orderReference,
                                           const Json &extraDetails, const SmsFailure &failure) {
    const QString reason = failure.mask.apply(failure.reason);
    Json details = {
        {"orderId", toJson(orderReference)}, {"provider", "activetrail"}, {"failureReason", toJson(reason)}};
    if (failure.statusCode)
        details["httpStatus"] = *failure.statusCode;
    if (failure.responseBody)
        details["responseBody"] = toJson(failure.mask.apply(*failure.responseBody));
    // Copied last, so an extra key named like one above, say "orderId", would replace it.
    for (const auto &[key, value] : extraDetails.items())
        details[key] = value;
    log.addLog(u"error"_s, u"נכשל SMS - הזמנה "_s + orderReference + u": "_s + reason, dumpJsonText(details),
               u"sms"_s);
}

// Returns true when the message was accepted or its outcome is unknown. The configuration is
// checked here although _sendGeneric does so again, because here the refusal also reaches the API
// log and the failure entry gets the base URL.
QCoro::Task<bool> ActiveTrailSmsService::sendOrderReadySms(ActiveTrailSmsConfig config, ApiLogService apiLog,
                                                           RukOrder order, LogService log,
                                                           SmsTemplateConfig smsTemplate) {
    const QString endpoint = config.baseUrl + endpointPath;
    if (!config.enabled) {
        console(activeTrailWriter + u"SMS integration is disabled"_s);
        const Json details = {{"enabled", false}, {"sendSmsWhenReady", smsTemplate.sendWhenReady}};
        _logSmsFailure(log, order.invoiceId, details, {.reason = u"SMS integration disabled"_s});
        co_return false;
    }
    if (const auto invalid = config.validate()) {
        console(activeTrailWriter + u"Configuration validation failed: "_s + *invalid);
        apiLog.addLog(u"POST"_s, endpoint, false, {.error = u"Configuration error: "_s + *invalid});
        const Json details = {{"validationError", toJson(*invalid)}, {"baseUrl", toJson(config.baseUrl)}};
        _logSmsFailure(log, order.invoiceId, details,
                       {.reason = u"Configuration validation failed: "_s + *invalid});
        co_return false;
    }
    const QString phone = order.phoneNumber().value_or(QString());
    if (phone.isEmpty()) {
        console(activeTrailWriter + u"No phone number for order "_s + order.invoiceId);
        apiLog.addLog(u"POST"_s, endpoint, false, {.error = u"No phone number available for order"_s});
        const Json details = {{"customerName", toJsonOrNull(order.customerName)},
                              {"customerPhone", toJsonOrNull(maskedValue(order.customerPhone))},
                              {"phoneIndexed", toJsonOrNull(maskedValue(order.phoneIndexed))}};
        _logSmsFailure(log, order.invoiceId, details, {.reason = u"No phone number in order"_s});
        co_return false;
    }
    const QString campaignName = config.campaignPrefix + order.invoiceId;
    const QString message = renderTemplate(smsTemplate.templateText, order);
    const _SendResult result = co_await _sendGeneric(config, message, campaignName, &apiLog, phone);
    const PhoneMask mask = maskFor(phone);
    // This does not end the method: an unknown outcome has success set, so the next check returns
    // true and no failure entry follows.
    if (result.outcomeUnknown)
        logUnknownSmsOutcome(log, provider, order.invoiceId, mask.apply(result.error.value_or(QString())));
    if (result.success)
        co_return true;
    const Json details = {{"endpoint", toJson(endpoint)}};
    _logSmsFailure(log, order.invoiceId, details,
                   {.reason = finalFailureReason(result, mask),
                    .statusCode = result.statusCode,
                    .responseBody = result.responseBody,
                    .mask = mask});
    co_return false;
}

// Sends a ready-made text and does not check the phone itself: a bad number comes back from
// _sendGeneric as "Invalid phone number" and is logged below.
QCoro::Task<bool> ActiveTrailSmsService::sendCustomSms(QString campaignName, ActiveTrailSmsConfig config,
                                                       ApiLogService apiLog, QString message,
                                                       QString orderReference, QString phone,
                                                       LogService log) {
    const Json details = {{"campaignName", toJson(campaignName)}};
    const std::optional<QString> invalid = config.validate();
    if (!config.enabled || invalid) {
        // validate gives none for a disabled configuration, so the fallback text stands for
        // exactly that case.
        _logSmsFailure(log, orderReference, details,
                       {.reason = invalid.value_or(u"SMS integration disabled"_s)});
        co_return false;
    }
    const _SendResult result = co_await _sendGeneric(config, message, campaignName, &apiLog, phone);
    if (result.outcomeUnknown)
        logUnknownSmsOutcome(log, provider, orderReference,
                             maskFor(phone).apply(result.error.value_or(QString())));
    if (!result.success) {
        _logSmsFailure(log, orderReference, details,
                       {.reason = result.error.value_or(u"Failed to send custom SMS"_s),
                        .statusCode = result.statusCode,
                        .responseBody = result.responseBody,
                        .mask = maskFor(phone)});
    }
    co_return result.success;
}

// Passes a null log, so neither the start nor the end of the exchange is entered in the API log;
// the outcome goes back as JSON instead.
QCoro::Task<Json> ActiveTrailSmsService::sendTestSms(ActiveTrailSmsConfig config, QString phone,
                                                     QString message) {
    const QString campaignName = config.campaignPrefix + u"TEST"_s;
    const _SendResult result = co_await _sendGeneric(config, message, campaignName, nullptr, phone);
    // The person testing sees that nothing confirmed the message, though it may arrive.
    const bool confirmed = result.success && !result.outcomeUnknown;
    Json answer = {{"success", confirmed}};
    if (confirmed)
        answer["message"] = "SMS sent successfully";
    else if (result.outcomeUnknown)
        answer["error"] = toJson(u"Outcome unknown: "_s + result.error.value_or(QString()));
    else
        answer["error"] = toJson(result.error.value_or(u"Failed to send SMS"_s));
    // Absent after a failed check, an exception or an unknown outcome, as those results carry no
    // status.
    if (result.statusCode)
        answer["statusCode"] = *result.statusCode;
    if (result.responseBody)
        answer["responseBody"] = toJson(*result.responseBody);
    co_return answer;
}
