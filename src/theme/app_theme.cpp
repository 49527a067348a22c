/*
 * Maps theme keys to their stored text and back, and holds the texts and sample colours of the two
 * choices. Reading compares against the same function that supplies the stored name, so the two
 * directions cannot drift apart.
 */
#include "app_theme.h"

using namespace Qt::Literals::StringLiterals;

AppThemeKey AppTheme::fromStorage(const QString &text) {
    if (text == storageName(AppThemeKey::israeliNature))
        return AppThemeKey::israeliNature;
    return AppThemeKey::hiTech;
}

QString AppTheme::storageName(AppThemeKey key) {
    switch (key) {
    case AppThemeKey::israeliNature:
        return u"israeliNature"_s;
    case AppThemeKey::hiTech:
        break;
    }
    // Also reached by a value outside the enum, so a name is returned for any key.
    return u"hiTech"_s;
}

QString AppTheme::displayName(AppThemeKey key) {
    return u"AppThemeKey."_s + storageName(key);
}

const QList<AppThemeOption> &AppTheme::options() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<AppThemeOption> all{
        {AppThemeKey::hiTech,
         u"HiTech"_s,
         u"Clean glass surfaces, cool light, and an iPhone-inspired UI."_s,
         {QColor(0x0F172A), QColor(0x2563EB), QColor(0x7DD3FC)}},
        {AppThemeKey::israeliNature,
         u"Israeli Nature"_s,
         u"Olive, stone, and sky tones inspired by local landscapes."_s,
         {QColor(0x6B8E23), QColor(0xC97B36), QColor(0x4A90A4)}},
    };
    return all;
}
