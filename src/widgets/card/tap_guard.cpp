#include "tap_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

void TapGuard::install(QWidget *widget) {
    widget->installEventFilter(new TapGuard(widget));
}

TapGuard::TapGuard(QWidget *widget)
    : QObject(widget) {}

bool TapGuard::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            _pressedAt = mouse->globalPosition();
            _pressed = true;
            _dragged = false;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (_pressed && !_dragged &&
            (mouse->globalPosition() - _pressedAt).manhattanLength() > QApplication::startDragDistance()) {
            _dragged = true;
            if (auto *button = qobject_cast<QAbstractButton *>(watched))
                button->setDown(false);
        }
        return _dragged;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const bool dragged =
            _pressed && (_dragged || (mouse->globalPosition() - _pressedAt).manhattanLength() >
                                         QApplication::startDragDistance());
        _pressed = _dragged = false;
        if (dragged) {
            if (auto *button = qobject_cast<QAbstractButton *>(watched))
                button->setDown(false);
        }
        return dragged;
    }
    default:
        return false;
    }
}
