#pragma once

// The event loop's longest stall: the worst lateness of a 10 ms timer on the main thread since the
// last reset.
#include <QTimer>

#include <algorithm>
#include <chrono>

class StallMonitor {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds tick{10};

    StallMonitor() {
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            const std::chrono::duration<double, std::milli> since = now - _last;
            _worstMs = std::max(_worstMs, since.count() - double(tick.count()));
            _last = now;
        });
    }
    void reset() {
        _worstMs = 0;
        _last = Clock::now();
        _timer.start(tick);
    }
    double worstMs() const { return _worstMs; }

private:
    QTimer _timer;
    Clock::time_point _last;
    double _worstMs = 0;
};
