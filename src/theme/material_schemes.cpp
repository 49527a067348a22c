/*
 * Returns two fixed light colour tables, each built anew by value and independent of the other.
 * The literals hold red, green and blue only, and QColor makes them opaque. The seed itself does
 * not appear as a role: #1677FF gives the more muted primary 0x465d91. In both tables the surface
 * containers darken step by step from low to highest, and the inverse pair turns the usual order
 * round, with light content on a dark surface. Designated initialisers must follow the order in
 * which the struct declares its members, so a new role goes in at its declared place.
 */
#include "material_schemes.h"

// Computed once, not at build time: the published Material colour utilities 0.4.0 (npm
// @material/material-color-utilities, run under Node 20) with SchemeTonalSpot(Hct.fromInt(seed),
// isDark = false, contrastLevel = 0.0) and each role read through MaterialDynamicColors.<role>.getArgb.
// Regenerate the same way if a seed changes.

ThemeColorScheme hiTechGeneratedScheme() {
    // Seed #1677FF.
    return {
        .primary = QColor(0x465d91),
        .onPrimary = QColor(0xffffff),
        .primaryContainer = QColor(0xd9e2ff),
        .onPrimaryContainer = QColor(0x2d4678),
        .secondary = QColor(0x575e71),
        .onSecondary = QColor(0xffffff),
        .secondaryContainer = QColor(0xdbe2f9),
        .onSecondaryContainer = QColor(0x3f4759),
        .tertiary = QColor(0x725573),
        .onTertiary = QColor(0xffffff),
        .tertiaryContainer = QColor(0xfcd7fb),
        .onTertiaryContainer = QColor(0x593e5a),
        .error = QColor(0xba1a1a),
        .onError = QColor(0xffffff),
        .errorContainer = QColor(0xffdad6),
        .onErrorContainer = QColor(0x93000a),
        .surface = QColor(0xfaf9ff),
        .onSurface = QColor(0x1a1b20),
        .surfaceVariant = QColor(0xe1e2ec),
        .onSurfaceVariant = QColor(0x44464f),
        .surfaceContainerLow = QColor(0xf3f3fa),
        .surfaceContainer = QColor(0xeeedf4),
        .surfaceContainerHigh = QColor(0xe8e7ef),
        .surfaceContainerHighest = QColor(0xe2e2e9),
        .outline = QColor(0x757780),
        .outlineVariant = QColor(0xc5c6d0),
        .shadow = QColor(Qt::black),
        .inverseSurface = QColor(0x2f3036),
        .inverseOnSurface = QColor(0xf1f0f7),
        .inversePrimary = QColor(0xafc6ff),
    };
}

// The error roles, the white content colours and the shadow equal those of the other table; the
// remaining roles follow the seed. Even the neutral ones carry its tint: in surface, 0xfafaee,
// blue is the weakest channel, while in the other table's 0xfaf9ff it is the strongest. Replace
// the values as a set, since content and container colours are matched to each other.
ThemeColorScheme israeliNatureGeneratedScheme() {
    // Seed #6B8E23.
    return {
        .primary = QColor(0x506527),
        .onPrimary = QColor(0xffffff),
        .primaryContainer = QColor(0xd2ec9f),
        .onPrimaryContainer = QColor(0x394d11),
        .secondary = QColor(0x596248),
        .onSecondary = QColor(0xffffff),
        .secondaryContainer = QColor(0xdee6c6),
        .onSecondaryContainer = QColor(0x424a32),
        .tertiary = QColor(0x396661),
        .onTertiary = QColor(0xffffff),
        .tertiaryContainer = QColor(0xbcece4),
        .onTertiaryContainer = QColor(0x1f4e49),
        .error = QColor(0xba1a1a),
        .onError = QColor(0xffffff),
        .errorContainer = QColor(0xffdad6),
        .onErrorContainer = QColor(0x93000a),
        .surface = QColor(0xfafaee),
        .onSurface = QColor(0x1a1c15),
        .surfaceVariant = QColor(0xe2e4d4),
        .onSurfaceVariant = QColor(0x45483d),
        .surfaceContainerLow = QColor(0xf4f4e8),
        .surfaceContainer = QColor(0xeeefe3),
        .surfaceContainerHigh = QColor(0xe9e9dd),
        .surfaceContainerHighest = QColor(0xe3e3d8),
        .outline = QColor(0x76786b),
        .outlineVariant = QColor(0xc6c8b9),
        .shadow = QColor(Qt::black),
        .inverseSurface = QColor(0x2f3129),
        .inverseOnSurface = QColor(0xf1f1e6),
        .inversePrimary = QColor(0xb7d085),
    };
}
