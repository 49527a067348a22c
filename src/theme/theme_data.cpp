/*
 * Builds each theme as a plain ThemeLook value, derives a palette and a style sheet from it, and
 * installs those two on the application. The builders start from a generated scheme and override
 * some roles; later fields read the scheme again, so the overrides have to come first. themeData()
 * derives everything without touching a widget, and apply() is the step that restyles the
 * application. Deriving the palette asks the application's style for its standard palette, so a
 * QApplication must exist by then.
 */
#include "app_theme.h"

#include "theme/material_schemes.h"
#include "theme/theme_background.h"
#include "theme/theme_look.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor white(Qt::white);

// Alpha is written as the 0 to 255 integer QColor holds, not as a percentage: white at 88 % comes
// out as rgba(255, 255, 255, 224).
QString rgba(const QColor &color) {
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// Starts from the style's standard palette, so a role not set below keeps the style's own colour
// instead of turning black.
QPalette paletteOf(const ThemeLook &look) {
    const ThemeColorScheme &scheme = look.scheme;
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, look.pageBackground);
    palette.setColor(QPalette::WindowText, scheme.onSurface);
    palette.setColor(QPalette::Base, look.card.color);
    palette.setColor(QPalette::AlternateBase, scheme.surfaceContainer);
    palette.setColor(QPalette::Text, scheme.onSurface);
    palette.setColor(QPalette::PlaceholderText, scheme.onSurfaceVariant);
    palette.setColor(QPalette::Button, scheme.surfaceContainerLow);
    palette.setColor(QPalette::ButtonText, scheme.primary);
    palette.setColor(QPalette::BrightText, scheme.error);
    palette.setColor(QPalette::Highlight, scheme.primary);
    palette.setColor(QPalette::HighlightedText, scheme.onPrimary);
    palette.setColor(QPalette::Link, scheme.primary);
    palette.setColor(QPalette::LinkVisited, scheme.tertiary);
    palette.setColor(QPalette::ToolTipBase, scheme.inverseSurface);
    palette.setColor(QPalette::ToolTipText, scheme.inverseOnSurface);
    palette.setColor(QPalette::Light, scheme.surfaceContainerLow);
    palette.setColor(QPalette::Midlight, scheme.surfaceContainerHigh);
    palette.setColor(QPalette::Mid, scheme.outlineVariant);
    palette.setColor(QPalette::Dark, scheme.outline);
    palette.setColor(QPalette::Shadow, look.card.shadow);
    // The calls above name no colour group and therefore set the active, inactive and disabled
    // colours alike. These three must follow them, or the full-strength colours would overwrite
    // the dimmed ones. 38 % gives an alpha of 97.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(scheme.onSurface, 38));
    palette.setColor(QPalette::Disabled, QPalette::Text, withOpacity(scheme.onSurface, 38));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(scheme.onSurface, 38));
    return palette;
}

// Components are found by class or by the "kordalRole" property the views set; the toast host is found
// by its object name.
QString styleSheetOf(const ThemeLook &look) {
    // The sheet takes whole pixels here. Rounding up turns 1.4 into 2, whereas truncating would
    // give 1, the same width as the unfocused border.
    const int focusedWidth = int(std::ceil(look.textField.focusedLineWidth));
    // The first arg() call fills %1 to %9 and the second %10 to %18, nine strings each. A value
    // added in the middle shifts all later markers, so the text and both lists must change
    // together.
    QString sheet =
        u"*[kordalRole=\"app_bar\"] { background: %1; color: %2; border-radius: %3px; }\n"
        "*[kordalRole=\"card\"] { background: %4; border: 1px solid %5; border-radius: %6px; }\n"
        "QDialog { background: %7; border-radius: %8px; }\n"
        "QLineEdit, QPlainTextEdit, QTextEdit { background: %9; border: 1px solid %10; border-radius: %11px; "
        "padding: 4px 10px; }\n"
        "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: %12px solid %13; }\n"
        "QMenu { background: %14; border-radius: %15px; padding: 6px; }\n"
        "#toast { background: %16; color: %17; border-radius: %18px; }\n"_s
            .arg(rgba(look.appBar.background), rgba(look.appBar.foreground),
                 QString::number(look.appBar.radius), rgba(look.card.color), rgba(look.card.border),
                 QString::number(look.card.radius), rgba(look.dialog.background),
                 QString::number(look.dialog.radius), rgba(look.textField.fill))
            .arg(rgba(look.textField.enabledLine), QString::number(look.textField.radius),
                 QString::number(focusedWidth), rgba(look.textField.focusedLine), rgba(look.menu.background),
                 QString::number(look.menu.radius), rgba(look.toast.background), rgba(look.toast.foreground),
                 QString::number(look.toast.radius));
    // A zero alpha marks a page that lets the background through. Scroll areas, their viewports
    // and the content widgets inside would otherwise paint over it, so they are made transparent
    // too.
    if (look.pageBackground.alpha() == 0)
        sheet +=
            u"QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }\n"_s;
    return sheet;
}

} // namespace

