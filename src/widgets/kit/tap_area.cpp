#include "tap_area.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScroller>
#include <QStyleHints>

namespace {

bool hasTakenThePress(QScroller::State state) {
    return state == QScroller::Dragging || state == QScroller::Scrolling;
}

// A widget that takes taps, as screen readers and UI automation see it: a button whose press is a tap.
// A button keeps its own interface, whose press clicks it.
class TappableAccessible : public QAccessibleWidget {
public:
    TappableAccessible(QWidget *widget, TapArea *area)
        : QAccessibleWidget(widget, QAccessible::Button)
        , _area(area) {}

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (_area)
            emit _area->tapped();
    }

private:
    QPointer<TapArea> _area;
};

QAccessibleInterface *tappableAccessible(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || qobject_cast<QAbstractButton *>(widget))
        return nullptr;
    auto *area = widget->findChild<TapArea *>(QString(), Qt::FindDirectChildrenOnly);
    return area ? new TappableAccessible(widget, area) : nullptr;
}

} // namespace

TapArea *TapArea::install(QWidget *widget) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tappableAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    auto *area = new TapArea(widget);
    widget->installEventFilter(area);
    return area;
}

TapArea::TapArea(QWidget *widget)
    : QObject(widget)
    , _widget(widget)
    , _button(qobject_cast<QAbstractButton *>(widget)) {}

bool TapArea::eventFilter(QObject *, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseMove) {
        if (_pressed && !_cancelled && _travelled(mouse->globalPosition()))
            _cancel();
        // A button would show itself pressed again when the finger comes back over it.
        return _button && _cancelled;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonRelease) {
        const bool tap = _pressed && !_cancelled && !_travelled(mouse->globalPosition()) &&
                         _widget->rect().contains(mouse->position().toPoint());
        if (_pressed && !tap)
            _cancel();
        _end();
        if (_button)
            return false;
        event->accept();
        if (tap)
            emit tapped();
        return true;
    }
    _press(mouse->globalPosition());
    if (_button)
        return _cancelled;
    // The widget takes the press, so that its release comes back here.
    event->accept();
    return true;
}

void TapArea::_press(const QPointF &globalPosition) {
    _end();
    _pressedAt = globalPosition;
    _pressed = true;
    for (QWidget *ancestor = _widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (!QScroller::hasScroller(ancestor))
            continue;
        QScroller *scroller = QScroller::scroller(ancestor);
        // A press replayed after the scroller began to drag belongs to the scroller already.
        if (hasTakenThePress(scroller->state()))
            _cancelled = true;
        _scrollerWatches.append(
            connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
                if (hasTakenThePress(state))
                    _cancel();
            }));
    }
}

void TapArea::_cancel() {
    _cancelled = true;
    if (_button)
        _button->setDown(false);
}

void TapArea::_end() {
    for (const QMetaObject::Connection &watch : std::as_const(_scrollerWatches))
        disconnect(watch);
    _scrollerWatches.clear();
    _pressed = _cancelled = false;
}

bool TapArea::_travelled(const QPointF &globalPosition) const {
    return (globalPosition - _pressedAt).manhattanLength() >
           QGuiApplication::styleHints()->startDragDistance();
}
