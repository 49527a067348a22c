/*
 * Turns an order into the JSON document of an external endpoint and posts it, giving true only for
 * an answer with a 2xx status. sendOrder first refuses an empty address or key, then builds the
 * document, parses the address and waits for the answer. Each of these ways out writes an entry to
 * the given log as well as to the console, so a false result can be traced there. The helpers keep
 * no state between orders; what they need is passed in.
 */
#include "external_api_client.h"

#include "http/outgoing_request.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/phone_extraction.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString externalApiWriter = u"ExternalApiClient"_s;

// The defaults are what an unrecognised method gets: neither flag set and order type 1.
struct ServiceMethod {
    bool isTakeAway = false;
    bool isDelivery = false;
    int orderType = 1;
};

ServiceMethod serviceMethod(const QString &method) {
    // Compared in lower case, so "TakeAway" and "TA" both give type 1 with the takeaway flag.
    const QString lower = method.toLower();
    if (lower == u"takeaway"_s || lower == u"ta"_s)
        return {.isTakeAway = true, .isDelivery = false, .orderType = 1};
    if (lower == u"delivery"_s)
        return {.isTakeAway = false, .isDelivery = true, .orderType = 2};
    if (lower == u"inplace"_s || lower == u"in_place"_s)
        return {.isTakeAway = false, .isDelivery = false, .orderType = 3};
    // Shares type 1 with takeaway, so for an unknown method only the IsTakeAway flag tells the two
    // apart.
    return {};
}

QString twoDigits(qint64 value) {
    // Pads to at least two digits and never cuts: 7 gives "07", 12 stays "12".
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

// MMDDYYYY of the time as read, without any change of zone.
QString dateField(const DateTime &time) {
    const QDate date = time.date();
    // 7 March 2025 gives "03072025"; the month comes first.
    return twoDigits(date.month()) + twoDigits(date.day()) + QString::number(date.year());
}

// HHMMSS of the time as read.
QString timeField(const DateTime &time) {
    // Fractions of a second are dropped, not rounded. For 13:05:09 this is 47109, and 47109 / 3600
    // = 13, 47109 / 60 % 60 = 5 and 47109 % 60 = 9 give "130509".
    const qint64 second = time.microsecondOfDay() / 1'000'000;
    return twoDigits(second / 3600) + twoDigits(second / 60 % 60) + twoDigits(second % 60);
}

QString fallbackName(const RukOrder &order) {
    return u"אפליקציית נוגלה - "_s + order.invoiceId;
}

QString cashier(const RukOrder &order) {
    // A worker on the order takes precedence over the till's name, while the Terminal field
    // ignores the worker; both fall back to the same text with the invoice number.
    if (order.worker)
        return order.worker->name;
    return order.posName.value_or(fallbackName(order));
}

// The item's id (or, without one, its name) ending in "_" and the service method in capitals.
QString itemCode(const RukItem &item, const QString &method) {
    const QString suffix = u'_' + method.toUpper();
    // For takeaway, id "77" becomes "77_TAKEAWAY", and an id that already ends that way is kept,
    // so the suffix is not doubled. The match is case-sensitive: "77_takeaway" would get a second
    // ending.
    const QString code = item.id.isEmpty() ? item.name + suffix : item.id;
    return code.endsWith(suffix) ? code : code + suffix;
}

Json itemJson(const RukItem &item, const QString &method) {
    // The total is worked out in double, so 3 pieces at 12.5 give 37.5. Modifiers is an explicit
    // array, so the field is sent as an empty list.
    return {
        {"Code", toJson(itemCode(item, method))},
        {"Name", toJson(item.name)},
        {"Message", toJson(item.comment.value_or(QString()))},
        {"Quantity", item.quantity},
        {"Price", item.price},
        {"TotalPrice", double(item.quantity) * item.price},
        {"Modifiers", Json::array()},
    };
}

// Only an absolute http or https address with a host can be posted to.
QUrl parseEndpoint(const QString &url) {
    // Strict mode rejects malformed addresses instead of repairing them, so the order goes to the
    // address as configured or nowhere. QUrl lower-cases the scheme, so "HTTPS" passes the check
    // below.
    const QUrl endpoint(url, QUrl::StrictMode);
    if (!endpoint.isValid())
        throw FormatError(endpoint.errorString());
    if (endpoint.scheme() != u"http"_s && endpoint.scheme() != u"https"_s)
        throw FormatError(u"Unsupported URL scheme: "_s + url);
    if (endpoint.host().isEmpty())
        throw FormatError(u"No host in URL: "_s + url);
    return endpoint;
}

// An answer's body may hold this much; the endpoint only confirms the order.
constexpr qint64 maxAnswerBytes = 64 * 1024;

struct HttpAnswer {
    int statusCode = 0;
    QString text;
};

// One POST on a connection of its own, sent at most once. Throws OutcomeUnknownError when the body went out
// whole and no complete answer came in time, TimeoutError or KordalError when the request did not go out.
QCoro::Task<HttpAnswer> post(QUrl endpoint, QByteArray apiKey, QByteArray body,
                             std::chrono::milliseconds transferTimeout) {
    // The arguments are taken by value because this is a coroutine: its own copies last through
    // the wait, whatever the caller does with its variables.
    const HttpHeaderList headers = {{"Content-Type", "application/json"}, {"x-api-key", apiKey}};
    const OutgoingRequest request{.url = endpoint,
                                  .headers = headers,
                                  .body = body,
                                  .maxAnswerBytes = maxAnswerBytes,
                                  .deadline = transferTimeout};
    const OutgoingAnswer answer = co_await sendRequest(request);
    co_return HttpAnswer{.statusCode = answer.statusCode, .text = QString::fromUtf8(answer.body)};
}

// Leaves a failed entry without a request body, as no document has been built at this point.
void refuseEmpty(ApiLogService &log, const QString &url, const QString &what) {
    console(externalApiWriter + u": "_s + what + u" is empty, skipping send"_s);
    log.addLog(u"POST"_s, url, false, {.error = what + u" is empty"_s});
}

void reportFailure(ApiLogService &log, const QString &url, const QString &what, const std::exception &error,
                   const Json &requestBody) {
    consoleFailure(externalApiWriter, what, error);
    log.addLog(
        u"POST"_s, url, false,
        {.requestBody = requestBody, .error = what + errorText(error) + u"\nStack trace: (unavailable)"_s});
}

bool reportAnswer(ApiLogService &log, const QString &url, const QString &invoiceId, const HttpAnswer &answer,
                  const Json &requestBody) {
    // Redirects count as failures too: a 302 gives false, a 204 gives true.
    const bool success = answer.statusCode >= 200 && answer.statusCode <= 299;
    const QString status = QString::number(answer.statusCode);
    // An empty body is logged as absent, not as an empty text. A 404 answering "no store" gets the
    // error "HTTP 404: no store".
    log.addLog(
        u"POST"_s, url, success,
        {.statusCode = answer.statusCode,
         .requestBody = requestBody,
         .responseBody = answer.text.isEmpty() ? std::nullopt : std::optional(answer.text),
         .error = success ? std::nullopt : std::optional(u"HTTP "_s + status + u": "_s + answer.text)});
    if (success) {
        console(externalApiWriter + u": Successfully sent order "_s + invoiceId + u" to "_s + url);
        console(externalApiWriter + u": Response status: "_s + status);
        console(externalApiWriter + u": Response body: "_s + maskPhoneNumbers(answer.text));
    } else {
        console(externalApiWriter + u": Failed to send order "_s + invoiceId + u" to "_s + url +
                u": HTTP "_s + status + u" - "_s + maskPhoneNumbers(answer.text));
    }
    return success;
}

} // namespace

