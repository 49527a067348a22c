#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// Holds the next repaint of a widget's window until the event loop has turned once more. A turn that
// changed many widgets and the repaint it asked for then run as two turns, and a timer or an input
// that fell due in the first one runs between them instead of after both. The repaint still paints
// every change at once: nothing shows half done. Main thread only.
class HeldRepaint : public QObject {
    Q_OBJECT

public:
    explicit HeldRepaint(QWidget *owner);

    // The window's next repaint, asked for now or later in this turn, waits for the next turn.
    void holdNext();
    bool isHolding() const { return _turn.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _release();

    QWidget *const _owner;
    QPointer<QWidget> _window;
    // A zero timer, not a queued call: a queued call would run before the repaint it should follow.
    QTimer _turn;
    bool _held = false;
};
