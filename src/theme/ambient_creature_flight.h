#pragma once

#include "theme/ambient_creature.h"
#include "theme/ambient_creature_painter.h"

#include <QObject>
#include <QRectF>
#include <QTransform>

#include <functional>

class QPainter;
class QTimer;
class QVariantAnimation;
class QWidget;

// Where and how one creature is drawn at one value of its flight's controller.
struct AmbientFlightFrame {
    QRectF box{};          // before the turn: 2.4 × size wide, 1.8 × size high
    double opacity = 0;    // 0.75 × sin(π t): 0 at both ends
    double turn = 0;       // radians about the box's centre, clockwise on screen
    bool mirrored = false; // flying right to left
    double progress = 0;   // t, the eased value the painter gets

    // From the creature's own box (0, 0, W, H) to the canvas.
    QTransform transform() const;
    // What the frame may touch on the canvas, antialiasing and strokes included.
    QRectF bounds() const;
};

// One creature's flight over the overlay (its canvas): after the creature's delay its controller runs
// from 0 to 1 over the duration on the display's animation ticks, and onComplete is called once at the
// end. Each tick repaints only the union of the old and the new bounds, and only when the painter or
// the bounds changed. Disposing it (deleting it) stops both, so a flight whose delay ends later never
// starts.
class AmbientCreatureFlight : public QObject {
    Q_OBJECT

public:
    // The time scale stretches the delay and the duration (tests shorten them).
    AmbientCreatureFlight(AmbientCreature creature, std::function<void()> onComplete, QWidget *canvas,
                          double timeScale = 1.0);

    static AmbientFlightFrame frameAt(const AmbientCreature &creature, double value);

    const AmbientCreature &creature() const { return _creature; }
    double value() const;
    bool isFlying() const;
    AmbientFlightFrame frame() const { return frameAt(_creature, value()); }
    // Stops the flight where the value puts it, for good (still pictures).
    void holdAt(double value);
    // Stops the wait and the run for good; the flight is about to be deleted.
    void dispose();
    void paint(QPainter &painter) const;
    // The canvas area the last repaint was asked for.
    QRectF paintedBounds() const { return _bounds; }

private:
    void _start();
    void _tick();

    const AmbientCreature _creature;
    const std::function<void()> _onComplete;
    QWidget *const _canvas;
    QTimer *const _delay;
    QVariantAnimation *const _controller;
    AmbientCreaturePainter _painter;
    QRectF _bounds;
};
