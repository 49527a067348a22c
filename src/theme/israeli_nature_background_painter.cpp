/*
 * Paints a landscape from back to front, so each layer covers part of the ones before it.
 * Positions are fractions of the area, while the sun, clouds, trees, house, flowers and birds keep
 * fixed pixel sizes. The helpers share the painter's state: paint starts with antialiasing on and
 * no pen, and a helper that sets a pen takes it away again, because the filled shapes that follow
 * would otherwise get outlines. The brush is not put back, so it must be set before each fill that
 * relies on it.
 */
#include "israeli_nature_background_painter.h"

#include "theme/theme_look.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>

namespace {

// Fills and outlines with whatever brush and pen are set at the time.
void disc(QPainter &painter, QPointF centre, double radius) {
    painter.drawEllipse(centre, radius, radius);
}

void strokeLine(QPainter &painter, QPointF from, QPointF to, const QColor &colour, double width) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    painter.setPen(Qt::NoPen);
}

void paintSky(QPainter &painter, double w, double h) {
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0xAE, 0xE1, 0xF9));
    sky.setColorAt(0.42, QColor(0xD8, 0xF0, 0xFF));
    sky.setColorAt(1, QColor(0xF7, 0xF1, 0xE7));
    painter.fillRect(QRectF(0, 0, w, h), sky);
}

void paintSun(QPainter &painter, double w, double h) {
    const QPointF centre(0.15 * w, 0.16 * h);
    painter.setBrush(QColor(0xFF, 0xD1, 0x66));
    disc(painter, centre, 42);
    // Without this the ring would be filled and cover the disc. Its 6 px stroke at radius 54 runs
    // from 51 to 57, which leaves a gap of 9 px around the disc of 42.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xFF, 0xE8, 0xA3), 6));
    disc(painter, centre, 54);
    painter.setPen(Qt::NoPen);
}

// Takes the caller's brush. The discs are drawn one by one, so a translucent brush shows more
// strongly where they overlap.
void paintCloud(QPainter &painter, QPointF c, double s) {
    disc(painter, QPointF(c.x() - 28 * s, c.y()), 22 * s);
    disc(painter, c, 28 * s);
    disc(painter, QPointF(c.x() + 28 * s, c.y() + 2 * s), 20 * s);
}

// A range of hills: quadratic curves (control, end) from the start, closed along the bottom of the area.
QPainterPath hills(QPointF from, std::initializer_list<std::pair<QPointF, QPointF>> curves, double w,
                   double h) {
    QPainterPath shape(from);
    for (const auto &[control, to] : curves)
        shape.quadTo(control, to);
    // The curves must start at x = 0 and end at x = w; only then do these lines follow the area's
    // sides and bottom.
    shape.lineTo(w, h);
    shape.lineTo(0, h);
    shape.closeSubpath();
    return shape;
}

void paintHills(QPainter &painter, double w, double h) {
    // The control points lie above the crests, not on them: halfway along the first curve the
    // height is 0.25 × 0.52 + 0.5 × 0.34 + 0.25 × 0.53 = 0.4325 of h.
    painter.fillPath(
        hills(QPointF(0, 0.52 * h),
              {{{0.22 * w, 0.34 * h}, {0.48 * w, 0.53 * h}}, {{0.74 * w, 0.32 * h}, {w, 0.54 * h}}}, w, h),
        withOpacity(QColor(0x9DC183), 92));
    painter.fillPath(hills(QPointF(0, 0.66 * h),
                           {{{0.16 * w, 0.56 * h}, {0.36 * w, 0.70 * h}},
                            {{0.56 * w, 0.56 * h}, {0.76 * w, 0.70 * h}},
                            {{0.90 * w, 0.75 * h}, {w, 0.67 * h}}},
                           w, h),
                     withOpacity(QColor(0x7FA35A), 95));
}

void paintPath(QPainter &painter, double w, double h) {
    // Starts on the bottom edge, so the round cap there falls outside the area and the path seems
    // to run on.
    QPainterPath path(QPointF(0.53 * w, h));
    path.quadTo(0.48 * w, 0.82 * h, 0.63 * w, 0.70 * h);
    path.quadTo(0.71 * w, 0.62 * h, 0.78 * w, 0.58 * h);
    painter.strokePath(path, QPen(QColor(0xD0, 0xB4, 0x80), 26, Qt::SolidLine, Qt::RoundCap));
}

// b is the foot of the trunk, and y is subtracted to go up. The lowest crown disc reaches down to
// 66 - 24 = 42 above the foot, so the crown, drawn second, hides the trunk's top at 55. The tree
// is 88 + 26 = 114 high, times s.
void paintTree(QPainter &painter, QPointF b, double s) {
    strokeLine(painter, b, QPointF(b.x(), b.y() - 55 * s), QColor(0x8B, 0x5A, 0x2B), 10 * s);
    painter.setBrush(QColor(0x6B, 0x8E, 0x23));
    disc(painter, QPointF(b.x() - 12 * s, b.y() - 66 * s), 24 * s);
    disc(painter, QPointF(b.x() + 16 * s, b.y() - 70 * s), 22 * s);
    disc(painter, QPointF(b.x() + 2 * s, b.y() - 88 * s), 26 * s);
}

