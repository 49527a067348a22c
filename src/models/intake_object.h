#pragma once

#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QString>

#include <optional>

// Lenient reading of one point-of-sale JSON object: text fields take the text form of whatever they
// hold, numbers that do not parse give 0, times that do not parse give none, and null counts as
// absent. Only a non-number under an integer key is refused.
class IntakeObject {
public:
    // Throws FormatError when the value is not a JSON object; `what` names it in the message.
    IntakeObject(const Json &object, const char *what);

    const Json &json() const { return _object; }
    // The key is there, whatever its value (null included).
    bool has(const char *key) const;
    // The value, or nullptr when absent or null.
    const Json *value(const char *key) const;

    std::optional<QString> text(const char *key) const;
    QString textOrEmpty(const char *key) const;
    // True only for the JSON value true.
    bool flag(const char *key) const;
    // parseDouble of the value.
    double number(const char *key) const;
    // Truncated to an integer and clamped; none when absent. Throws FormatError for a non-number.
    std::optional<qint64> integer(const char *key) const;
    // parseDateTime of the text form.
    std::optional<DateTime> time(const char *key) const;

private:
    const Json &_object;
};
