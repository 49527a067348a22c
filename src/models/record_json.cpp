/*
 * Supports the record readers and writers with a lookup that treats null as absent, builders of
 * FormatError messages, and writers that turn empty optionals into null. The throwing helpers name
 * the key, the element's index and the JSON kind found, and readObjectList in the header ties them
 * together for lists.
 */
#include "record_json.h"

using namespace Qt::Literals::StringLiterals;

const Json *presentValue(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    // Points into the caller's object, so it is valid only while that object lives and stays
    // unchanged.
    return &*found;
}

void throwWrongKind(const char *key, const char *expected, const Json &value) {
    throw FormatError(u"\"%1\" must be %2, got %3"_s.arg(QLatin1StringView(key), QLatin1StringView(expected),
                                                         QString::fromUtf8(value.type_name())));
}

namespace {

QString elementPlace(const char *key, qsizetype index) {
    return u"\"%1\"[%2]"_s.arg(QLatin1StringView(key)).arg(index);
}

} // namespace

void throwWrongElement(const char *key, qsizetype index, const Json &element) {
    throw FormatError(elementPlace(key, index) + u" must be an object, got "_s +
                      QString::fromUtf8(element.type_name()));
}

void throwInElement(const char *key, qsizetype index, const FormatError &error) {
    // Places stack up through nested lists: a string as third mandatory question of the first line
    // reads "order"[0]: "mandatory"[2] must be an object, got string.
    throw FormatError(elementPlace(key, index) + u": "_s + error.message());
}

void requireObject(const Json &value, const char *what) {
    if (!value.is_object())
        throw FormatError(u"%1 must be a JSON object, got %2"_s.arg(QLatin1StringView(what),
                                                                    QString::fromUtf8(value.type_name())));
}

Json jsonOrNull(const std::optional<QString> &text) {
    return text ? toJson(*text) : Json();
}

Json jsonOrNull(const std::optional<qint64> &number) {
    return number ? Json(*number) : Json();
}

Json jsonOrNull(const std::optional<DateTime> &time) {
    return time ? toJson(time->toIsoString()) : Json();
}

QDebug debugRecord(QDebug debug, const char *type, const Json &json) {
    // Puts the caller's quoting and spacing back on return, since the next line changes both on
    // the shared stream.
    const QDebugStateSaver saver(debug);
    debug.noquote().nospace() << type << '(' << dumpJsonText(json) << ')';
    return debug;
}
