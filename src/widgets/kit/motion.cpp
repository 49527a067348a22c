#include "motion.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QScroller>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString revealAnimationName = u"reveal_animation"_s;

void scrollTo(QAbstractScrollArea *area, int value, std::chrono::milliseconds duration,
              const QEasingCurve &easing) {
    QScrollBar *bar = area->verticalScrollBar();
    delete area->findChild<QPropertyAnimation *>(revealAnimationName, Qt::FindDirectChildrenOnly);
    if (duration.count() <= 0 || bar->value() == value) {
        bar->setValue(value);
        return;
    }
    auto *animation = new QPropertyAnimation(bar, "value", area);
    animation->setObjectName(revealAnimationName);
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(easing);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Waits for the window's next update request or exposure, then runs its step from the event loop, so
// the step comes after the paint that the event starts.
class NextFrameWatcher : public QObject {
public:
    NextFrameWatcher(QWidget *context, std::function<void()> fn)
        : QObject(context)
        , _context(context)
        , _fn(std::move(fn)) {
        QWidget *window = context->window();
        window->installEventFilter(this);
        if (QWindow *handle = window->windowHandle())
            handle->installEventFilter(this);
        window->update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (!_fired && (type == QEvent::UpdateRequest || type == QEvent::Expose)) {
            _fired = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (_context)
                        _fn();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> _context;
    std::function<void()> _fn;
    bool _fired = false;
};

// Qt's touch scroller leaves the press with the widget under the finger, which then gets the moves and
// the release: a button that the content carries along with the finger would click at the end of a
// drag. Once the scroller drags, that widget is told the press ended far away, as Qt does for a
// scroller driven by the mouse, and the rest of the press means nothing to it.
class PressHandover : public QObject {
public:
    explicit PressHandover(QWidget *viewport)
        : QObject(viewport)
        , _viewport(viewport) {
        viewport->installEventFilter(this);
        connect(QScroller::scroller(viewport), &QScroller::stateChanged, this,
                [this](QScroller::State state) {
                    if (state == QScroller::Dragging)
                        _handOver();
                });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ScrollPrepare) {
            const QPoint start = static_cast<QScrollPrepareEvent *>(event)->startPos().toPoint();
            QWidget *under = QApplication::widgetAt(_viewport->mapToGlobal(start));
            _pressTarget = under && _viewport->isAncestorOf(under) ? under : nullptr;
        }
        return false;
    }

private:
    void _handOver() {
        QWidget *target = _pressTarget;
        _pressTarget = nullptr;
        if (!target)
            return;
        const QPointF farAway(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
        QMouseEvent release(QEvent::MouseButtonRelease, farAway, farAway, farAway, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    QWidget *const _viewport;
    QPointer<QWidget> _pressTarget;
};

// Starts the loop when its widget is shown and stops it when hidden.
class LoopWhileShown : public QObject {
public:
    LoopWhileShown(QWidget *widget, QVariantAnimation *loop)
        : QObject(loop)
        , _loop(loop) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show)
            _loop->start();
        else if (event->type() == QEvent::Hide)
            _loop->stop();
        return false;
    }

private:
    QVariantAnimation *const _loop;
};

} // namespace

QEasingCurve displayEaseInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

void revealInScrollAreas(QWidget *widget, double alignment, std::chrono::milliseconds duration,
                         const QEasingCurve &easing) {
    // Every target is computed from the present positions before any area moves.
    QList<std::pair<QAbstractScrollArea *, int>> targets;
    int innerShift = 0;
    for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(ancestor);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        const QWidget *viewport = area->viewport();
        const int top = widget->mapTo(viewport, QPoint(0, 0)).y() - innerShift;
        const int target = qRound(alignment * (viewport->height() - widget->height()));
        const QScrollBar *bar = area->verticalScrollBar();
        const int value = std::clamp(bar->value() + top - target, bar->minimum(), bar->maximum());
        innerShift += value - bar->value();
        targets.append({area, value});
    }
    for (const auto &[area, value] : targets)
        scrollTo(area, value, duration, easing);
}

void setScrollOffset(QAbstractScrollArea *area, int value) {
    scrollTo(area, value, std::chrono::milliseconds(0), QEasingCurve());
}

void afterNextFrame(QWidget *context, std::function<void()> fn) {
    new NextFrameWatcher(context, std::move(fn));
}

QVariantAnimation *repaintLoopWhileShown(QWidget *widget, std::chrono::milliseconds period) {
    auto *loop = new QVariantAnimation(widget);
    loop->setStartValue(0.0);
    loop->setEndValue(1.0);
    loop->setDuration(int(period.count()));
    loop->setLoopCount(-1);
    QObject::connect(loop, &QVariantAnimation::valueChanged, widget, [widget] { widget->update(); });
    new LoopWhileShown(widget, loop);
    return loop;
}

void enableTouchScrolling(QAbstractScrollArea *area) {
    QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
    QScrollerProperties properties = QScroller::scroller(area->viewport())->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.3);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    QScroller::scroller(area->viewport())->setScrollerProperties(properties);
    new PressHandover(area->viewport());
}
