#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>

// Counts the ticks of a short timer while it lives, so a test can tell that the event loop kept
// running while a coroutine waited: an awaitable that blocked the loop leaves the count (nearly) at 0.
// It also keeps the longest gap between two ticks (or since it started), which benchmarks report as
// the longest stall of the loop.
class EventLoopChecker {
public:
    explicit EventLoopChecker(int minTicks = 2,
                              std::chrono::milliseconds interval = std::chrono::milliseconds(5))
        : _minTicks(minTicks) {
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            ++_ticks;
            _longestGapMs = std::max(_longestGapMs, _sinceTick.restart());
        });
        _sinceTick.start();
        _timer.start(interval);
    }

    int ticks() const { return _ticks; }
    // The longest time the timer waited for its turn, the interval included.
    qint64 longestGapMs() const { return std::max(_longestGapMs, _sinceTick.elapsed()); }
    // The loop turned at least the given number of times.
    explicit operator bool() const { return _ticks >= _minTicks; }

private:
    const int _minTicks;
    int _ticks = 0;
    qint64 _longestGapMs = 0;
    QElapsedTimer _sinceTick;
    QTimer _timer;
};
