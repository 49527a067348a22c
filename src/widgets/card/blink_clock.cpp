/*
 * Counts members so that the first join starts the shared timer and the last leave stops it; each
 * leave() must pair with an earlier join().
 */
#include "blink_clock.h"

#include <QCoreApplication>
#include <QPointer>

BlinkClock::BlinkClock(QObject *parent)
    : QObject(parent) {
    _timer.setInterval(step);
    connect(&_timer, &QTimer::timeout, this, &BlinkClock::ticked);
}

BlinkClock &BlinkClock::instance() {
    // Becomes null when the application deletes the clock, so no dangling pointer is left.
    static QPointer<BlinkClock> clock;
    if (!clock)
        clock = new BlinkClock(QCoreApplication::instance());
    return *clock;
}

void BlinkClock::join() {
    if (_members++ == 0)
        _timer.start();
}

void BlinkClock::leave() {
    if (--_members == 0)
        _timer.stop();
}
