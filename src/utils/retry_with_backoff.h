#pragma once

#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <type_traits>
#include <utility>

// A failure after which trying again would go against the peer's wish (it asked for a longer wait than
// the operation has left): retryWithBackoff passes it on at once.
class RetryRefusedError : public KordalError {
public:
    using KordalError::KordalError;
};

// Runs operation() up to attempts times and gives the first result. After failed attempt n, when another
// follows, writes "<writer>: Retry attempt n/attempts after 2n seconds" and awaits pause(2 × n seconds);
// a RetryRefusedError ends the attempts.
// The last attempt's failure is passed on; with no attempt at all the routine fails with "Operation
// failed after <attempts> attempts".
template<typename Operation, typename Pause,
         typename Result = typename std::invoke_result_t<Operation &>::value_type>
QCoro::Task<Result> retryWithBackoff(Operation operation, int attempts, QString writer, Pause pause) {
    std::exception_ptr failure;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        try {
            co_return co_await operation();
        } catch (const RetryRefusedError &) {
            throw;
        } catch (const std::exception &) {
            failure = std::current_exception();
        } catch (...) {
            // Something that is not an exception still carries a text.
            failure = std::make_exception_ptr(KordalError(QStringLiteral("unknown error")));
        }
        if (attempt < attempts) {
            const int seconds = 2 * attempt;
            console(writer + QStringLiteral(": Retry attempt %1/%2 after %3 seconds")
                                 .arg(attempt)
                                 .arg(attempts)
                                 .arg(seconds));
            co_await pause(std::chrono::seconds(seconds));
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    throw KordalError(QStringLiteral("Operation failed after %1 attempts").arg(attempts));
}
