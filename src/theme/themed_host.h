#pragma once

#include "theme/app_theme.h"

#include <QPointer>
#include <QWidget>

class ThemeBackground;

// Holds the page stack inside the active theme's background and applies a theme to the whole
// application. A change of theme while shown cross-fades from an image of the old look over 200 ms.
class ThemedHost : public QWidget {
    Q_OBJECT

public:
    static constexpr int fadeMilliseconds = 200;

    ThemedHost(QWidget *pages, QWidget *parent = nullptr);

    // Applies the theme when it is another than the one applied last (the first call always applies).
    void applyTheme(AppThemeKey key);
    AppThemeKey themeKey() const { return _key; }
    // The page stack's current wrapper: the pages themselves under hiTech.
    QWidget *wrapper() const { return _wrapper; }

private:
    void _startCrossFade();
    void _rewrap(AppThemeKey key);

    QWidget *const _pages;
    QWidget *_wrapper;
    AppThemeKey _key = AppThemeKey::hiTech;
    bool _applied = false;
};
