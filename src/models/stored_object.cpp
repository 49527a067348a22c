/*
 * Checks and converts the fields of one JSON object, throwing FormatError at the first that breaks
 * the rules. Mandatory fields go through required and optional ones through value, and each getter
 * then tests the kind before converting. An instance holds only a reference, so the JSON must
 * outlive it.
 */
#include "stored_object.h"

#include "record_json.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

StoredObject::StoredObject(const Json &object, const char *what)
    : _object(object) {
    requireObject(object, what);
}

const Json *StoredObject::value(const char *key) const {
    return presentValue(_object, key);
}

const Json &StoredObject::required(const char *key) const {
    const auto found = _object.find(key);
    // Only absence is caught here. A null passes on to the getter's kind check, where text reports
    // it as must be a string, got null.
    if (found == _object.end())
        throw FormatError(u"\"%1\" is missing"_s.arg(QLatin1StringView(key)));
    return *found;
}

QString StoredObject::text(const char *key) const {
    const Json &found = required(key);
    if (!found.is_string())
        throwWrongKind(key, "a string", found);
    return toQString(found);
}

std::optional<QString> StoredObject::optionalText(const char *key) const {
    const Json *found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_string())
        throwWrongKind(key, "a string", *found);
    return toQString(*found);
}

QString StoredObject::textOr(const char *key, const QString &fallback) const {
    // The fallback covers absent and null only: an empty string is kept, and a wrong kind throws.
    return optionalText(key).value_or(fallback);
}

qint64 StoredObject::integer(const char *key) const {
    const Json &found = required(key);
    const QLatin1StringView name(key);
    // Tested apart because the JSON type name is "number" for reals and integers alike, which
    // would make the general message unclear.
    if (found.is_number_float())
        throw FormatError(u"\"%1\" must be an integer, got a real number"_s.arg(name));
    if (!found.is_number_integer())
        throwWrongKind(key, "an integer", found);
    // is_number_integer accepts unsigned values too, and 9223372036854775808 would turn negative
    // in the conversion below.
    if (found.is_number_unsigned() &&
        found.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        throw FormatError(u"\"%1\" is beyond the 64-bit range"_s.arg(name));
    return found.get<std::int64_t>();
}

double StoredObject::numberOr(const char *key, double fallback) const {
    const Json *found = value(key);
    if (!found)
        return fallback;
    // Integers pass as well, so 5 reads as 5.0.
    if (!found->is_number())
        throwWrongKind(key, "a number", *found);
    return found->get<double>();
}

bool StoredObject::flag(const char *key) const {
    const Json *found = value(key);
    if (!found)
        return false;
    if (!found->is_boolean())
        throwWrongKind(key, "true or false", *found);
    return found->get<bool>();
}

DateTime StoredObject::time(const char *key) const {
    const Json &found = required(key);
    if (!found.is_string())
        throwWrongKind(key, "an ISO-8601 time text", found);
    const auto time = DateTime::parse(toQString(found));
    if (!time)
        throw FormatError(u"\"%1\" is not an ISO-8601 time"_s.arg(QLatin1StringView(key)));
    return *time;
}

std::optional<DateTime> StoredObject::optionalTime(const char *key) const {
    // With absent and null gone, time can fail only on a wrong kind or an unreadable text.
    if (!value(key))
        return std::nullopt;
    return time(key);
}

std::optional<Json> StoredObject::optionalObject(const char *key) const {
    const Json *found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_object())
        throwWrongKind(key, "an object", *found);
    // Returns a copy, which stays usable after the source object is gone.
    return *found;
}
