/*
 * Draws a butterfly or a bird mostly in fractions of the given box, so the shape scales with the
 * creature. Progress goes through the absolute value of a sine, which moves the control points of
 * the wing curves while the wing tips stay put. Each drawing saves and restores the painter, so
 * the caller's state comes back.
 */
#include "ambient_creature_painter.h"

#include "theme/theme_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// The left-hand wings about the centre (cx, cy); k opens the wings as they beat.
void paintLeftWings(QPainter &painter, double width, double height, double cx, double cy, double k) {
    QPainterPath upper(QPointF(cx - 2, cy - 2));
    upper.quadTo(cx - 0.34 * k * width, cy - 0.7 * height, cx - 0.44 * width, cy - 0.1 * height);
    upper.quadTo(cx - 0.22 * width, cy - 0.02 * height, cx - 2, cy + 2);
    upper.closeSubpath();
    painter.fillPath(upper, withOpacity(QColor(0xF06292), 92));
    QPainterPath lower(QPointF(cx - 2, cy + 2));
    lower.quadTo(cx - 0.3 * k * width, cy + 0.45 * height, cx - 0.34 * width, cy + 0.18 * height);
    lower.quadTo(cx - 0.16 * width, cy + 0.04 * height, cx - 2, cy + 2);
    lower.closeSubpath();
    painter.fillPath(lower, withOpacity(QColor(0xFFCA28), 88));
}

} // namespace

void AmbientCreaturePainter::paint(QPainter &painter, QSizeF size) const {
    if (type == AmbientCreatureType::bird)
        paintBird(painter, size, progress);
    else
        paintButterfly(painter, size, progress);
}

void AmbientCreaturePainter::paintButterfly(QPainter &painter, QSizeF size, double progress) {
    const double width = size.width();
    const double height = size.height();
    // Each 1/16 of the flight is half a turn of the sine, and the absolute value makes that one
    // beat: at progress 1/32 flap is 1 and k is 1, at 1/16 flap is 0 and k is 0.68.
    const double flap = qAbs(qSin(16 * M_PI * progress));
    const double k = 0.68 + 0.32 * flap;
    const double cx = 0.5 * width;
    const double cy = 0.55 * height;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintLeftWings(painter, width, height, cx, cy, k);
    // The right-hand wings: the same, mirrored about x = W / 2.
    painter.translate(width, 0);
    // x becomes width - x: in a box 48 wide the wing root at 22 lands at 26.
    painter.scale(-1, 1);
    paintLeftWings(painter, width, height, cx, cy, k);
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x5D, 0x40, 0x37));
    const double bodyWidth = 0.08 * width;
    const double bodyHeight = 0.62 * height;
    painter.drawRoundedRect(QRectF(cx - bodyWidth / 2, cy - bodyHeight / 2, bodyWidth, bodyHeight), 8, 8);
    painter.restore();
}

void AmbientCreaturePainter::paintBird(QPainter &painter, QSizeF size, double progress) {
    const double width = size.width();
    const double height = size.height();
    const double flap = qAbs(qSin(6 * M_PI * progress));
    // 0.176 of the height at flap 0 and 0.12 at flap 1; the smaller value is higher on screen.
    const double yc = (0.2 - (0.3 + 0.7 * flap) * 0.08) * height;
    QPainterPath wings(QPointF(0.1 * width, 0.55 * height));
    wings.quadTo(0.28 * width, yc, 0.5 * width, 0.52 * height);
    // A new subpath from the same point ends both wings in round caps there instead of a line
    // join.
    wings.moveTo(0.5 * width, 0.52 * height);
    wings.quadTo(0.72 * width, yc, 0.9 * width, 0.55 * height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(wings, QPen(withOpacity(QColor(0x546E7A), 72), 2.8, Qt::SolidLine, Qt::RoundCap));
    painter.restore();
}