QCoro::Task<bool> ExternalApiClient::sendOrder(QString apiKey, QString url, std::optional<QString> chainId,
                                               ApiLogService apiLogService, RukOrder order,
                                               std::optional<QString> storeId,
                                               std::chrono::milliseconds transferTimeout) {
    // The address is checked before the key, so when both are empty only the address is reported.
    if (url.isEmpty()) {
        refuseEmpty(apiLogService, url, u"API URL"_s);
        co_return false;
    }
    if (apiKey.isEmpty()) {
        refuseEmpty(apiLogService, url, u"API Key"_s);
        co_return false;
    }
    // Built before the address is parsed, so that the log entry for a bad address still shows the
    // order that was not sent.
    const Json external = _convertToExternalOrderFormat(order, chainId, storeId);
    QUrl endpoint;
    try {
        endpoint = parseEndpoint(url);
    } catch (const KordalError &error) {
        reportFailure(apiLogService, url, u"Invalid API URL or error: "_s, error, external);
        co_return false;
    }
    const QByteArray body = dumpJson(external);
    console(externalApiWriter + u": Sending order "_s + order.invoiceId + u" to "_s + url);
    // Phone numbers are masked in the console's copy only; the body that is posted stays as built.
    console(externalApiWriter + u": Request body: "_s + maskPhoneNumbers(QString::fromUtf8(body)));
    const QByteArray key = apiKey.toUtf8();
    try {
        const HttpAnswer answer = co_await post(endpoint, key, body, transferTimeout);
        // The log entry and the result come from the same status check, so they always agree.
        co_return reportAnswer(apiLogService, url, order.invoiceId, answer, external);
    } catch (const OutcomeUnknownError &error) {
        // Sending it again could place the order twice.
        const QString what = u"Outcome unknown for order "_s + order.invoiceId + u" sent to "_s + url +
                             u" (not sent again): "_s;
        // This handler has to stand before the one for std::exception, which would otherwise take
        // the error and lose the notice that the order may have arrived. The caller gets false in
        // both cases, so false does not prove that the order was not placed.
        reportFailure(apiLogService, url, what, error, external);
    } catch (const std::exception &error) {
        const QString what = u"Error sending order "_s + order.invoiceId + u" to "_s + url + u": "_s;
        reportFailure(apiLogService, url, what, error, external);
    }
    co_return false;
}

Json ExternalApiClient::_convertToExternalOrderFormat(const RukOrder &order,
                                                      const std::optional<QString> &chainId,
                                                      const std::optional<QString> &storeId) {
    const ServiceMethod method = serviceMethod(order.method);
    // Starts as an array, so an order without items sends an empty list and not null.
    Json items = Json::array();
    for (const RukItem &item : order.items)
        items.push_back(itemJson(item, order.method));
    // Absent chain, store, customer name and phone are sent as empty strings, so the set of fields
    // is the same for every order. Total is the order's own amount and is not summed from the
    // items.
    return {
        {"OrderNo", toJson(order.invoiceId)},
        {"Chain", toJson(chainId.value_or(QString()))},
        {"Store", toJson(storeId.value_or(QString()))},
        {"Terminal", toJson(order.posName.value_or(fallbackName(order)))},
        {"Cashier", toJson(cashier(order))},
        {"Date", toJson(dateField(order.addedAt))},
        {"Time", toJson(timeField(order.addedAt))},
        {"CustomerName", toJson(order.customerName.value_or(QString()))},
        {"CustomerPhone", toJson(order.phoneNumber().value_or(QString()))},
        {"IsTakeAway", method.isTakeAway},
        {"IsDelivery", method.isDelivery},
        {"OrderType", method.orderType},
        {"Total", order.amount},
        {"Items", std::move(items)},
    };
}
