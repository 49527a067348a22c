#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

#include <chrono>

// A pause on a precise timer. A coarse timer may fire up to 5 % early, and the pauses promised to a
// peer (a gateway's wait between attempts, a printer's gap between jobs) are lower bounds.
inline QCoro::Task<> pauseFor(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}
