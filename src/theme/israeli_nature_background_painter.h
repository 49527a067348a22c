#pragma once

#include <QSizeF>

class QPainter;

// The israeliNature landscape: sky, sun, clouds, two ranges of hills, ground, a path, trees, a house,
// flowers and two distant birds, in that order. What it paints depends only on the size of the area.
// Angles are radians from +x towards +y, that is clockwise on screen.
class IsraeliNatureBackgroundPainter {
public:
    static void paint(QPainter &painter, QSizeF size);
};
