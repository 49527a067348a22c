/*
 * Checks that a DatabaseQueue runs the coroutines handed to run one after another, in the order of
 * the calls, and gives each caller its own result or exception. Gated operations log their start
 * and end in a list the test owns and wait on a gate in between, so a test can hold an operation
 * open and read the order from the log. The test bodies are coroutines driven by runCoroutine, and
 * the tasks from run are awaited later than they are started where overlap matters.
 */
#include "database/database_queue.h"
#include "support/coro_test.h"
#include "support/test_main.h"
#include "utils/completion.h"
#include "utils/kordal_error.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using Gate = std::shared_ptr<Completion<void>>;

// Shared ownership lets the test and the operation hold the same gate, whichever of them lets go
// first.
Gate makeGate() {
    return std::make_shared<Completion<void>>();
}

// An operation that notes when it starts and ends, and in between waits for its gate to open.
auto gatedOperation(QStringList &events, QString name, Gate gate) {
    // A coroutine lambda reads its captures through the closure object, not from its own frame, so
    // the closure must outlive the run. The list is captured by reference and must outlive it too.
    return [&events, name, gate]() -> QCoro::Task<QString> {
        events << name + u" start"_s;
        co_await *gate;
        events << name + u" end"_s;
        co_return name;
    };
}

} // namespace

class TestDatabaseQueue : public QObject {
    Q_OBJECT

private slots:
    void runsOneAtATimeInHandInOrder();
    void passesErrorsOnlyToTheirCaller();
    void completesOperationsWithoutValue();
    void resumesCallerInLaterTurn();
    void finishesQueuedWorkAfterQueueIsGone();
};

void TestDatabaseQueue::runsOneAtATimeInHandInOrder() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseQueue queue;
        QStringList events;
        const Gate gates[] = {makeGate(), makeGate(), makeGate()};
        const auto operations = {gatedOperation(events, u"1"_s, gates[0]),
                                 gatedOperation(events, u"2"_s, gates[1]),
                                 gatedOperation(events, u"3"_s, gates[2])};
        auto first = queue.run(operations.begin()[0]);
        // The first operation of an idle queue starts at once; the others wait for it.
        CO_COMPARE(events, QStringList({u"1 start"_s}));
        auto second = queue.run(operations.begin()[1]);
        auto third = queue.run(operations.begin()[2]);
        // Opening the later gates first changes nothing of the order.
        gates[2]->resolve();
        gates[1]->resolve();
        gates[0]->resolve();
        // Awaiting the last task first shows that the earlier two ended without being awaited;
        // their results stay in their tasks until fetched below.
        const auto thirdResult = co_await std::move(third);
        CO_COMPARE(thirdResult, u"3"_s);
        const auto firstResult = co_await std::move(first);
        CO_COMPARE(firstResult, u"1"_s);
        const auto secondResult = co_await std::move(second);
        CO_COMPARE(secondResult, u"2"_s);
        CO_COMPARE(events, QStringList({u"1 start"_s, u"1 end"_s, u"2 start"_s, u"2 end"_s, u"3 start"_s,
                                        u"3 end"_s}));
    });
}

void TestDatabaseQueue::passesErrorsOnlyToTheirCaller() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseQueue queue;
        auto failing = queue.run([]() -> QCoro::Task<int> {
            // The unreachable co_return below makes this lambda a coroutine, so the exception is
            // stored in its task instead of leaving the call.
            throw FormatError(u"unreadable row"_s);
            co_return 0;
        });
        auto next = queue.run([]() -> QCoro::Task<int> { co_return 7; });
        QString failure;
        try {
            co_await std::move(failing);
        } catch (const FormatError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"FormatException: unreadable row"_s);
        // The failure before it must not stop the queue: this operation still yields 7.
        const auto nextResult = co_await std::move(next);
        CO_COMPARE(nextResult, 7);
    });
}

void TestDatabaseQueue::completesOperationsWithoutValue() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseQueue queue;
        bool ran = false;
        co_await queue.run([&ran]() -> QCoro::Task<> {
            ran = true;
            co_return;
        });
        CO_VERIFY(ran);
    });
}

void TestDatabaseQueue::resumesCallerInLaterTurn() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseQueue queue;
        bool earlierEventRan = false;
        // Posted before the operation is handed in. If the caller were resumed directly, without a
        // turn of the loop, the flag would still be false at the check.
        QMetaObject::invokeMethod(
            qApp, [&] { earlierEventRan = true; }, Qt::QueuedConnection);
        // Even an operation that never suspends hands its result over through the event loop.
        const auto result = co_await queue.run([]() -> QCoro::Task<int> { co_return 1; });
        CO_COMPARE(result, 1);
        CO_VERIFY(earlierEventRan);
    });
}

void TestDatabaseQueue::finishesQueuedWorkAfterQueueIsGone() {
    runCoroutine([&]() -> QCoro::Task<> {
        auto queue = std::make_unique<DatabaseQueue>();
        QStringList events;
        const Gate gates[] = {makeGate(), makeGate()};
        const auto firstOperation = gatedOperation(events, u"1"_s, gates[0]);
        const auto secondOperation = gatedOperation(events, u"2"_s, gates[1]);
        auto first = queue->run(firstOperation);
        auto second = queue->run(secondOperation);
        // At this point the first operation is suspended at its gate and the second has not
        // started; both must still finish in order.
        queue.reset();
        gates[0]->resolve();
        gates[1]->resolve();
        const auto firstResult = co_await std::move(first);
        CO_COMPARE(firstResult, u"1"_s);
        const auto secondResult = co_await std::move(second);
        CO_COMPARE(secondResult, u"2"_s);
        CO_COMPARE(events, QStringList({u"1 start"_s, u"1 end"_s, u"2 start"_s, u"2 end"_s}));
    });
}

KORDAL_TEST_MAIN(TestDatabaseQueue)
#include "tst_database_queue.moc"
