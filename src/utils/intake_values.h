#pragma once

#include "date_time.h"
#include "json_helpers.h"

#include <QString>
#include <QStringView>

#include <optional>

// The lenient value rules shared by every reader of point-of-sale JSON.

// The text form of a JSON value: a string as it is; an integer as its digits; any other number as its
// shortest round-trip text with at least one digit after the point ("12.0", "12.5"), in exponent form
// from 1e21 and below 1e-6 as JavaScript writes numbers; true and false as "true" and "false"; an array
// or object as its compact JSON; null (absent) gives none.
std::optional<QString> textForm(const Json &value);

// 0 for none; otherwise the value's text form as a decimal number, 0 when it does not parse or is not
// finite.
double parseDouble(const Json &value);

// A decimal number: optional sign, digits with an optional fraction, optional exponent, blanks
// around it allowed. No "nan", "inf" or hex; none when the text does not match or the value is not
// finite.
std::optional<double> parseDecimal(QStringView text);

// A decimal integer with an optional sign and blanks around it; none when it does not match or does
// not fit in 64 bits.
std::optional<qint64> parseInteger(QStringView text);

// The number truncated towards zero and clamped to the 64-bit range; NaN gives 0.
qint64 truncateToInt64(double value);

// A JSON number truncated to an integer, clamped to the 64-bit range. The value must be a number.
qint64 truncatedInteger(const Json &number);

// None for none; otherwise the time the text gives (DateTime::parse), none when it does not parse.
std::optional<DateTime> parseDateTime(const std::optional<QString> &text);

// parseDateTime after every "/" in the text is turned into "-".
std::optional<DateTime> parseDate(const std::optional<QString> &text);
