#pragma once

#include "theme/app_theme.h"

#include <QWidget>

class ThemeBackground;

// Lays the page stack over the active theme's background and applies a theme to the whole
// application. A change of theme while shown cross-fades from an image of the old look over 200 ms.
// The pages stay this widget's child under every theme: moving them into another parent would restyle
// every widget on them once more.
class ThemedHost : public QWidget {
    Q_OBJECT

public:
    static constexpr int fadeMilliseconds = 200;

    ThemedHost(QWidget *pages, QWidget *parent = nullptr);

    // Applies the theme when it is another than the one applied last (the first call always applies).
    void applyTheme(AppThemeKey key);
    AppThemeKey themeKey() const { return _key; }
    // The background under the pages: none under hiTech.
    ThemeBackground *background() const { return _background; }

private:
    void _startCrossFade();
    void _replaceBackground(AppThemeKey key);

    QWidget *const _pages;
    ThemeBackground *_background = nullptr;
    AppThemeKey _key = AppThemeKey::hiTech;
    bool _applied = false;
};
