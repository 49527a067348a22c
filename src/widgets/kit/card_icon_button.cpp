/*
 * Paints one icon-font glyph centred in a fixed square, leaving press and click handling to
 * QAbstractButton. The setters for glyph, colour and size skip an equal value and otherwise store
 * it and ask for a repaint; paintEvent then reads the stored look and calls the opacity source.
 * The glyph's size is held twice, in _iconSize for the size hint and in the widget's font for the
 * drawing, so the two must change together.
 */
#include "card_icon_button.h"

#include "widgets/kit/tap_area.h"

#include <QPainter>

CardIconButton::CardIconButton(QWidget *parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(Icons::font(_iconSize));
    TapArea::install(this);
}

void CardIconButton::setGlyph(const IconGlyph &glyph) {
    if (glyph == _glyph)
        return;
    _glyph = glyph;
    update();
}

void CardIconButton::setColor(const QColor &color) {
    if (color == _color)
        return;
    _color = color;
    update();
}

void CardIconButton::setIconSize(int pixelSize) {
    if (pixelSize == _iconSize)
        return;
    _iconSize = pixelSize;
    setFont(Icons::font(pixelSize));
    updateGeometry();
    update();
}

void CardIconButton::setOpacitySource(std::function<double()> opacity) {
    _opacity = std::move(opacity);
    update();
}

QSize CardIconButton::sizeHint() const {
    // Four pixels of room on each side of the glyph: the default size of 20 gives a 28 by 28
    // button.
    const int side = _iconSize + 8;
    return QSize(side, side);
}

bool CardIconButton::event(QEvent *event) {
    // Copied on the change event, so the name follows every later setToolTip as well.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

void CardIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(qBound(0.0, currentOpacity(), 1.0));
    if (isDown()) {
        QColor pressed = _color;
        pressed.setAlpha(40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressed);
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }
    painter.setPen(_color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, _glyph.text());
}
