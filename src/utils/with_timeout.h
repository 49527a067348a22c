#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

// The outcome of a task that is awaited for a limited time only; the task itself runs on to its end.
template<typename T> struct TimedWait {
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;

    void settle() {
        settled = true;
        if (auto resumed = std::exchange(waiter, {}))
            resumed.resume();
    }
};

// Holds the wait by pointer: GCC 12 may await a copy of the awaiter object.
template<typename T> struct TimedWaitAwaiter {
    std::shared_ptr<TimedWait<T>> wait;

    bool await_ready() const noexcept { return wait->settled; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { wait->waiter = handle; }
    void await_resume() const noexcept {}
};

template<typename T> QCoro::Task<> settleTimedWait(QCoro::Task<T> task, std::shared_ptr<TimedWait<T>> wait) {
    try {
        T value = co_await task;
        if (!wait->settled)
            wait->value = std::move(value);
    } catch (...) {
        if (!wait->settled)
            wait->error = std::current_exception();
    }
    if (!wait->settled)
        wait->settle();
}

// The task's result, or none when it has not finished within the limit; its error, when it fails in
// time, reaches the caller. The task itself runs on to its end either way. The awaiting coroutine
// resumes from the event loop (the timer) or from the task's own completion.
template<typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    auto wait = std::make_shared<TimedWait<T>>();
    settleTimedWait(std::move(task), wait);
    QTimer::singleShot(limit, QCoreApplication::instance(), [weak = std::weak_ptr(wait)] {
        if (const auto timedOut = weak.lock(); timedOut && !timedOut->settled)
            timedOut->settle();
    });
    const TimedWaitAwaiter<T> awaiter{wait};
    co_await awaiter;
    if (wait->error)
        std::rethrow_exception(wait->error);
    co_return std::move(wait->value);
}
