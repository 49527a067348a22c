#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <array>

// The two looks of the application. A key is stored by its name in the setting "app_theme".
enum class AppThemeKey { hiTech, israeliNature };

// One theme choice as the settings page offers it.
struct AppThemeOption {
    AppThemeKey key = AppThemeKey::hiTech;
    QString title;
    QString description;
    std::array<QColor, 3> colors;
};

class AppTheme {
public:
    // The key whose name equals the text exactly; hiTech for any other text.
    static AppThemeKey fromStorage(const QString &text);
    static QString storageName(AppThemeKey key);
    // "AppThemeKey." followed by the name, as messages show it.
    static QString displayName(AppThemeKey key);
    static const QList<AppThemeOption> &options();
};
