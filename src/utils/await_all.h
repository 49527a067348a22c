#pragma once

#include <QCoroTask>
#include <QList>

#include <exception>
#include <vector>

// Awaits tasks that were all started together, in order, each to its end even when an earlier one has
// failed (a task may still use what its caller holds), then passes the first failure on. The tasks stay
// in the caller's vector, which must outlive the await.
template<typename T> QCoro::Task<QList<T>> awaitAll(std::vector<QCoro::Task<T>> &tasks) {
    QList<T> results;
    results.reserve(qsizetype(tasks.size()));
    std::exception_ptr firstFailure;
    for (QCoro::Task<T> &task : tasks) {
        try {
            T result = co_await task;
            results.append(std::move(result));
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return results;
}

inline QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> &tasks) {
    std::exception_ptr firstFailure;
    for (QCoro::Task<> &task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

// Awaits the task and stores its result in the target, so that reads of several types can be awaited
// together with awaitAll. The target must outlive the await.
template<typename T> QCoro::Task<> awaitInto(QCoro::Task<T> task, T &target) {
    T result = co_await task;
    target = std::move(result);
}
