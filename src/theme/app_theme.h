#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

#include <array>

// The two looks of the application. A key is stored by its name in the setting "app_theme".
enum class AppThemeKey { hiTech, israeliNature };

// One theme choice as the settings page offers it.
struct ThemeLook;

// One theme as the widgets get it: the palette and the one application style sheet built from its look.
struct ThemeData;

struct AppThemeOption {
    AppThemeKey key = AppThemeKey::hiTech;
    QString title;
    QString description;
    std::array<QColor, 3> colors;
};

class QWidget;

class AppTheme {
public:
    // The key whose name equals the text exactly; hiTech for any other text.
    static AppThemeKey fromStorage(const QString &text);
    static QString storageName(AppThemeKey key);
    // "AppThemeKey." followed by the name, as messages show it.
    static QString displayName(AppThemeKey key);
    static const QList<AppThemeOption> &options();

    // The complete theme of the key, built anew on every call.
    static ThemeData themeData(AppThemeKey key);
    static ThemeLook buildHiTechTheme();
    static ThemeLook buildIsraeliNatureTheme();
    // Makes the theme the whole application's: its palette and its style sheet.
    static void apply(const ThemeData &theme);

    // What goes around the page stack: under hiTech the child itself; under israeliNature a new
    // background widget holding the child over the theme's plain fill, the child's pages and scroll
    // viewports left transparent so the fill shows through.
    static QWidget *wrapWithBackground(QWidget *child, AppThemeKey key);
};
