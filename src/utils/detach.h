#pragma once

#include "console.h"
#include "kordal_error.h"

#include <QCoroTask>

// Starts a task without waiting for it. An exception escaping a detached task would end the program,
// so every failure is caught here and written to the console after the given prefix, as in
// detach(forward(order), u"ExternalApiClient: Error forwarding order: "_s).
template<typename T> void detach(QCoro::Task<T> &&task, QString failurePrefix) {
    [](QCoro::Task<T> running, QString prefix) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception &error) {
            console(prefix + errorText(error));
        } catch (...) {
            console(prefix + QStringLiteral("Exception: unknown error"));
        }
    }(std::move(task), std::move(failurePrefix));
}
