/*
 * Reads typed fields from a borrowed JSON object. The typed readers go through value(), which
 * treats null as absent, and then convert what they find, while has() asks about the bare key. The
 * object is held by reference, so the JSON must outlive the reader.
 */
#include "intake_object.h"

#include "record_json.h"
#include "utils/intake_values.h"

IntakeObject::IntakeObject(const Json &object, const char *what)
    : _object(object) {
    requireObject(object, what);
}

bool IntakeObject::has(const char *key) const {
    return _object.contains(key);
}

const Json *IntakeObject::value(const char *key) const {
    return presentValue(_object, key);
}

std::optional<QString> IntakeObject::text(const char *key) const {
    const Json *found = value(key);
    return found ? textForm(*found) : std::nullopt;
}

QString IntakeObject::textOrEmpty(const char *key) const {
    return text(key).value_or(QString());
}

bool IntakeObject::flag(const char *key) const {
    const Json *found = value(key);
    // Nothing is converted here: the number 1 and the text "true" both give false.
    return found && found->is_boolean() && found->get<bool>();
}

double IntakeObject::number(const char *key) const {
    const Json *found = value(key);
    return found ? parseDouble(*found) : 0;
}

std::optional<qint64> IntakeObject::integer(const char *key) const {
    const Json *found = value(key);
    if (!found)
        return std::nullopt;
    // A text such as "12" is refused too; absent and null have already returned none.
    if (!found->is_number())
        throwWrongKind(key, "a number", *found);
    return truncatedInteger(*found);
}

std::optional<DateTime> IntakeObject::time(const char *key) const {
    return parseDateTime(text(key));
}
