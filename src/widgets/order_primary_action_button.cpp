/*
 * Shows an order's primary action as a push button that paints itself. Setters store the state,
 * callback and font size, and a click runs the callback only while the stored state is enabled.
 * Painting goes by the widget's own enabled and down flags, so setState() changes the stored state
 * and the widget together. The label is read from the catalogue at construction and again on a
 * locale or language change.
 */
#include "order_primary_action_button.h"

#include "l10n/app_localizations.h"
#include "widgets/kit/icons.h"
#include "widgets/pixel_size.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor enabledFill(0x4CAF50);
const QColor disabledFill(0xBDBDBD);
const QColor enabledText(Qt::white);
const QColor disabledText(0x757575);
constexpr int cornerRadius = 12;

} // namespace

OrderPrimaryActionButton::OrderPrimaryActionButton(QWidget *parent)
    : QPushButton(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // No click gets through before the first setState() that enables the button.
    setEnabled(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (_state.enabled && _onPressed)
            _onPressed();
    });
    setFontSize(_fontSize);
    retranslate();
}

void OrderPrimaryActionButton::setButtonKey(const QString &key) {
    setObjectName(key);
}

void OrderPrimaryActionButton::setState(const OrderPrimaryActionState &state) {
    _state = state;
    setEnabled(state.enabled);
    update();
}

void OrderPrimaryActionButton::setOnPressed(std::function<void()> onPressed) {
    _onPressed = std::move(onPressed);
}

void OrderPrimaryActionButton::setFontSize(double fontSize) {
    _fontSize = fontSize;
    QFont labelFont = font();
    labelFont.setPixelSize(toPixelSize(fontSize));
    labelFont.setWeight(QFont::DemiBold);
    setFont(labelFont);
    // The height grows with the text: a font size of 18 asks for 18 × 2.6 = 46.8 pixels.
    setMinimumHeight(toPixelSize(fontSize * 2.6));
}

void OrderPrimaryActionButton::retranslate() {
    const AppLocalizations *catalogue = AppLocalizations::current();
    setText(catalogue ? catalogue->delivered() : u"Delivered"_s);
}

void OrderPrimaryActionButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
        retranslate();
    QPushButton::changeEvent(event);
}

// Drawn by hand so the green fill and the grey disabled look hold under any style and style sheet.
void OrderPrimaryActionButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = isEnabled();
    QColor fill = active ? enabledFill : disabledFill;
    if (active && isDown())
        fill = fill.darker(115);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);

    const QFont iconFont = Icons::font(_fontSize * 1.3);
    const QFontMetrics iconMetrics(iconFont);
    const QFontMetrics labelMetrics(font());
    const QString icon = Icons::checkCircle.text();
    const int gap = toPixelSize(_fontSize * 0.5);
    const int contentWidth =
        iconMetrics.horizontalAdvance(icon) + gap + labelMetrics.horizontalAdvance(text());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Icon, gap and label are centred as one group. With a width of 300, an icon of 20, a gap of 8
    // and a label of 72, the group is 100 wide and x is 100: the icon starts at 100 and the label
    // at 128. Right to left, the icon starts at 300 − 100 − 20 = 180 and the label at 100.
    int x = (width() - contentWidth) / 2;
    const int iconWidth = iconMetrics.horizontalAdvance(icon);
    const QRect iconBox(rightToLeft ? width() - x - iconWidth : x, 0, iconWidth, height());
    const QRect labelBox(rightToLeft ? x : x + iconWidth + gap, 0, contentWidth - iconWidth - gap, height());
    painter.setPen(active ? enabledText : disabledText);
    painter.setFont(iconFont);
    painter.drawText(iconBox, Qt::AlignCenter, icon);
    painter.setFont(font());
    painter.drawText(labelBox, Qt::AlignCenter, text());
}
