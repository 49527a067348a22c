#include "socket_waits.h"

#include "utils/completion.h"

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
}

// Waits, one socket event at a time, until `done` holds or the deadline has passed; gives `done`.
template<typename Done>
QCoro::Task<bool> waitUntil(QAbstractSocket &socket, std::chrono::milliseconds limit, Done done) {
    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    while (!done()) {
        const std::chrono::milliseconds remaining = remainingOf(deadline);
        if (remaining <= 0ms)
            co_return false;
        co_await nextSocketEvent(socket, remaining);
    }
    co_return true;
}

} // namespace

QCoro::Task<> nextSocketEvent(QAbstractSocket &socket, std::chrono::milliseconds limit) {
    auto woken = std::make_shared<Completion<void>>();
    auto fired = std::make_shared<bool>(false);
    const auto wake = [woken, fired] {
        if (std::exchange(*fired, true))
            return;
        woken->resolve();
    };
    // The connections and the timer end with this object, when the wait is over.
    QObject context;
    QObject::connect(&socket, &QAbstractSocket::bytesWritten, &context, wake);
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &context, wake);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &context, wake);
    QTimer::singleShot(limit, Qt::PreciseTimer, &context, wake);
    co_await *woken;
}

QCoro::Task<bool> waitUntilConnected(QAbstractSocket &socket, std::chrono::milliseconds limit) {
    const bool settled = co_await waitUntil(socket, limit, [&socket] {
        return socket.state() == QAbstractSocket::ConnectedState ||
               socket.state() == QAbstractSocket::UnconnectedState;
    });
    co_return settled &&socket.state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> waitUntilFlushed(QAbstractSocket &socket, std::chrono::milliseconds limit) {
    const bool settled = co_await waitUntil(socket, limit, [&socket] {
        return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState;
    });
    co_return settled &&socket.bytesToWrite() == 0 && socket.state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> waitUntilUnconnected(QAbstractSocket &socket, std::chrono::milliseconds limit) {
    co_return co_await waitUntil(socket, limit,
                                 [&socket] { return socket.state() == QAbstractSocket::UnconnectedState; });
}
