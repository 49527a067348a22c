#include "api_request_log_copy.h"

#include "api/api_route.h"
#include "http/http_request.h"
#include "preferences/credential_protector.h"
#include "utils/console.h"
#include "utils/decode_utf8_strict.h"
#include "utils/kordal_error.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

bool sameColumn(const std::string &name, QStringView column) {
    return QString::fromStdString(name).compare(column, Qt::CaseInsensitive) == 0;
}

bool isCredential(const QString &key) {
    const QStringList &credentials = CredentialProtector::credentialKeys();
    return std::any_of(credentials.begin(), credentials.end(), [&key](const QString &credential) {
        return credential.compare(key, Qt::CaseInsensitive) == 0;
    });
}

// The key values that the "data" object sets; none when one of them is not a text.
std::optional<QStringList> keysSetBy(const Json &data) {
    QStringList keys;
    for (const auto &[name, value] : data.items()) {
        if (!sameColumn(name, u"key"))
            continue;
        if (!value.is_string())
            return std::nullopt;
        keys.append(toQString(value));
    }
    return keys;
}

// The one key an update's condition picks: "key = ?" with one text argument, or "key = 'text'".
// Any other condition may reach any row.
std::optional<QString> keyChosenBy(const Json &body) {
    static const QRegularExpression condition(uR"(^\s*["`\[]?key["`\]]?\s*=\s*(?:(\?)|'([^']*)')\s*$)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    const auto where = body.find("where");
    if (where == body.end() || !where->is_string())
        return std::nullopt;
    const QRegularExpressionMatch match = condition.match(toQString(*where));
    if (!match.hasMatch())
        return std::nullopt;
    if (match.capturedLength(1) == 0)
        return match.captured(2);
    const auto args = body.find("whereArgs");
    if (args == body.end() || !args->is_array() || args->size() != 1 || !args->front().is_string())
        return std::nullopt;
    return toQString(args->front());
}

} // namespace

std::optional<QString> ApiRequestLogCopy::of(const HttpRequest &request) {
    if ((request.method != u"POST" && request.method != u"PUT") || request.body.isEmpty())
        return std::nullopt;
    QString text;
    try {
        text = decodeUtf8Strict(request.body);
    } catch (const std::exception &error) {
        console(u"Error reading request body: "_s + errorText(error));
        return std::nullopt;
    }
    const SettingsWrite write = settingsWriteOf(request);
    if (write == SettingsWrite::None)
        return cut(text);
    const std::optional<QString> masked = maskSettingsWrite(text, write == SettingsWrite::Update);
    if (!masked)
        return std::nullopt;
    return cut(*masked);
}

QString ApiRequestLogCopy::cut(const QString &text) {
    if (text.size() <= maxLength)
        return text;
    const qsizetype kept = text.at(maxLength - 1).isHighSurrogate() ? maxLength - 1 : maxLength;
    return text.left(kept) + u"..."_s;
}

std::optional<QString> ApiRequestLogCopy::maskSettingsWrite(const QString &body, bool update) {
    Json parsed;
    try {
        parsed = parseJson(body);
    } catch (const FormatError &) {
        return std::nullopt;
    }
    if (!parsed.is_object())
        return body;
    const auto data = parsed.find("data");
    if (data == parsed.end() || !data->is_object() || keysAreKnownAndPlain(parsed, *data, update))
        return body;
    for (auto &[name, value] : data->items()) {
        if (sameColumn(name, u"value"))
            value = "***";
    }
    return dumpJsonText(parsed);
}

ApiRequestLogCopy::SettingsWrite ApiRequestLogCopy::settingsWriteOf(const HttpRequest &request) {
    static const ApiRoute insert{u"POST"_s, u"/api/sqlite/tables/:tableName/insert"_s};
    static const ApiRoute update{u"PUT"_s, u"/api/sqlite/tables/:tableName/update"_s};
    const ApiRoute *route = insert.matches(request.path, request.method)   ? &insert
                            : update.matches(request.path, request.method) ? &update
                                                                           : nullptr;
    if (!route)
        return SettingsWrite::None;
    // SQLite names ignore letter case; the name is compared decoded, so no spelling of it slips by.
    const QString table = QString::fromUtf8(
        QByteArray::fromPercentEncoding(route->extractParams(request.path).value(u"tableName"_s).toUtf8()));
    if (table.trimmed().compare(u"settings", Qt::CaseInsensitive) != 0)
        return SettingsWrite::None;
    return route == &insert ? SettingsWrite::Insert : SettingsWrite::Update;
}

// The value of a row may be logged only when every row the body writes has a known key that holds no
// credential: the keys that "data" sets, and for an update the key its condition picks as well.
bool ApiRequestLogCopy::keysAreKnownAndPlain(const Json &body, const Json &data, bool update) {
    std::optional<QStringList> keys = keysSetBy(data);
    if (!keys)
        return false;
    if (update) {
        const std::optional<QString> chosen = keyChosenBy(body);
        if (!chosen)
            return false;
        keys->append(*chosen);
    }
    return !keys->isEmpty() && std::none_of(keys->begin(), keys->end(), isCredential);
}
