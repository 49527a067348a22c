#pragma once

#include "widgets/kit/icons.h"
#include "widgets/kit/tap_area.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

// What every piece of the settings page shares: the least height of a tap target, and fonts and
// labels by pixel size.
inline constexpr int settingsTouchTarget = 48;

inline void setSettingsFont(QWidget *widget, int pixels, bool bold = false) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

// A label of plain text that wraps.
inline QLabel *settingsLabel(const QString &text, int pixels, QWidget *parent, bool bold = false) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setSettingsFont(label, pixels, bold);
    return label;
}

// An icon button named by its tooltip, a touch target, that only a tap (not a drag) presses.
inline QToolButton *settingsIconButton(const IconGlyph &icon, const QString &tooltip, const QString &name,
                                       QWidget *parent, int pixels = 22) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(icon.text());
    button->setFont(Icons::font(pixels));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setMinimumSize(settingsTouchTarget, settingsTouchTarget);
    TapArea::install(button);
    return button;
}

// A dialog's text button, a touch target, that only a tap presses.
inline QPushButton *settingsDialogButton(const QString &text, const QString &name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setMinimumHeight(settingsTouchTarget);
    TapArea::install(button);
    return button;
}
