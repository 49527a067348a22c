#include "app_theme.h"

#include "theme/material_schemes.h"
#include "theme/theme_background.h"
#include "theme/theme_spec.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor white(Qt::white);

QString rgba(const QColor &color) {
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QPalette paletteOf(const ThemeSpec &spec) {
    const ThemeColorScheme &scheme = spec.scheme;
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, spec.pageBackground);
    palette.setColor(QPalette::WindowText, scheme.onSurface);
    palette.setColor(QPalette::Base, spec.card.color);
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
    palette.setColor(QPalette::Shadow, spec.card.shadow);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(scheme.onSurface, 38));
    palette.setColor(QPalette::Disabled, QPalette::Text, withOpacity(scheme.onSurface, 38));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(scheme.onSurface, 38));
    return palette;
}

// Components are found by class or by the "kordalRole" property the views set; the toast host is found
// by its object name.
QString styleSheetOf(const ThemeSpec &spec) {
    const int focusedWidth = int(std::ceil(spec.textField.focusedLineWidth));
    QString sheet =
        u"*[kordalRole=\"app_bar\"] { background: %1; color: %2; border-radius: %3px; }\n"
        "*[kordalRole=\"card\"] { background: %4; border: 1px solid %5; border-radius: %6px; }\n"
        "QDialog { background: %7; border-radius: %8px; }\n"
        "QLineEdit, QPlainTextEdit, QTextEdit { background: %9; border: 1px solid %10; border-radius: %11px; "
        "padding: 4px 10px; }\n"
        "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: %12px solid %13; }\n"
        "QMenu { background: %14; border-radius: %15px; padding: 6px; }\n"
        "#toast { background: %16; color: %17; border-radius: %18px; }\n"_s
            .arg(rgba(spec.appBar.background), rgba(spec.appBar.foreground),
                 QString::number(spec.appBar.radius), rgba(spec.card.color), rgba(spec.card.border),
                 QString::number(spec.card.radius), rgba(spec.dialog.background),
                 QString::number(spec.dialog.radius), rgba(spec.textField.fill))
            .arg(rgba(spec.textField.enabledLine), QString::number(spec.textField.radius),
                 QString::number(focusedWidth), rgba(spec.textField.focusedLine), rgba(spec.menu.background),
                 QString::number(spec.menu.radius), rgba(spec.toast.background), rgba(spec.toast.foreground),
                 QString::number(spec.toast.radius));
    if (spec.pageBackground.alpha() == 0)
        sheet +=
            u"QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }\n"_s;
    return sheet;
}

} // namespace

QColor withOpacity(QColor color, int percent) {
    color.setAlpha(qRound(255 * percent / 100.0));
    return color;
}

ThemeSpec AppTheme::buildHiTechTheme() {
    ThemeSpec spec;
    spec.key = AppThemeKey::hiTech;
    spec.scheme = hiTechGeneratedScheme();
    spec.scheme.primary = QColor(0x1677FF);
    spec.scheme.secondary = QColor(0x5AC8FA);
    spec.scheme.surface = QColor(0xF4F7FB);
    spec.pageBackground = QColor(0xF4F7FB);
    spec.appBar = {withOpacity(white, 88), QColor(0x0F172A), 22};
    spec.card = {withOpacity(white, 84), withOpacity(QColor(0x0F172A), 8), withOpacity(white, 80), 24};
    spec.dialog = {withOpacity(white, 94), spec.scheme.onSurface, 28};
    spec.textField = {withOpacity(white, 88), 20, withOpacity(spec.scheme.outlineVariant, 45),
                      spec.scheme.primary, 1.4};
    spec.toast = {QColor(0x0F172A), white, 18};
    spec.menu = {withOpacity(white, 96), spec.scheme.onSurface, 18};
    spec.switches = {white, spec.scheme.outline, spec.scheme.primary, spec.scheme.surfaceContainerHighest};
    return spec;
}

ThemeSpec AppTheme::buildIsraeliNatureTheme() {
    ThemeSpec spec;
    spec.key = AppThemeKey::israeliNature;
    spec.scheme = israeliNatureGeneratedScheme();
    spec.scheme.primary = QColor(0x5F7F2A);
    spec.scheme.secondary = QColor(0x4A90A4);
    spec.scheme.tertiary = QColor(0xC97B36);
    spec.scheme.surface = QColor(0xF7F1E3);
    spec.pageBackground = Qt::transparent;
    spec.backgroundFill = QColor(0xF6F1E7);
    spec.appBar = {QColor(0xF1E8D8), QColor(0x2E3A1F), 0};
    spec.card = {QColor(0xFFFBF3), withOpacity(QColor(0x6A5A43), 8), withOpacity(QColor(0xD7C7A9), 80), 22};
    spec.dialog = {QColor(0xFFFBF3), spec.scheme.onSurface, 24};
    spec.textField = {QColor(0xFFFBF3), 18, withOpacity(QColor(0xD7C7A9), 90), spec.scheme.primary, 1.4};
    spec.toast = {QColor(0x3E4F26), white, 18};
    spec.menu = {QColor(0xFFFBF3), spec.scheme.onSurface, 18};
    // The thumb keeps the toolkit's Material default: on-primary when on, the outline colour when off.
    spec.switches = {spec.scheme.onPrimary, spec.scheme.outline, spec.scheme.primary, QColor(0xD6CEBF)};
    return spec;
}

ThemeData AppTheme::themeData(AppThemeKey key) {
    ThemeSpec spec = key == AppThemeKey::israeliNature ? buildIsraeliNatureTheme() : buildHiTechTheme();
    QPalette palette = paletteOf(spec);
    QString styleSheet = styleSheetOf(spec);
    return {std::move(spec), std::move(palette), std::move(styleSheet)};
}

void AppTheme::apply(const ThemeData &theme) {
    QApplication::setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
}

QWidget *AppTheme::wrapWithBackground(QWidget *child, AppThemeKey key) {
    if (key != AppThemeKey::israeliNature)
        return child;
    return new ThemeBackground(child, buildIsraeliNatureTheme().backgroundFill);
}
