#pragma once

#include <QString>
#include <QStringList>

// Where the translation files lie: the root set in "lib/l10n" and the item set in its "items" folder,
// both under the process's current working directory, one "app_<code>.arb" per language.
class TranslationPaths {
public:
    // "he", "en", "ar", in the order files are handled.
    static const QStringList &languageCodes();
    static QString fileName(const QString &languageCode);

    static QString rootFolder();
    static QString itemsFolder();
    static QString itemFile(const QString &languageCode);
};
