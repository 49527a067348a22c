#pragma once

#include "utils/kordal_error.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

// Runs one coroutine test body in an event loop with a deadline. A test fails when the body lets an
// exception escape; a body that does not finish in time stops the unit (qFatal), since it still refers
// to the test's locals, which go when this returns.
template<typename Body>
void runCoroutine(Body &&body, std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    struct State {
        bool finished = false;
        QString failure;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    [](std::shared_ptr<State> state, Body body) -> QCoro::Task<> {
        try {
            co_await body();
        } catch (const std::exception &error) {
            state->failure = errorText(error);
        }
        state->finished = true;
        state->loop.quit();
    }(state, std::forward<Body>(body));
    if (!state->finished) {
        QTimer::singleShot(deadline, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->finished)
        qFatal("the coroutine did not finish before its deadline");
    QVERIFY2(state->failure.isEmpty(), qPrintable(state->failure));
}

// Check macros for coroutine bodies: they end the coroutine with co_return on failure.
#define CO_VERIFY(statement)                                                                                 \
    do {                                                                                                     \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__))               \
            co_return;                                                                                       \
    } while (false)

#define CO_VERIFY2(statement, description)                                                                   \
    do {                                                                                                     \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, description, __FILE__, __LINE__))      \
            co_return;                                                                                       \
    } while (false)

#define CO_COMPARE(actual, expected)                                                                         \
    do {                                                                                                     \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__))                      \
            co_return;                                                                                       \
    } while (false)
