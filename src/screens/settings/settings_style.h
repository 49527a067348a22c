#pragma once

#include "widgets/kit/icons.h"
#include "widgets/kit/tap_area.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// What every piece of the settings page shares: the least height of a tap target, and fonts and
// labels by pixel size.
inline constexpr int settingsTouchTarget = 48;
// The pixel sizes of a note and of body text.
inline constexpr int settingsSmallPixels = 13;
inline constexpr int settingsTextPixels = 15;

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

// A small grey note under a title or a value.
inline QLabel *settingsNote(const QString &text, QWidget *parent) {
    QLabel *label = settingsLabel(text, settingsSmallPixels, parent);
    label->setStyleSheet(QStringLiteral("color: #757575;"));
    return label;
}

// A card of the settings tabs: the theme's card look, its pieces in a column.
inline QWidget *settingsCard(const QString &name, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    box->setProperty("kordalRole", QStringLiteral("card"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(4);
    return box;
}

// A label aligns by its own text's direction, so a Latin text or an address would sit at the far side
// of the page, which reads right to left; this puts it at the page's start.
inline void alignAtPageStart(QLabel *label) {
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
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
