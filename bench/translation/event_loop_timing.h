#pragma once

// The translation benchmarks' way of running a task to its end from main(), and of measuring the
// event loop's longest stall while it runs.
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

template<typename T> T finish(QCoro::Task<T> task) {
    std::optional<T> result;
    [](QCoro::Task<T> running, std::optional<T> &value) -> QCoro::Task<> {
        value = co_await std::move(running);
    }(std::move(task), result);
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::move(*result);
}

inline void finish(QCoro::Task<> task) {
    bool done = false;
    [](QCoro::Task<> running, bool &finished) -> QCoro::Task<> {
        co_await std::move(running);
        finished = true;
    }(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct StallTiming {
    double milliseconds = 0;   // the task's wall time
    double longestStallMs = 0; // the worst lateness of a 1 ms timer meanwhile
};

inline StallTiming timedWithStall(const std::function<QCoro::Task<>()> &start) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last - 1'000'000);
        last = now;
    });
    timer.start(1);
    finish(start());
    return {double(clock.nsecsElapsed()) / 1e6, double(worst) / 1e6};
}
