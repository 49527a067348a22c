#pragma once

#include "database/db_operation.h"
#include "utils/co_await_argument.h"
#include "utils/thread_checks.h"

#include <QCoroTask>

#include <deque>
#include <memory>

// Serialises database work: each operation handed in runs only when every operation handed in before it
// has finished, strictly one at a time. Main thread only. An operation must never hand a further
// operation to its own queue and wait for it (that one would wait behind it for ever). The queue has no
// time-out. Operations still queued when the queue object goes away still run to their end.
class DatabaseQueue {
public:
    DatabaseQueue();

    // The only entry, for reads and writes alike. Gives the operation's result, or throws its error with
    // its type; the error reaches this caller only, and the queue goes on with the next entry. An
    // operation handed to an idle queue starts before this returns; the caller resumes in a later turn
    // of the event loop. An operation that owns captures is handed over named (see CoAwaitArgument); the
    // queue keeps its own copy until the operation has finished.
    template<CoAwaitArgument Operation>
    QCoro::Task<OperationResult<std::decay_t<Operation>>> run(Operation &&operation);

private:
    struct State {
        std::deque<std::unique_ptr<DbOperationBase>> queue;
        bool busy = false;
    };

    static QCoro::Task<> _processQueue(std::shared_ptr<State> state);

    // Shared with a running _processQueue, which may outlive the queue object.
    std::shared_ptr<State> _state;
};

template<CoAwaitArgument Operation>
QCoro::Task<OperationResult<std::decay_t<Operation>>> DatabaseQueue::run(Operation &&operation) {
    Q_ASSERT(onMainThread());
    using Result = OperationResult<std::decay_t<Operation>>;
    auto completion = std::make_shared<Completion<Result>>();
    _state->queue.push_back(
        std::make_unique<DbOperation<Result>>(std::forward<Operation>(operation), completion));
    if (!_state->busy)
        _processQueue(_state);
    co_return co_await *completion;
}
