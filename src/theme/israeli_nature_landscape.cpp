/*
 * Shows the landscape from a cached image. Each paint event first brings the image up to date with
 * the widget's size and pixel ratio, then copies just the rectangle that needs repainting.
 */
#include "israeli_nature_landscape.h"

#include "theme/israeli_nature_background_painter.h"

#include <QPaintEvent>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

IsraeliNatureLandscape::IsraeliNatureLandscape(QWidget *parent)
    : QWidget(parent) {
    setObjectName(u"nature_landscape"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The painting covers every pixel, so nothing under it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void IsraeliNatureLandscape::paintEvent(QPaintEvent *event) {
    _paintImageIfStale();
    QPainter painter(this);
    const QRect target = event->rect();
    const double ratio = _image.devicePixelRatio();
    // The source is in image pixels, the target in widget units: at a ratio of 1.5, x 10 and width
    // 20 become 15 and 30.
    const QRectF source(target.x() * ratio, target.y() * ratio, target.width() * ratio,
                        target.height() * ratio);
    painter.drawImage(QRectF(target), _image, source);
}

void IsraeliNatureLandscape::_paintImageIfStale() {
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!_image.isNull() && _image.size() == pixels && _image.devicePixelRatio() == ratio)
        return;
    _image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the landscape is drawn in widget units; fill is needed
    // because a new QImage holds uninitialised memory.
    _image.setDevicePixelRatio(ratio);
    _image.fill(Qt::transparent);
    QPainter painter(&_image);
    IsraeliNatureBackgroundPainter::paint(painter, size());
    ++_paintedImageCount;
}
