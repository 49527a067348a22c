/*
 * Reduces phone numbers to digits with 972 in front and hides them in texts, where PhoneMask uses
 * the same normalising to find the international form too.
 */
#include "phone.h"

#include "utils/blanks.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype minimumDigits = 10;
constexpr qsizetype shortestSearchedForm = 5;

} // namespace

QString asciiDigits(const QString &text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

QString normalizeIlMsisdn(const QString &phone) {
    const QString digits = asciiDigits(phone);
    if (digits.isEmpty())
        return digits;
    // 050-1234567 is first reduced to 0501234567 and then becomes 972501234567.
    if (digits.startsWith(u'0'))
        return u"972"_s + digits.mid(1);
    if (digits.startsWith(u"972"_s))
        return digits;
    return u"972"_s + digits;
}

bool isValidIlMsisdn(const QString &phone) {
    // The count includes the added 972: 0501234 becomes 972501234, nine digits, and is refused.
    return !trimBlanks(phone).isEmpty() && normalizeIlMsisdn(phone).size() >= minimumDigits;
}

PhoneMask::PhoneMask(const QString &given, QString mask)
    : _mask(std::move(mask)) {
    for (const QString &form : {given, asciiDigits(given), normalizeIlMsisdn(given)}) {
        // A number given as plain digits equals its own digit form, so duplicates are skipped.
        if (form.size() >= shortestSearchedForm && !_forms.contains(form))
            _forms.append(form);
    }
    std::sort(_forms.begin(), _forms.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

QString PhoneMask::apply(QString text) const {
    for (const QString &form : _forms)
        text.replace(form, _mask);
    return text;
}
