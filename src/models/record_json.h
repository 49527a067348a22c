#pragma once

#include "utils/date_time.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"

#include <QDebug>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

// What the record readers and writers share.

// The value under the key, or nullptr when the key is absent or holds null.
const Json *presentValue(const Json &object, const char *key);

// Throws FormatError: "<key>" must be <expected>, got <kind of value>.
[[noreturn]] void throwWrongKind(const char *key, const char *expected, const Json &value);

// Throw FormatError for an element of the list under the key: one that is not an object, and one
// whose reading failed (the element's place goes in front of the message).
[[noreturn]] void throwWrongElement(const char *key, qsizetype index, const Json &element);
[[noreturn]] void throwInElement(const char *key, qsizetype index, const FormatError &error);

// Throws FormatError unless the value is a JSON object.
void requireObject(const Json &value, const char *what);

// The list under the key, each element read by `read`: absent or null gives an empty list; anything
// but an array of objects throws FormatError, and so does `read`, with the element's place in front.
template<typename Reader> auto readObjectList(const Json &object, const char *key, Reader read) {
    QList<std::invoke_result_t<Reader, const Json &>> records;
    const Json *list = presentValue(object, key);
    if (!list)
        return records;
    if (!list->is_array())
        throwWrongKind(key, "an array", *list);
    records.reserve(qsizetype(list->size()));
    for (const Json &element : *list) {
        if (!element.is_object())
            throwWrongElement(key, records.size(), element);
        try {
            records.append(read(element));
        } catch (const FormatError &error) {
            throwInElement(key, records.size(), error);
        }
    }
    return records;
}

template<typename Record> Json jsonList(const QList<Record> &records) {
    Json list = Json::array();
    for (const Record &record : records)
        list.push_back(record.toJson());
    return list;
}

// Optional values are written as JSON null when they are none.
Json jsonOrNull(const std::optional<QString> &text);
Json jsonOrNull(const std::optional<qint64> &number);
Json jsonOrNull(const std::optional<DateTime> &time);

// Records print as their JSON form, so a failed comparison shows every field.
QDebug debugRecord(QDebug debug, const char *type, const Json &json);
