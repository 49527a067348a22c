#pragma once

#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QString>

#include <optional>

// Strict reading of one stored-form JSON object: a required key must be there with the right kind of
// value, an optional one must have the right kind or be absent or null. Every violation throws
// FormatError naming the key; nothing is defaulted in its place.
class StoredObject {
public:
    // Throws FormatError when the value is not a JSON object; `what` names it in the message.
    StoredObject(const Json &object, const char *what);

    // The value, or nullptr when absent or null.
    const Json *value(const char *key) const;

    QString text(const char *key) const;
    std::optional<QString> optionalText(const char *key) const;
    QString textOr(const char *key, const QString &fallback) const;
    // An integer, not a real such as 2.0.
    qint64 integer(const char *key) const;
    double numberOr(const char *key, double fallback) const;
    // true or false; false when absent or null.
    bool flag(const char *key) const;
    DateTime time(const char *key) const;
    std::optional<DateTime> optionalTime(const char *key) const;
    std::optional<Json> optionalObject(const char *key) const;

private:
    const Json &required(const char *key) const;

    const Json &_object;
};
