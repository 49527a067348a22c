#pragma once

#include <QCoroTask>
#include <QLocale>
#include <QString>

// The UI language, kept in the preference "app_locale" as the language code, or the language code,
// "_" and the country code (he_IL, en_US, ar_SA). Language codes are canonical: QLocale reads the
// deprecated ones (iw, in, ji …) as the current languages and writes only current codes.
class LocaleService {
public:
    // The stored locale; Hebrew (Israel) when none is stored.
    QLocale getLocale() const;
    // Stores the locale; the task completes when it is on disk and throws KordalError when it could not
    // be written.
    QCoro::Task<> setLocale(const QLocale &locale);

    // A stored code: split at "_", exactly two parts give language and country, any other number the
    // first part alone (QLocale then fills in the language's main country). A language QLocale does not
    // know gives the C locale.
    static QLocale parseLocale(const QString &code);
    static bool isRTL(const QLocale &locale);
    // "עברית", "English" and "العربية" for the three UI languages; any other language's code.
    static QString getLocaleDisplayName(const QLocale &locale);
};
