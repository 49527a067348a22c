/*
 * Plays one finger's press, ten moves and release on a widget, waiting 16 ms before each move.
 */
#include "touch_drag.h"

#include <QPointingDevice>
#include <QTest>
#include <QWidget>

#include <memory>

void touchDragOn(QWidget *widget, QPoint from, QPoint by) {
    static const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    QTest::touchEvent(widget, touchScreen.get()).press(0, from, widget);
    for (int step = 1; step <= 10; ++step) {
        QTest::qWait(16);
        // Multiplying first makes the last move land exactly: for 25, 25 * 10 / 10 is 25, while
        // dividing first rounds 2.5 to 3 and ends at 30.
        QTest::touchEvent(widget, touchScreen.get()).move(0, from + by * step / 10, widget);
    }
    QTest::touchEvent(widget, touchScreen.get()).release(0, from + by, widget);
}
