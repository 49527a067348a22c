#include "support/coro_test.h"
#include "support/event_loop_checker.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/with_timeout.h"

#include <QCoroTimer>
#include <QTest>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int answer) {
    co_await QCoro::sleepFor(delay);
    co_return answer;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay) {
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
        runCoroutine([]() -> QCoro::Task<> {
            EventLoopChecker loop;
            const std::optional<int> answer = co_await withTimeout(answerAfter(3s, 42), 200ms);
            CO_COMPARE(answer, std::optional<int>());
            CO_VERIFY2(loop, "the event loop did not run while the limit ran out");
        });
    }

    void passesTheTasksErrorOn() {
        runCoroutine([]() -> QCoro::Task<> {
            try {
                co_await withTimeout(failAfter(10ms), 2s);
                CO_VERIFY2(false, "the error did not reach the caller");
            } catch (const KordalError &error) {
                CO_COMPARE(error.text(), QStringLiteral("Exception: the work failed"));
            }
        });
    }
};

KORDAL_TEST_MAIN(TestWithTimeout)
#include "tst_with_timeout.moc"
