/*
 * Turns request bodies into checked values for handlers. A body goes from text to a JSON object,
 * and single members are then read by key. A wrong type leaves as a FormatError for the caller to
 * catch, while importList also answers the two missing-input cases itself.
 */
#include "request_json.h"

#include "api/api_context.h"
#include "api/api_http.h"
#include "utils/kordal_error.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Never returns, so the readers below can use the value right after their check. A bad "limit"
// reads: "limit" is not an integer.
[[noreturn]] void refuse(const char *key, QStringView expected) {
    throw FormatError(u"\"%1\" is not %2"_s.arg(QString::fromUtf8(key), expected));
}

} // namespace

QString RequestJson::bodyText(const HttpRequest &request, const ApiContext &context) {
    return ApiHttp::readRequestBody(request, context.bodyBytes);
}

Json RequestJson::object(const QString &text) {
    const Json body = parseJson(text);
    if (!body.is_object())
        throw FormatError(u"The request body is not a JSON object"_s);
    return body;
}

std::optional<QList<Json>> RequestJson::importList(const HttpRequest &request, HttpResponseWriter &response,
                                                   const ApiContext &context, const char *key,
                                                   const QString &missing) {
    const QString text = bodyText(request, context);
    if (text.isEmpty()) {
        ApiHttp::sendError(response, 400, u"Request body is required"_s);
        // None means the answer is already written, so the caller must stop without sending
        // another.
        return std::nullopt;
    }
    // The parsed object is a temporary that ends with this statement; the elements survive because
    // list() copies them.
    std::optional<QList<Json>> elements = list(object(text), key);
    if (!elements || elements->isEmpty()) {
        ApiHttp::sendError(response, 400, missing);
        return std::nullopt;
    }
    return elements;
}

std::optional<QString> RequestJson::text(const Json &object, const char *key) {
    const Json *value = memberOrNull(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        refuse(key, u"text");
    // Empty text is a value, not none, so callers can tell "" from an absent key.
    return toQString(*value);
}

std::optional<qint64> RequestJson::integer(const Json &object, const char *key) {
    const Json *value = memberOrNull(object, key);
    if (!value)
        return std::nullopt;
    // A number with a fraction part, even 5.0, is refused. The unsigned check stops
    // 9223372036854775808, one above the qint64 maximum, from turning negative in the conversion
    // below.
    if (!value->is_number_integer() ||
        (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max())))
        refuse(key, u"an integer");
    return value->get<qint64>();
}

std::optional<QList<Json>> RequestJson::list(const Json &object, const char *key) {
    const Json *value = memberOrNull(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        refuse(key, u"an array");
    return QList<Json>(value->begin(), value->end());
}
