#include "json_helpers.h"

#include "kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts bracket nesting outside string literals; malformed text is left for the parser to reject.
bool nestsDeeperThan(const QByteArray &text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

Json parseJson(const QByteArray &text) {
    if (nestsDeeperThan(text, maxJsonDepth))
        throw FormatError(u"JSON nested deeper than %1 levels"_s.arg(maxJsonDepth));
    try {
        return Json::parse(text.cbegin(), text.cend());
    } catch (const Json::exception &error) {
        throw FormatError(QString::fromUtf8(error.what()));
    }
}

Json parseJson(const QString &text) {
    return parseJson(text.toUtf8());
}

QString toQString(const Json &value) {
    if (!value.is_string())
        throw FormatError(u"Expected a JSON string, got %1"_s.arg(QString::fromUtf8(value.type_name())));
    const auto &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const Json *memberOrNull(const Json &object, const char *key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

Json toJson(const QString &text) {
    return Json(text.toStdString());
}

Json toJsonOrNull(const std::optional<QString> &text) {
    return text ? toJson(*text) : Json(nullptr);
}

QByteArray dumpJson(const Json &value, int indent) {
    const std::string text = value.dump(indent, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString dumpJsonText(const Json &value, int indent) {
    return QString::fromUtf8(dumpJson(value, indent));
}
