#pragma once

#include "completion.h"

#include <QCoroTask>
#include <QThreadPool>

#include <memory>
#include <type_traits>

// Runs the work on Qt's global thread pool and gives its result back on the main thread, or throws there
// what it threw: for one call that can hold the event loop for tens of milliseconds (a file-system step
// on a large file). The work must be copyable and must not share anything with the main thread while it
// runs. The pool's jobs all finish before the application object is gone, so a job that was started is
// never cut off at exit.
template<typename Work> QCoro::Task<std::invoke_result_t<Work &>> runOffLoop(Work work) {
    const auto completion = std::make_shared<Completion<std::invoke_result_t<Work &>>>();
    QThreadPool::globalInstance()->start(
        [completion, work = std::move(work)]() mutable { completion->resolveWith(work); });
    co_return co_await *completion;
}
