/*
 * Reads the printer section's texts into numbers and builds from them the print configuration, the
 * edited copies and the messages. wholeNumber does the parsing, and wholeNumberOr adds the
 * fallback that scanPort, configFor, withPort and withCopies share. Each with function takes the
 * copies by value and returns them changed, so the caller's own stay as they were until it assigns
 * the result.
 */
#include "printer_form.h"

#include "printer/printer_profile.h"
#include "utils/blanks.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace PrinterForm {

std::optional<int> wholeNumber(const QString &text) {
    const QString trimmed = trimBlanks(text);
    qsizetype start = 0;
    bool negative = false;
    if (!trimmed.isEmpty() && (trimmed.front() == u'+' || trimmed.front() == u'-')) {
        negative = trimmed.front() == u'-';
        start = 1;
    }
    // Catches an empty text and a lone sign alike, as neither has a digit left to read.
    if (start == trimmed.size())
        return std::nullopt;
    // One more than int's maximum, so that the magnitude of int's minimum fits: "-2147483648"
    // comes through exactly, while "2147483648" is cut to 2147483647 at the end.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (qsizetype index = start; index < trimmed.size(); ++index) {
        if (!isAsciiDigit(trimmed.at(index)))
            return std::nullopt;
        // Capped at each digit, so a text of any length stays far inside qint64: the largest step
        // is 2147483648 * 10 + 9.
        magnitude = std::min(limit, magnitude * 10 + (trimmed.at(index).unicode() - u'0'));
    }
    if (negative)
        return int(std::max(-magnitude, qint64(std::numeric_limits<int>::min())));
    return int(std::min(magnitude, qint64(std::numeric_limits<int>::max())));
}

int wholeNumberOr(const QString &text, int fallback) {
    return wholeNumber(text).value_or(fallback);
}

QString digitsOnly(const QString &text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

int scanPort(const QString &portText) {
    return wholeNumberOr(portText, defaultPort);
}

QString scanPortName(const QString &portText) {
    const QString trimmed = trimBlanks(portText);
    return trimmed.isEmpty() ? QString::number(defaultPort) : trimmed;
}

QString notFoundMessage(const QString &portText) {
    return u"לא נמצאו התקנים בפורט "_s + scanPortName(portText) + u" ברשת המקומית"_s;
}

PrinterConfig configFor(PrintKind kind, const SettingsFieldTexts &fields, const SettingsCopies &copies) {
    // The address, port and copies come from the field texts, while the profile and code page come
    // from the copies.
    return PrinterConfig{
        .enabled = true,
        .ip = trimBlanks(fields.labelPrinterIp),
        .port = wholeNumberOr(fields.labelPrinterPort, defaultPort),
        .copies = kind == PrintKind::diagnosis ? 1 : wholeNumberOr(fields.labelPrinterCopies, defaultCopies),
        .profileId = copies.labelPrinterProfile,
        .codepage = copies.labelPrinterCodepage,
    };
}

SettingsCopies withIp(SettingsCopies copies, const QString &text) {
    copies.labelPrinterIp = text;
    return copies;
}

SettingsCopies withPort(SettingsCopies copies, const QString &text) {
    copies.labelPrinterPort = wholeNumberOr(text, defaultPort);
    return copies;
}

SettingsCopies withCopies(SettingsCopies copies, const QString &text) {
    copies.labelPrinterCopies = wholeNumberOr(text, defaultCopies);
    return copies;
}

SettingsCopies withProfile(SettingsCopies copies, const QString &profileId) {
    copies.labelPrinterProfile = profileId;
    // Overwrites the code page held until now, even one that differed from the old profile's
    // default.
    copies.labelPrinterCodepage = PrinterProfile::fromId(profileId).defaultCodepage;
    return copies;
}

QString invalidConfigStatus() {
    return u"❌ כתובת IP חסרה או פורט לא תקין"_s;
}

QString successStatus(PrintKind kind) {
    return kind == PrintKind::test ? u"✅ הדפסת הבדיקה נשלחה בהצלחה"_s
                                   : u"✅ הדפסת אבחון נשלחה — בחר את הסקשן עם עברית תקינה"_s;
}

QString failureStatus(const QString &message) {
    return u"❌ "_s + message;
}

QString errorStatus(const QString &error) {
    return u"❌ שגיאה: "_s + error;
}

bool isSuccessStatus(const QString &status) {
    // Relies on both successStatus texts starting with this mark and on the failure texts starting
    // with another.
    return status.startsWith(u"✅"_s);
}

} // namespace PrinterForm
