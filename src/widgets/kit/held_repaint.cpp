#include "held_repaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

HeldRepaint::HeldRepaint(QWidget *owner)
    : QObject(owner)
    , _owner(owner) {
    _turn.setSingleShot(true);
    _turn.setInterval(0);
    connect(&_turn, &QTimer::timeout, this, &HeldRepaint::_release);
}

void HeldRepaint::holdNext() {
    QWidget *const window = _owner->window();
    if (window != _window) {
        if (_window)
            _window->removeEventFilter(this);
        _window = window;
        _window->installEventFilter(this);
    }
    if (!_turn.isActive())
        _turn.start();
}

// Qt asks a window to repaint what is dirty with one posted request; the one held is posted again
// after the turn, and paints everything dirty by then.
bool HeldRepaint::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _window && event->type() == QEvent::UpdateRequest && _turn.isActive()) {
        _held = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void HeldRepaint::_release() {
    if (std::exchange(_held, false) && _window)
        QCoreApplication::postEvent(_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
