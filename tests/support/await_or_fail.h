#pragma once

#include "utils/kordal_error.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>

// What awaitOrFail gives for a task of T: its value, or a flag for a task without one.
template<typename T> using AwaitedResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// Waits for a task from a plain (not coroutine) test function, running the event loop for at most the
// deadline. Gives the task's value (true for a task without one). When the task throws or is not done
// in time, the current test fails at the caller's line with the task's error text, and the result is
// none (false): unlike QCoro::waitFor, a failing task is a message, not a wait that never returns, and
// the result type needs no empty form.
template<typename T>
AwaitedResult<T> awaitOrFail(QCoro::Task<T> task,
                             std::chrono::milliseconds deadline = std::chrono::seconds(5),
                             std::source_location where = std::source_location::current()) {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct State {
        std::optional<Value> value;
        QString failure;
        bool finished = false;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    [](QCoro::Task<T> running, std::shared_ptr<State> state) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(running);
                state->value.emplace(true);
            } else {
                auto value = co_await std::move(running);
                state->value.emplace(std::move(value));
            }
        } catch (const std::exception &error) {
            state->failure = errorText(error);
        } catch (...) {
            state->failure = QStringLiteral("Exception: unknown error");
        }
        state->finished = true;
        state->loop.quit();
    }(std::move(task), state);
    if (!state->finished) {
        QTimer::singleShot(deadline, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->finished)
        state->failure = QStringLiteral("the task did not finish within %1 ms").arg(deadline.count());
    if (!state->failure.isEmpty()) {
        QTest::qFail(qPrintable(state->failure), where.file_name(), int(where.line()));
        state->value.reset();
    }
    if constexpr (std::is_void_v<T>)
        return state->value.has_value();
    else
        return std::move(state->value);
}