// Replaces the alpha the colour had rather than scaling it. The percentage is meant to lie between
// 0 and 100: 88 gives 224.4, rounded to 224.
QColor withOpacity(QColor color, int percent) {
    color.setAlpha(qRound(255 * percent / 100.0));
    return color;
}

// The colours built from a hexadecimal number are fully opaque, since QColor ignores the alpha of
// such a value. backgroundFill is left invalid because this theme paints no fill.
ThemeLook AppTheme::buildHiTechTheme() {
    ThemeLook look;
    look.key = AppThemeKey::hiTech;
    look.scheme = hiTechGeneratedScheme();
    look.scheme.primary = QColor(0x1677FF);
    look.scheme.secondary = QColor(0x5AC8FA);
    look.scheme.surface = QColor(0xF4F7FB);
    look.pageBackground = QColor(0xF4F7FB);
    look.appBar = {withOpacity(white, 88), QColor(0x0F172A), 22};
    // The braces fill the members in declaration order: colour, shadow, border, radius. Shadow and
    // border are both colours, so swapping them would still compile.
    look.card = {withOpacity(white, 84), withOpacity(QColor(0x0F172A), 8), withOpacity(white, 80), 24};
    look.dialog = {withOpacity(white, 94), look.scheme.onSurface, 28};
    look.textField = {withOpacity(white, 88), 20, withOpacity(look.scheme.outlineVariant, 45),
                      look.scheme.primary, 1.4};
    look.toast = {QColor(0x0F172A), white, 18};
    look.menu = {withOpacity(white, 96), look.scheme.onSurface, 18};
    look.switches = {white, look.scheme.outline, look.scheme.primary, look.scheme.surfaceContainerHighest};
    return look;
}

ThemeLook AppTheme::buildIsraeliNatureTheme() {
    ThemeLook look;
    look.key = AppThemeKey::israeliNature;
    look.scheme = israeliNatureGeneratedScheme();
    look.scheme.primary = QColor(0x5F7F2A);
    look.scheme.secondary = QColor(0x4A90A4);
    look.scheme.tertiary = QColor(0xC97B36);
    look.scheme.surface = QColor(0xF7F1E3);
    // The zero alpha also makes styleSheetOf() add the rule for transparent scroll areas.
    look.pageBackground = Qt::transparent;
    look.backgroundFill = QColor(0xF6F1E7);
    look.appBar = {QColor(0xF1E8D8), QColor(0x2E3A1F), 0};
    look.card = {QColor(0xFFFBF3), withOpacity(QColor(0x6A5A43), 8), withOpacity(QColor(0xD7C7A9), 80), 22};
    look.dialog = {QColor(0xFFFBF3), look.scheme.onSurface, 24};
    look.textField = {QColor(0xFFFBF3), 18, withOpacity(QColor(0xD7C7A9), 90), look.scheme.primary, 1.4};
    look.toast = {QColor(0x3E4F26), white, 18};
    look.menu = {QColor(0xFFFBF3), look.scheme.onSurface, 18};
    // The thumb keeps the toolkit's Material default: on-primary when on, the outline colour when off.
    look.switches = {look.scheme.onPrimary, look.scheme.outline, look.scheme.primary, QColor(0xD6CEBF)};
    return look;
}

// Any key other than israeliNature yields the hiTech look. The palette and the sheet are derived
// before the look is moved into the result.
ThemeData AppTheme::themeData(AppThemeKey key) {
    ThemeLook look = key == AppThemeKey::israeliNature ? buildIsraeliNatureTheme() : buildHiTechTheme();
    QPalette palette = paletteOf(look);
    QString styleSheet = styleSheetOf(look);
    return {std::move(look), std::move(palette), std::move(styleSheet)};
}

// Replacing one application style sheet by another restyles every widget once for each widget above it
// as well; removing the sheet, and setting one where there was none, restyle each widget once. So the old
// sheet goes first: two passes over the widgets, however deep they lie.
void AppTheme::apply(const ThemeData &theme) {
    qApp->setStyleSheet(QString());
    QApplication::setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
}

// The caller must go on with the returned widget: it is the child itself under hiTech, and a new
// ThemeBackground holding the child under israeliNature.
QWidget *AppTheme::wrapWithBackground(QWidget *child, AppThemeKey key) {
    if (key != AppThemeKey::israeliNature)
        return child;
    return new ThemeBackground(child, buildIsraeliNatureTheme().backgroundFill);
}
