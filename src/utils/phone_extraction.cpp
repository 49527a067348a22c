/*
 * Finds phone numbers with a hand-written matcher, to extract the first one or to mask them.
 * matchAt() tries the number forms at one position and leaves the counting to
 * digitsWithSeparators(); extraction and text masking both walk a text with it. Masking a text
 * first replaces the values of members named with "phone", then scans the result for further
 * numbers. The Json form walks the document and hands its strings to the text form.
 */
#include "phone_extraction.h"

#include "blanks.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isSeparator(QChar c) {
    return isBlank(c) || c == u'-';
}

// Greedy {min,max} digits from `start`, each digit possibly preceded by blanks and dashes: the length
// taken (up to the last digit), or -1 when fewer than min digits follow. Separators do not count as
// digits, so "050-1234567" keeps its last digit.
qsizetype digitsWithSeparators(QStringView text, qsizetype start, int min, int max) {
    qsizetype end = start;
    int digits = 0;
    while (digits < max) {
        // next looks ahead over separators while end moves only once a digit is found, so a blank
        // or dash behind the number stays outside the match.
        qsizetype next = end;
        while (next < text.size() && isSeparator(text[next]))
            ++next;
        if (next >= text.size() || !isAsciiDigit(text[next]))
            break;
        ++digits;
        end = next + 1;
    }
    return digits >= min ? end - start : -1;
}

bool hasAt(QStringView text, qsizetype position, QStringView literal) {
    return text.sliced(position).startsWith(literal);
}

// Length of the match that starts at `position`, trying the three alternatives in order; -1 for none.
qsizetype matchAt(QStringView text, qsizetype position) {
    const qsizetype rest = text.size() - position;
    if (rest >= 2 && text[position] == u'0' && text[position + 1] >= u'2' && text[position + 1] <= u'9') {
        // For "050-1234567" the prefix is "05" and the count runs over "0-1234567", 9 characters
        // with 8 digits, so the match is 11 long.
        if (const qsizetype count = digitsWithSeparators(text, position + 2, 7, 8); count >= 0)
            return 2 + count;
    }
    if (rest >= 3 && hasAt(text, position, u"05") && isAsciiDigit(text[position + 2])) {
        if (const qsizetype count = digitsWithSeparators(text, position + 3, 7, 7); count >= 0)
            return 3 + count;
    }
    // At a "+" only the second prefix can match, which makes the sign part of the match, so
    // masking replaces it too.
    for (const QStringView prefix : {QStringView(u"972"), QStringView(u"+972")}) {
        if (rest >= prefix.size() && hasAt(text, position, prefix)) {
            if (const qsizetype count = digitsWithSeparators(text, position + prefix.size(), 8, 9);
                count >= 0)
                return prefix.size() + count;
        }
    }
    return -1;
}

} // namespace

std::optional<QString> extractPhoneFromText(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    // The leftmost match decides: its digits are returned or refused, and later numbers in the
    // text are not tried.
    for (qsizetype position = 0; position < text->size(); ++position) {
        const qsizetype length = matchAt(*text, position);
        if (length < 0)
            continue;
        QString digits;
        for (const QChar c : QStringView(*text).sliced(position, length)) {
            if (!isBlank(c) && c != u'-' && c != u'+')
                digits.append(c);
        }
        if (digits.size() < 9 || digits.size() > 12)
            return std::nullopt;
        // "+972 50-1234567" is reduced to "972501234567" and becomes "0501234567"; with only 8
        // digits after 972 the number keeps its prefix.
        if (digits.size() == 12 && digits.startsWith(u"972"_s))
            return u'0' + digits.sliced(3);
        return digits;
    }
    return std::nullopt;
}

std::optional<QString> orderPhoneNumber(const std::optional<QString> &phoneIndexed,
                                        const std::optional<QString> &customerPhone,
                                        const std::optional<QString> &customerName) {
    if (phoneIndexed && !phoneIndexed->isEmpty())
        return phoneIndexed;
    if (customerPhone && !customerPhone->isEmpty())
        return customerPhone;
    return extractPhoneFromText(customerName);
}

