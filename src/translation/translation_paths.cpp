/*
 * Builds the translation files' paths from one root, so the item paths follow whatever rootFolder
 * gives.
 */
#include "translation_paths.h"

#include "utils/paths.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

const QStringList &TranslationPaths::languageCodes() {
    static const QStringList codes{u"he"_s, u"en"_s, u"ar"_s};
    return codes;
}

QString TranslationPaths::fileName(const QString &languageCode) {
    return u"app_"_s + languageCode + u".arb"_s;
}

QString TranslationPaths::rootFolder() {
    // Worked out anew at each call: after a change of working directory, paths returned earlier no
    // longer match.
    return Paths::join(QDir::currentPath(), {u"lib"_s, u"l10n"_s});
}

QString TranslationPaths::itemsFolder() {
    return Paths::join(rootFolder(), {u"items"_s});
}

QString TranslationPaths::itemFile(const QString &languageCode) {
    return Paths::join(itemsFolder(), {fileName(languageCode)});
}
