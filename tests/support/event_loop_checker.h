#pragma once

#include <QTimer>

#include <chrono>

// Counts the ticks of a short timer while it lives, so a test can tell that the event loop kept
// running while a coroutine waited: an awaitable that blocked the loop leaves the count (nearly) at 0.
class EventLoopChecker {
public:
    explicit EventLoopChecker(int minTicks = 2,
                              std::chrono::milliseconds interval = std::chrono::milliseconds(5))
        : _minTicks(minTicks) {
        QObject::connect(&_timer, &QTimer::timeout, [this] { ++_ticks; });
        _timer.start(interval);
    }

    int ticks() const { return _ticks; }
    // The loop turned at least the given number of times.
    explicit operator bool() const { return _ticks >= _minTicks; }

private:
    const int _minTicks;
    int _ticks = 0;
    QTimer _timer;
};
