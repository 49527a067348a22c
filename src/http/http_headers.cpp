/*
 * Keeps header fields in a plain list, so one name may occur several times, and finds them by a
 * linear search that ignores letter case. Lookup, membership and replacement all use the same name
 * comparison. The token and blank helpers hold no state and serve code that reads or checks
 * fields.
 */
#include "http_headers.h"

#include <algorithm>

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields)
    : _fields(fields) {}

HttpHeaders::HttpHeaders(QList<Field> fields)
    : _fields(std::move(fields)) {}

bool HttpHeaders::sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HttpHeaders::isTokenChar(char c) {
    static constexpr QByteArrayView punctuation = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           punctuation.contains(c);
}

bool HttpHeaders::isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

QByteArray HttpHeaders::withoutTrailingBlanks(QByteArray value) {
    qsizetype end = value.size();
    while (end > 0 && (value[end - 1] == ' ' || value[end - 1] == '\t'))
        --end;
    value.truncate(end);
    return value;
}

// An absent field and one with an empty value look the same here; contains() tells them apart.
QByteArray HttpHeaders::value(QByteArrayView name) const {
    for (const auto &[fieldName, fieldValue] : _fields) {
        if (sameName(fieldName, name))
            return fieldValue;
    }
    return {};
}

bool HttpHeaders::contains(QByteArrayView name) const {
    return std::any_of(_fields.cbegin(), _fields.cend(),
                       [name](const Field &field) { return sameName(field.first, name); });
}

void HttpHeaders::add(QByteArray name, QByteArray value) {
    _fields.append({std::move(name), std::move(value)});
}

void HttpHeaders::set(QByteArray name, QByteArray value) {
    // The lambda holds name by reference, so the removal must finish before name is moved into
    // add(). The new field lands at the end, not where the old one stood.
    _fields.removeIf([&name](const Field &field) { return sameName(field.first, name); });
    add(std::move(name), std::move(value));
}

QDebug operator<<(QDebug debug, const HttpHeaders &headers) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "HttpHeaders(";
    for (qsizetype i = 0; i < headers.fields().size(); ++i)
        debug << (i ? ", " : "") << headers.fields()[i].first.constData();
    debug << ')';
    return debug;
}
