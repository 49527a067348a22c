#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDebug>
#include <QList>

#include <initializer_list>
#include <utility>

// Header fields in the order they were sent or set. Names compare without regard to ASCII letter case,
// as HTTP wants; values are kept as their bytes.
class HttpHeaders {
public:
    using Field = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);
    explicit HttpHeaders(QList<Field> fields);

    // The first field of that name: its value, or an empty value when there is none.
    QByteArray value(QByteArrayView name) const;
    bool contains(QByteArrayView name) const;

    void add(QByteArray name, QByteArray value);
    // Replaces every field of that name by one field holding the value.
    void set(QByteArray name, QByteArray value);

    const QList<Field> &fields() const { return _fields; }
    bool operator==(const HttpHeaders &) const = default;

    static bool sameName(QByteArrayView a, QByteArrayView b);
    // A character HTTP allows in a token (method names, header field names): letters, digits and
    // "!#$%&'*+-.^_`|~".
    static bool isTokenChar(char c);
    // Not empty and token characters only.
    static bool isToken(QByteArrayView text);
    // A field value as read ends with the line: the blanks before its end are not part of it.
    static QByteArray withoutTrailingBlanks(QByteArray value);

private:
    QList<Field> _fields;
};

// Names only: values may hold credentials ("authorization", "x-api-key") and are never printed.
QDebug operator<<(QDebug debug, const HttpHeaders &headers);
