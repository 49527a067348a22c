#include "laid_out_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace {

// Narrow enough for any column it stands in; the height follows the width given.
constexpr int hintWidth = 200;

} // namespace

LaidOutText::LaidOutText(QWidget *parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LaidOutText::setText(const QString &text) {
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(text);
    // The layouts around are asked again only when the height changes, which most edits leave alone.
    const int before = _height;
    const int laidOutWidth = _laidOutWidth;
    _laidOutWidth = -1;
    if (laidOutWidth < 0 || heightForWidth(laidOutWidth) != before)
        updateGeometry();
    update();
}

int LaidOutText::heightForWidth(int width) const {
    _layoutFor(width);
    return _height;
}

QSize LaidOutText::sizeHint() const {
    return {hintWidth, heightForWidth(hintWidth)};
}

QSize LaidOutText::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void LaidOutText::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        _forget();
}

void LaidOutText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    _layoutFor(width()).draw(&painter, QPointF(0, 0));
}

void LaidOutText::_forget() {
    _laidOutWidth = -1;
    updateGeometry();
    update();
}

const QTextLayout &LaidOutText::_layoutFor(int width) const {
    if (width == _laidOutWidth)
        return _layout;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QTextOption option(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    // A text layout breaks lines only at the line separator, never at a newline.
    _layout.setText(QString(_text).replace(u'\n', QChar::LineSeparator));
    _layout.setFont(font());
    _layout.setTextOption(option);
    _layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = _layout.createLine(); line.isValid(); line = _layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    _layout.endLayout();
    _laidOutWidth = width;
    _height = int(std::ceil(y));
    return _layout;
}
