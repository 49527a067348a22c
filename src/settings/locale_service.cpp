/*
 * Keeps the UI language as a short text code in the preference store and turns it back into a
 * QLocale when it is read. Writing and parsing are two halves of one format, so the separator and
 * the order of the parts must change together. Text direction and display name follow from the
 * language alone; the territory plays no part in them.
 */
#include "locale_service.h"

#include "preferences/preference_store.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString localeKey = u"app_locale"_s;
}

QLocale LocaleService::getLocale() const {
    const std::optional<QString> stored = PreferenceStore::instance().getString(localeKey);
    if (!stored)
        return QLocale(QLocale::Hebrew, QLocale::Israel);
    return parseLocale(*stored);
}

QCoro::Task<> LocaleService::setLocale(const QLocale &locale) {
    QString code = QLocale::languageToCode(locale.language());
    // A locale without a territory is stored as the bare language code; Hebrew with Israel becomes
    // "he" + "_" + "IL".
    if (locale.territory() != QLocale::AnyTerritory)
        code += u'_' + QLocale::territoryToCode(locale.territory());
    return PreferenceStore::instance().setString(localeKey, code);
}

QLocale LocaleService::parseLocale(const QString &code) {
    // Empty parts are kept, so even an empty code gives one part and first() has something to
    // read; that part matches no language and ends in the C locale.
    const QStringList parts = code.split(u'_');
    const QLocale::Language language = QLocale::codeToLanguage(parts.first());
    if (language == QLocale::AnyLanguage)
        return QLocale::c();
    if (parts.size() == 2)
        return QLocale(language, QLocale::codeToTerritory(parts.last()));
    return QLocale(language);
}

bool LocaleService::isRTL(const QLocale &locale) {
    return locale.language() == QLocale::Hebrew || locale.language() == QLocale::Arabic;
}

QString LocaleService::getLocaleDisplayName(const QLocale &locale) {
    switch (locale.language()) {
    case QLocale::Hebrew:
        return u"עברית"_s;
    case QLocale::English:
        return u"English"_s;
    case QLocale::Arabic:
        return u"العربية"_s;
    default:
        return QLocale::languageToCode(locale.language());
    }
}
