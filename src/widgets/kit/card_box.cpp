#include "card_box.h"

#include "widgets/kit/new_widget_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

CardBox::CardBox(QWidget *parent)
    : QWidget(parent)
    , _row(layoutOfNewWidget<QHBoxLayout>(this)) {
    _row->setContentsMargins(8, 4, 8, 4);
    _row->setSpacing(4);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void CardBox::setLook(const QColor &fill, int radius, const QColor &border, double borderWidth) {
    if (fill == _fill && radius == _radius && border == _border && borderWidth == _borderWidth)
        return;
    _fill = fill;
    _radius = radius;
    _border = border;
    _borderWidth = borderWidth;
    _painted = {};
    update();
}

void CardBox::paintEvent(QPaintEvent *) {
    const qreal pixelRatio = devicePixelRatioF();
    if (_painted.isNull() || _paintedSize != size() || _paintedRatio != pixelRatio) {
        _paintedSize = size();
        _paintedRatio = pixelRatio;
        _painted = QImage(qCeil(width() * pixelRatio), qCeil(height() * pixelRatio),
                          QImage::Format_ARGB32_Premultiplied);
        _painted.setDevicePixelRatio(pixelRatio);
        _painted.fill(Qt::transparent);
        QPainter painter(&_painted);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = _borderWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        painter.setBrush(_fill);
        if (_borderWidth > 0 && _border.isValid())
            painter.setPen(QPen(_border, _borderWidth));
        else
            painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, _radius, _radius);
    }
    QPainter(this).drawImage(0, 0, _painted);
}
