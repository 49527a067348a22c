/*
 * Flies one creature across the canvas: after a single-shot delay, an animation runs from 0 to 1,
 * and its value becomes a frame with position, fade, turn and mirroring. A tick invalidates the
 * canvas and records the painter and bounds; paint then draws with that recorded painter at the
 * current frame's place.
 */
#include "ambient_creature_flight.h"

#include "widgets/kit/motion.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <QtMath>

namespace {

// Half the widest stroke and the antialiasing fringe.
constexpr double boundsMargin = 3;

std::chrono::milliseconds scaled(std::chrono::milliseconds span, double timeScale) {
    return std::chrono::milliseconds(qRound64(double(span.count()) * timeScale));
}

} // namespace

// The calls act on a point in reverse order: the box is centred on the origin, mirrored, turned
// and then moved into place, so flip and turn pivot on its centre.
QTransform AmbientFlightFrame::transform() const {
    QTransform transform;
    transform.translate(box.center().x(), box.center().y());
    transform.rotateRadians(turn);
    if (mirrored)
        transform.scale(-1, 1);
    transform.translate(-box.width() / 2, -box.height() / 2);
    return transform;
}

QRectF AmbientFlightFrame::bounds() const {
    return transform()
        .mapRect(QRectF(QPointF(), box.size()))
        .adjusted(-boundsMargin, -boundsMargin, boundsMargin, boundsMargin);
}

AmbientCreatureFlight::AmbientCreatureFlight(AmbientCreature creature, std::function<void()> onComplete,
                                             QWidget *canvas, double timeScale)
    : QObject(canvas)
    , _creature(std::move(creature))
    , _onComplete(std::move(onComplete))
    , _canvas(canvas)
    , _delay(new QTimer(this))
    , _controller(new QVariantAnimation(this))
    , _painter{.type = _creature.type, .progress = 0} {
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    // At least 1 ms, because with a zero duration holdAt would map every value to time 0.
    _controller->setDuration(int(std::max<qint64>(1, scaled(_creature.duration, timeScale).count())));
    connect(_controller, &QVariantAnimation::valueChanged, this, &AmbientCreatureFlight::_tick);
    connect(_controller, &QVariantAnimation::finished, this, [this] {
        if (_onComplete)
            _onComplete();
    });
    _delay->setSingleShot(true);
    connect(_delay, &QTimer::timeout, this, &AmbientCreatureFlight::_start);
    _delay->start(scaled(_creature.delay, timeScale));
    _bounds = frame().bounds();
}

AmbientFlightFrame AmbientCreatureFlight::frameAt(const AmbientCreature &creature, double value) {
    static const QEasingCurve ease = displayEaseInOut();
    const double t = ease.valueForProgress(std::clamp(value, 0.0, 1.0));
    const QPointF q = creature.start + (creature.end - creature.start) * t;
    const double u = qSin(2.8 * M_PI * t + creature.phase);
    const double turnPerWobble = creature.type == AmbientCreatureType::butterfly ? 0.18 : 0.08;
    // At an eased t of 0.5, a butterfly of size 10 going from (0, 100) to (200, 100) with
    // amplitude 8 and phase 0 has u ≈ -0.95: its 24 × 18 box starts at about (100, 92.4), with
    // opacity 0.75 and a turn of about -0.17 radians.
    return {
        .box = QRectF(q.x(), q.y() + creature.amplitude * u, 2.4 * creature.size, 1.8 * creature.size),
        .opacity = 0.75 * std::clamp(qSin(M_PI * t), 0.0, 1.0),
        .turn = u * turnPerWobble,
        .mirrored = creature.direction == -1,
        .progress = t,
    };
}

double AmbientCreatureFlight::value() const {
    return _controller->currentValue().toDouble();
}

bool AmbientCreatureFlight::isFlying() const {
    return _controller->state() == QAbstractAnimation::Running;
}

// Stops the timer and the animation first, so neither moves the creature on from the held value.
// Stopping before the end does not emit finished, so _onComplete is not run.
void AmbientCreatureFlight::holdAt(double value) {
    dispose();
    _controller->setCurrentTime(int(std::clamp(value, 0.0, 1.0) * _controller->duration()));
    _tick();
}

void AmbientCreatureFlight::dispose() {
    _delay->stop();
    _controller->stop();
}

void AmbientCreatureFlight::paint(QPainter &painter) const {
    const AmbientFlightFrame now = frame();
    if (now.opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(now.opacity);
    painter.setTransform(now.transform(), true);
    _painter.paint(painter, now.box.size());
    painter.restore();
}

void AmbientCreatureFlight::_start() {
    _controller->start();
}

void AmbientCreatureFlight::_tick() {
    const AmbientFlightFrame now = frame();
    const AmbientCreaturePainter painter{.type = _creature.type, .progress = now.progress};
    const QRectF bounds = now.bounds();
    if (!painter.shouldRepaint(_painter) && bounds == _bounds)
        return;
    // Uniting with the previous bounds also clears the old drawing; toAlignedRect rounds outward,
    // so partly covered edge pixels are included.
    _canvas->update(_bounds.united(bounds).toAlignedRect());
    _painter = painter;
    _bounds = bounds;
}
