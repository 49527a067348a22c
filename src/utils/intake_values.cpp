/*
 * Turns JSON values and strings into text, numbers and times, answering unusable text with none or
 * 0. The number parsers trim blanks and check the shape themselves before std::from_chars
 * converts, because that function also accepts words such as "inf". parseDouble sends values that
 * are not numbers through textForm and parseDecimal, so the string "12.5" and the number 12.5 give
 * the same result.
 */
#include "intake_values.h"

#include "blanks.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shortest round-trip digits of a finite double, written as JavaScript writes numbers, with ".0"
// after a fixed-point number that has no fraction.
QString shortestText(double value) {
    // The longest shortest-form double in scientific notation takes 24 characters, so the
    // conversion cannot run out of room.
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, std::size_t(written.ptr - buffer));
    std::string sign;
    if (scientific.front() == '-') {
        sign = "-";
        scientific.remove_prefix(1);
    }
    const std::size_t exponentAt = scientific.find('e');
    std::string digits(1, scientific.front());
    // With a single digit, as in "5e+00", the "e" stands at index 1 and there is no point.
    // Otherwise the remaining digits start at index 2, after the point.
    if (exponentAt > 1)
        digits += scientific.substr(2, exponentAt - 2);
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(exponentAt + 1);
    // std::from_chars refuses a leading plus, so it is skipped; a minus is left for it to read.
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    const int digitCount = int(digits.size());
    const int pointAt = exponent + 1; // digits before the decimal point
    std::string text;
    // The digits are laid out around pointAt. 12.5 has digits "125" and pointAt 2; 1200 has "12"
    // and pointAt 4, giving "1200.0"; 0.00012 has "12" and pointAt -3, giving "0." with three
    // zeros and "12". At the edges, 1e-6 has pointAt -5 and stays "0.000001", while 1e-7 has -6
    // and becomes "1e-7".
    if (pointAt > 21 || pointAt <= -6) {
        text = digits.substr(0, 1);
        if (digitCount > 1)
            text += "." + digits.substr(1);
        text += (exponent >= 0 ? "e+" : "e-") + std::to_string(std::abs(exponent));
    } else if (pointAt >= digitCount) {
        text = digits + std::string(std::size_t(pointAt - digitCount), '0') + ".0";
    } else if (pointAt > 0) {
        text = digits.substr(0, std::size_t(pointAt)) + "." + digits.substr(std::size_t(pointAt));
    } else {
        text = "0." + std::string(std::size_t(-pointAt), '0') + digits;
    }
    return QString::fromLatin1(sign + text);
}

// Advances over ASCII digits and gives how many there were.
qsizetype skipDigits(QStringView text, qsizetype &position) {
    const qsizetype start = position;
    while (position < text.size() && isAsciiDigit(text[position]))
        ++position;
    return position - start;
}

bool matchesDecimal(QStringView text) {
    qsizetype position = 0;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-'))
        ++position;
    // Digits on both sides of the point count together, so ".5" and "5." match but "." does not.
    qsizetype mantissaDigits = skipDigits(text, position);
    if (position < text.size() && text[position] == u'.') {
        ++position;
        mantissaDigits += skipDigits(text, position);
    }
    if (mantissaDigits == 0)
        return false;
    if (position < text.size() && (text[position] == u'e' || text[position] == u'E')) {
        ++position;
        if (position < text.size() && (text[position] == u'+' || text[position] == u'-'))
            ++position;
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" do not match.
        if (skipDigits(text, position) == 0)
            return false;
    }
    return position == text.size();
}

} // namespace

std::optional<QString> textForm(const Json &value) {
    switch (value.type()) {
    case Json::value_t::string:
        return toQString(value);
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    // Unsigned values have their own case so that those above the signed 64-bit maximum keep their
    // digits.
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        // A non-finite number is written as null, so it reads as absent, as null does.
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional(shortestText(number)) : std::nullopt;
    }
    case Json::value_t::boolean:
        return value.get<bool>() ? u"true"_s : u"false"_s;
    case Json::value_t::array:
    case Json::value_t::object:
        return dumpJsonText(value);
    default:
        return std::nullopt;
    }
}

double parseDouble(const Json &value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? number : 0;
    }
    // Booleans, arrays and objects also pass through here; their text is no decimal number, so
    // they give 0.
    const auto text = textForm(value);
    return text ? parseDecimal(*text).value_or(0) : 0;
}

std::optional<double> parseDecimal(QStringView text) {
    const QString trimmed = trimBlanks(text);
    if (!matchesDecimal(trimmed))
        return std::nullopt;
    // The match above admits only ASCII characters, so this conversion loses nothing.
    const QByteArray ascii = trimmed.toLatin1();
    const char *begin = ascii.constData() + (ascii.startsWith('+') ? 1 : 0);
    const char *end = ascii.constData() + ascii.size();
    double number = 0;
    const auto parsed = std::from_chars(begin, end, number);
    // A well-formed number can still be too large: "1e999" passes the pattern but is out of range
    // here and gives none.
    if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<qint64> parseInteger(QStringView text) {
    const QString trimmed = trimBlanks(text);
    qsizetype position = (trimmed.startsWith(u'+') || trimmed.startsWith(u'-')) ? 1 : 0;
    // skipDigits moves position, so it must run before the comparison with the end. A lone sign
    // fails the first test, and "12a" fails the second.
    if (skipDigits(trimmed, position) == 0 || position != trimmed.size())
        return std::nullopt;
    const QByteArray ascii = trimmed.toLatin1();
    const char *begin = ascii.constData() + (ascii.startsWith('+') ? 1 : 0);
    const char *end = ascii.constData() + ascii.size();
    long long number = 0;
    const auto parsed = std::from_chars(begin, end, number);
    // Catches overflow: "9223372036854775808", one above the maximum, gives none and is not
    // clamped.
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return std::nullopt;
    return qint64(number);
}

qint64 truncateToInt64(double value) {
    // 2^63 is exact as a double; everything below it (and down to -2^63) converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // NaN compares false with both limits and would otherwise reach the cast, which is undefined
    // for it.
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

qint64 truncatedInteger(const Json &number) {
    // Must come before the integer test, which is also true for unsigned values; reading a large
    // one as signed would turn it negative.
    if (number.is_number_unsigned()) {
        const std::uint64_t value = number.get<std::uint64_t>();
        return value > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                         : qint64(value);
    }
    if (number.is_number_integer())
        return number.get<std::int64_t>();
    return truncateToInt64(number.get<double>());
}

std::optional<DateTime> parseDateTime(const std::optional<QString> &text) {
    return text ? DateTime::parse(*text) : std::nullopt;
}

std::optional<DateTime> parseDate(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    // The replacement works in place, so it is done on a copy. "2025/03/05" then parses, but
    // "2025/3/5" does not, because the month needs two digits.
    QString dashed = *text;
    return DateTime::parse(dashed.replace(u'/', u'-'));
}