QString maskedPhone(const QString &phone) {
    // Below 5 characters the first 3 and the last 2 would overlap and show the whole value.
    if (phone.size() < 5)
        return u"***"_s;
    return phone.left(3) + u"***"_s + phone.right(2);
}

namespace {

bool namesPhone(QStringView name) {
    return name.contains(u"phone", Qt::CaseInsensitive);
}

// A value of fewer than 5 digits (no number, a length) or one a sender masked already (in a form of its
// own) stays as it is.
QString maskedMemberValue(const QString &value) {
    const auto digits = std::count_if(value.begin(), value.end(), isAsciiDigit);
    return digits < 5 || value.contains(u"***"_s) ? value : maskedPhone(value);
}

QString maskedMemberValues(const QString &text) {
    // A member named with "phone" and its text or number value, as JSON writes them.
    static const QRegularExpression member(uR"(("[^"\\]*"\s*:\s*)("(?:[^"\\]|\\.)*"|-?[0-9][0-9.eE+-]*))"_s);
    QString masked;
    // copied is the end of the input already written out; a skipped match leaves it alone, so its
    // text goes along with the next slice.
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &match : member.globalMatch(text)) {
        if (!namesPhone(match.capturedView(1)))
            continue;
        QStringView value = match.capturedView(2);
        if (value.startsWith(u'"'))
            value = value.sliced(1, value.size() - 2);
        const QString maskedValue = maskedMemberValue(value.toString());
        // An unchanged value is left as written, so a short number does not turn into a quoted
        // text.
        if (maskedValue == value)
            continue;
        masked += QStringView(text).sliced(copied, match.capturedStart(2) - copied);
        // The quotes are added for numbers too, since 501***67 without them would not be JSON.
        masked += u'"' + maskedValue + u'"';
        copied = match.capturedEnd(2);
    }
    masked += QStringView(text).sliced(copied);
    return masked;
}

} // namespace

QString maskPhoneNumbers(const QString &text) {
    // Members go first, while their values are whole; the "***" put into them then breaks up their
    // digits for the scan below.
    const QString members = maskedMemberValues(text);
    QString masked;
    masked.reserve(members.size());
    for (qsizetype position = 0; position < members.size();) {
        // A number may not start inside a run of digits: in "12050-1234567" the "050" follows a
        // digit, so the text stays as it is.
        const bool continuesDigits = position > 0 && isAsciiDigit(members[position - 1]);
        const qsizetype length = continuesDigits ? -1 : matchAt(members, position);
        if (length < 0) {
            masked += members[position++];
            continue;
        }
        QString digits;
        for (const QChar c : QStringView(members).sliced(position, length)) {
            if (isAsciiDigit(c))
                digits.append(c);
        }
        // The prefix is not made local here: "+972 50-1234567" is written as "972***67".
        masked += maskedPhone(digits);
        position += length;
    }
    return masked;
}

Json maskPhoneNumbers(Json value) {
    if (value.is_string())
        return toJson(maskPhoneNumbers(toQString(value)));
    if (value.is_array()) {
        for (Json &element : value)
            element = maskPhoneNumbers(std::move(element));
    } else if (value.is_object()) {
        for (auto &[name, member] : value.items()) {
            // A member named with "phone" that holds an object or array is walked like any other,
            // so the names inside it decide.
            if (!namesPhone(QString::fromStdString(name)) || !(member.is_string() || member.is_number())) {
                member = maskPhoneNumbers(std::move(member));
                continue;
            }
            const QString given =
                member.is_string() ? toQString(member) : QString::fromStdString(member.dump());
            // Assigned only on a change, which keeps a short number a number; 501234567 becomes
            // the text "501***67".
            if (const QString masked = maskedMemberValue(given); masked != given)
                member = toJson(masked);
        }
    }
    return value;
}
