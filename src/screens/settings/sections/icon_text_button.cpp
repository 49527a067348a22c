/*
 * Paints a button with its icon and text centred as one group, either filled or outlined. Text,
 * icon, enabled and pressed state come from QAbstractButton; only the look and an optional fill
 * colour are held here. Every repaint works out the layout afresh from the present size, font and
 * direction.
 */
#include "icon_text_button.h"

#include "screens/settings/settings_style.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int iconTextGap = 8;
constexpr int buttonPadding = 20;
constexpr qreal panelRadius = 8;

} // namespace

IconTextButton::IconTextButton(const QString &text, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , _look(look) {
    setText(text);
    setIconSize({iconPixels, iconPixels});
    setMinimumHeight(settingsTouchTarget);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// Changes the ink as well, since a fill set here is painted with white text instead of the
// palette's button text colour.
void IconTextButton::setFill(const QColor &fill) {
    _fill = fill;
    update();
}

// A 24-pixel icon and a 100-pixel text give 24 + 8 + 100 + 2 * 20 = 172 pixels of width.
QSize IconTextButton::sizeHint() const {
    const int content = iconSize().width() + iconTextGap + fontMetrics().horizontalAdvance(text());
    return {content + 2 * buttonPadding, settingsTouchTarget};
}

void IconTextButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter starts in the application's direction, not the page's.
    painter.setLayoutDirection(layoutDirection());
    // Set before anything is drawn, so the panel, the icon and the text all fade together.
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The half-pixel inset puts the centre of the one-pixel outline on pixel centres, so the line
    // stays sharp and inside the widget.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(panel, panelRadius, panelRadius);
    QColor ink = palette().color(QPalette::ButtonText);
    if (_look == Look::filled) {
        QColor fill = _fill.value_or(palette().color(QPalette::Button));
        if (isDown())
            fill = fill.darker(115);
        painter.fillPath(shape, fill);
        if (_fill)
            ink = Qt::white;
    } else {
        if (isDown())
            painter.fillPath(shape, palette().color(QPalette::Midlight));
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawPath(shape);
    }
    // Drawn after the panel, so the focus ring lies over the fill or the outline in both looks.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(shape);
    }
    const QSize icon = iconSize();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int content = icon.width() + iconTextGap + textWidth;
    // In a button 200 wide with a 24-pixel icon and a 100-pixel text the group is 132 wide and
    // starts at 34. Left to right, the icon is at 34 and the text at 66; right to left, the text
    // is at 34 and the icon at 142.
    const int left = (width() - content) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon comes first in the reading order: at the right of the text in a right-to-left page.
    const QRect iconRect(rtl ? left + textWidth + iconTextGap : left, (height() - icon.height()) / 2,
                         icon.width(), icon.height());
    const QRect textRect(rtl ? left : left + icon.width() + iconTextGap, 0, textWidth, height());
    this->icon().paint(&painter, iconRect);
    painter.setPen(ink);
    painter.drawText(textRect, Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignVCenter, text());
}