QRectF centred(QPointF centre, double width, double height) {
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

// A body of 74 × 54 with corners of 8, a roof 88 wide from 18 to 56 above the centre, a door of 16 × 28
// centred 8 below, windows 14 wide at 18 each side and 2 above: all scaled by 0.92.
void paintHouse(QPainter &painter, double w, double h) {
    const QPointF c(0.73 * w, 0.63 * h);
    painter.setBrush(QColor(0xFF, 0xF4, 0xD6));
    painter.drawRoundedRect(centred(c, 68.08, 49.68), 7.36, 7.36);
    painter.setBrush(QColor(0xC9, 0x7B, 0x36));
    // The roof's base is 16.56 above the centre and the body's top 24.84, so the roof must come
    // after the body to cover the 8.28 px they share.
    const std::array<QPointF, 3> roof{QPointF(c.x() - 40.48, c.y() - 16.56), QPointF(c.x(), c.y() - 51.52),
                                      QPointF(c.x() + 40.48, c.y() - 16.56)};
    painter.drawPolygon(roof.data(), int(roof.size()));
    painter.setBrush(QColor(0x8B, 0x5A, 0x2B));
    painter.drawRect(centred(QPointF(c.x(), c.y() + 7.36), 14.72, 25.76));
    painter.setBrush(QColor(0x9B, 0xD3, 0xF7));
    painter.drawRect(centred(QPointF(c.x() - 16.56, c.y() - 1.84), 12.88, 12.88));
    painter.drawRect(centred(QPointF(c.x() + 16.56, c.y() - 1.84), 12.88, 12.88));
}

void paintFlowers(QPainter &painter, double w, double h) {
    const std::array<std::pair<QPointF, QRgb>, 5> flowers{{{{0.10 * w, 0.86 * h}, 0xF06292},
                                                           {{0.18 * w, 0.91 * h}, 0xFFCA28},
                                                           {{0.31 * w, 0.88 * h}, 0x7E57C2},
                                                           {{0.82 * w, 0.90 * h}, 0xFF7043},
                                                           {{0.90 * w, 0.84 * h}, 0x26A69A}}};
    for (const auto &[p, petals] : flowers) {
        // The stem goes first so that the petals cover its upper end.
        strokeLine(painter, QPointF(p.x(), p.y() + 16), p, QColor(0x6B, 0x8E, 0x23), 3);
        // fromRgb ignores the alpha byte, which is 0 in these values, and gives an opaque colour.
        painter.setBrush(QColor::fromRgb(petals));
        for (const QPointF offset : {QPointF(-6, 0), QPointF(6, 0), QPointF(0, -6), QPointF(0, 6)})
            disc(painter, p + offset, 5);
        painter.setBrush(QColor(0xFF, 0xF5, 0x9D));
        // The petals stop 1 px short of the middle (6 - 5), so this disc of 4 comes last to close
        // the gap.
        disc(painter, p, 4);
    }
}

// Qt's arcs take degrees counter-clockwise; the landscape's angles turn clockwise, hence the signs.
void arc(QPainter &painter, const QRectF &box, double start, double sweep) {
    QPainterPath path;
    // Moves to the arc's start first; arcTo alone would draw a line to it from the path's origin.
    path.arcMoveTo(box, -qRadiansToDegrees(start));
    path.arcTo(box, -qRadiansToDegrees(start), -qRadiansToDegrees(sweep));
    painter.drawPath(path);
}

void paintDistantBird(QPainter &painter, QPointF c, double s) {
    painter.setPen(QPen(QColor(0x5D, 0x67, 0x71), 2.6 * s, Qt::SolidLine, Qt::RoundCap));
    // drawPath also fills, so a brush left over from the flowers would turn the open arcs into
    // solid shapes.
    painter.setBrush(Qt::NoBrush);
    // The angles run from 3.2 to 5.5 and from 3.9 to 6.2. Both pass the top of the box at about
    // 4.71, so the wings are two arches, nearly mirror images. The boxes are 16 wide with centres
    // 14 apart and overlap by 2, times s.
    arc(painter, centred(QPointF(c.x() - 7 * s, c.y()), 16 * s, 10 * s), 3.2, 2.3);
    arc(painter, centred(QPointF(c.x() + 7 * s, c.y()), 16 * s, 10 * s), 3.9, 2.3);
    painter.setPen(Qt::NoPen);
}

} // namespace

void IsraeliNatureBackgroundPainter::paint(QPainter &painter, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    paintSky(painter, w, h);
    paintSun(painter, w, h);
    // Needed here because the sun leaves no brush set and the clouds bring none of their own.
    painter.setBrush(withOpacity(QColor(0xFFFFFF), 92));
    paintCloud(painter, QPointF(0.72 * w, 0.14 * h), 0.95);
    paintCloud(painter, QPointF(0.52 * w, 0.20 * h), 0.72);
    paintHills(painter, w, h);
    // Covers the lower part of both hill ranges, so it has to follow them and precede the path.
    painter.fillRect(QRectF(0, 0.74 * h, w, h - 0.74 * h), QColor(0xE7, 0xD7, 0xA8));
    paintPath(painter, w, h);
    paintTree(painter, QPointF(0.20 * w, 0.67 * h), 1);
    paintTree(painter, QPointF(0.88 * w, 0.69 * h), 0.82);
    paintHouse(painter, w, h);
    paintFlowers(painter, w, h);
    paintDistantBird(painter, QPointF(0.38 * w, 0.18 * h), 1);
    paintDistantBird(painter, QPointF(0.43 * w, 0.15 * h), 0.7);
    painter.restore();
}
