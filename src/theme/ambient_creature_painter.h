#pragma once

#include "theme/ambient_creature.h"

#include <QSizeF>

class QPainter;

// Paints one creature into its box (0, 0, W, H) at a point of its flight: the butterfly beats its wings
// 16 times per flight, the bird 6 times.
struct AmbientCreaturePainter {
    AmbientCreatureType type = AmbientCreatureType::butterfly;
    double progress = 0;

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const AmbientCreaturePainter &old) const {
        return old.type != type || old.progress != progress;
    }

    static void paintButterfly(QPainter &painter, QSizeF size, double progress);
    static void paintBird(QPainter &painter, QSizeF size, double progress);
};
