#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <variant>

// A result that one side hands over exactly once (from any thread) and one coroutine on the main thread
// awaits. The waiter always resumes on the main thread, in a later turn of the event loop than the one
// that handed the result over, so the handing side never runs the waiter's code inside its own.
template<typename T> class Completion : public std::enable_shared_from_this<Completion<T>> {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    void resolve(Value value = Value()) {
        _outcome.template emplace<1>(std::move(value));
        deliver();
    }

    void fail(std::exception_ptr error) {
        _outcome.template emplace<2>(std::move(error));
        deliver();
    }

    // Resolves with what work() gives, or fails with what it throws, type and all.
    template<typename Work> void resolveWith(Work &&work) noexcept {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                resolve();
            } else {
                resolve(work());
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // Main thread, once.
    auto operator co_await() {
        struct Awaiter {
            std::shared_ptr<Completion> completion;
            bool await_ready() const noexcept { return completion->_delivered; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { completion->_waiter = waiter; }
            T await_resume() {
                if (auto *error = std::get_if<2>(&completion->_outcome))
                    std::rethrow_exception(*error);
                if constexpr (!std::is_void_v<T>)
                    return std::move(std::get<1>(completion->_outcome));
            }
        };
        return Awaiter{this->shared_from_this()};
    }

private:
    // _outcome is written before the event is posted and read only after it is delivered, so the
    // event queue orders the two threads' accesses.
    void deliver() {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = this->shared_from_this()] {
                self->_delivered = true;
                if (auto waiter = std::exchange(self->_waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    std::variant<std::monostate, Value, std::exception_ptr> _outcome;
    std::coroutine_handle<> _waiter;
    bool _delivered = false;
};
