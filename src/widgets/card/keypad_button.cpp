/*
 * Draws a keypad key by hand on top of QAbstractButton, which supplies the pressed state and the
 * clicked signal that runs the key's action. The label font is set once in the constructor, and
 * both size hints measure the text with it.
 */
#include "keypad_button.h"

#include "widgets/kit/tap_area.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int keyHeight = 50;
constexpr double keyRadius = 8;
const QColor keyFace(Qt::white);
const QColor keyPressedFace(0xEEEEEE);
const QColor keyBorder(0xE0E0E0);
const QColor keyShadow(0, 0, 0, 28);
const QColor keyLabel(0x212121);

} // namespace

KeypadButton::KeypadButton(const QString &label, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent) {
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont labelFont = font();
    labelFont.setPixelSize(20);
    labelFont.setWeight(QFont::Medium);
    setFont(labelFont);
    TapArea::install(this);
    // The action is moved into the connection and lives as long as the button; an empty one makes
    // the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

QSize KeypadButton::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(text()) + 32, keyHeight);
}

QSize KeypadButton::minimumSizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(text()) + 8, keyHeight);
}

// Painted by hand, so the key keeps its look under any style sheet.
void KeypadButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel keeps the 1-pixel border inside the widget. The 2 pixels below leave room for
    // the shadow: at height 50 the face ends at 48 and the shadow, 1.5 lower, at 49.5.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2);
    QPainterPath shadow;
    shadow.addRoundedRect(face.translated(0, 1.5), keyRadius, keyRadius);
    painter.fillPath(shadow, keyShadow);
    painter.setPen(QPen(keyBorder, 1));
    painter.setBrush(isDown() ? keyPressedFace : keyFace);
    painter.drawRoundedRect(face, keyRadius, keyRadius);
    painter.setPen(keyLabel);
    painter.drawText(face, Qt::AlignCenter, text());
}
