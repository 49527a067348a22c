#pragma once

#include "theme/app_theme.h"

#include <QColor>
#include <QPalette>
#include <QString>

// The Material 3 colour roles of a light scheme.
struct ThemeColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant, shadow, inverseSurface, inverseOnSurface, inversePrimary;

    friend bool operator==(const ThemeColorScheme &, const ThemeColorScheme &) = default;
};

// Every colour, opacity and corner radius of one theme. Colours carry their opacity in their alpha.
struct ThemeLook {
    struct Surface {
        QColor background;
        QColor foreground;
        int radius = 0;
        friend bool operator==(const Surface &, const Surface &) = default;
    };
    struct Card {
        QColor color;
        QColor shadow;
        QColor border;
        int radius = 0;
        friend bool operator==(const Card &, const Card &) = default;
    };
    struct TextField {
        QColor fill;
        int radius = 0;
        QColor enabledLine;
        QColor focusedLine;
        double focusedLineWidth = 1.4;
        friend bool operator==(const TextField &, const TextField &) = default;
    };
    struct Switch {
        QColor thumbOn, thumbOff, trackOn, trackOff;
        friend bool operator==(const Switch &, const Switch &) = default;
    };

    AppThemeKey key = AppThemeKey::hiTech;
    ThemeColorScheme scheme;
    // Transparent under israeliNature, so the painted background shows through every page.
    QColor pageBackground;
    // The plain fill under the pages (israeliNature); invalid when the theme paints none.
    QColor backgroundFill;
    Surface appBar;
    Card card;
    Surface dialog;
    TextField textField;
    Surface toast;
    Surface menu;
    Switch switches;

    friend bool operator==(const ThemeLook &, const ThemeLook &) = default;
};

// A colour at a percentage of opacity: "white at 88 %".
QColor withOpacity(QColor color, int percent);

struct ThemeData {
    ThemeLook look;
    QPalette palette;
    QString styleSheet;
};
