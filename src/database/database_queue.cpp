#include "database_queue.h"

DatabaseQueue::DatabaseQueue()
    : _state(std::make_shared<State>()) {}

QCoro::Task<> DatabaseQueue::_processQueue(std::shared_ptr<State> state) {
    // Started only by run on an idle queue; a running pass takes every later entry.
    Q_ASSERT(!state->busy);
    state->busy = true;
    while (!state->queue.empty()) {
        const std::unique_ptr<DbOperationBase> entry = std::move(state->queue.front());
        state->queue.pop_front();
        co_await entry->execute();
    }
    state->busy = false;
}
