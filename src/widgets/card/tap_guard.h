#pragma once

#include <QObject>
#include <QPointF>

class QWidget;

// Makes a press that moves further than the platform's drag distance no tap on the widget, whether it
// comes from a mouse or, through Qt's mouse synthesis, from a finger: once a press has travelled that
// far (measured on the screen, so content that scrolls under the finger counts), the guard takes the
// rest of that press's moves and its release, and lifts a button that shows itself pressed. A drag
// then scrolls the card and never taps it, whatever the scroller's press delay let through.
class TapGuard : public QObject {
    Q_OBJECT

public:
    // Installs a guard owned by the widget.
    static void install(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TapGuard(QWidget *widget);

    QPointF _pressedAt;
    bool _pressed = false;
    bool _dragged = false;
};
