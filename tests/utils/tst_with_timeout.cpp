/*
 * Checks the three ways withTimeout can end: with the task's value, with nothing once the limit
 * has passed, or with the task's own exception. The helper coroutines sleep on timers, so the
 * tests depend on a running event loop, and EventLoopChecker confirms that waiting did not block
 * it. Passing the limit does not cancel the task, so the second test has to wait for it to finish.
 */
#include "support/coro_test.h"
#include "support/event_loop_checker.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/with_timeout.h"

#include <QCoroTimer>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int answer) {
    co_await QCoro::sleepFor(delay);
    co_return answer;
}

// Sets the flag once the task has run to its end, whether or not anyone still waits for it.
QCoro::Task<int> flaggingItsEnd(QCoro::Task<int> task, std::shared_ptr<bool> ended) {
    // If the task throws, the exception leaves from here and the flag stays false.
    const int value = co_await std::move(task);
    *ended = true;
    co_return value;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay) {
    // Sleeping first makes the error arrive while the caller is already waiting, not during the
    // call itself.
    co_await QCoro::sleepFor(delay);
    throw KordalError(QStringLiteral("the work failed"));
}

} // namespace

class TestWithTimeout : public QObject {
    Q_OBJECT

private slots:
    void givesTheValueInTime() {
        runCoroutine([]() -> QCoro::Task<> {
            EventLoopChecker loop;
            const std::optional<int> answer = co_await withTimeout(answerAfter(200ms, 42), 5s);
            CO_COMPARE(answer, std::optional<int>(42));
            CO_VERIFY2(loop, "the event loop did not run while the task was awaited");
        });
    }

    void givesNoneAfterTheLimit() {
        // Shared ownership, because the task still writes to the flag after the coroutine that
        // started it has ended.
        auto ended = std::make_shared<bool>(false);
        runCoroutine([ended]() -> QCoro::Task<> {
            EventLoopChecker loop;
            QCoro::Task<int> running = flaggingItsEnd(answerAfter(1s, 42), ended);
            // The task needs 1 s but the limit is 200 ms, so this resumes with nothing about 800
            // ms before the flag is set.
            const std::optional<int> answer = co_await withTimeout(std::move(running), 200ms);
            CO_COMPARE(answer, std::optional<int>());
            CO_VERIFY2(loop, "the event loop did not run while the limit ran out");
            CO_VERIFY2(!*ended, "the task ended before the limit");
        });
        // The task runs on after the limit; the test ends only when it has, so no frame is left waiting.
        QTRY_VERIFY_WITH_TIMEOUT(*ended, 5000);
    }

    void passesTheTasksErrorOn() {
        runCoroutine([]() -> QCoro::Task<> {
            try {
                co_await withTimeout(failAfter(10ms), 2s);
                // Reached only if no exception came through.
                CO_VERIFY2(false, "the error did not reach the caller");
            } catch (const KordalError &error) {
                CO_COMPARE(error.text(), QStringLiteral("Exception: the work failed"));
            }
        });
    }
};

KORDAL_TEST_MAIN(TestWithTimeout)
#include "tst_with_timeout.moc"
