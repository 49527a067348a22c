#pragma once

#include "utils/completion.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

template<typename Task> struct TaskResult;
template<typename T> struct TaskResult<QCoro::Task<T>> { using type = T; };
// What an operation's task gives; only operations that return a QCoro::Task have one.
template<typename Operation>
using OperationResult = typename TaskResult<std::invoke_result_t<Operation &>>::type;

// One entry of a DatabaseQueue, whatever its result type.
class DbOperationBase {
public:
    virtual ~DbOperationBase() = default;
    // Runs the operation to its end and hands its result or error to the waiting caller. Never throws.
    virtual QCoro::Task<> execute() = 0;
};

// An operation (an asynchronous function without arguments) and the completion its caller waits on.
// The operation object lives until its task has finished, so what a coroutine lambda captures stays
// valid while it runs.
template<typename T> class DbOperation final : public DbOperationBase {
public:
    using Operation = std::function<QCoro::Task<T>()>;

    DbOperation(Operation operation, std::shared_ptr<Completion<T>> completion)
        : _operation(std::move(operation))
        , _completion(std::move(completion)) {}

    QCoro::Task<> execute() override {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await _operation();
                _completion->resolve();
            } else {
                T result = co_await _operation();
                _completion->resolve(std::move(result));
            }
        } catch (...) {
            _completion->fail(std::current_exception());
        }
    }

private:
    Operation _operation;
    std::shared_ptr<Completion<T>> _completion;
};
