#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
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
