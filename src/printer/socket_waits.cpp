/*
 * Turns socket signals into awaitable waits with a time limit. The three public waits each pass a
 * state test to waitUntil, which sleeps in nextSocketEvent and tests again after each wake-up. A
 * wake-up carries no meaning of its own; only the socket's state decides. None of them starts
 * anything, so the caller must connect, write or disconnect first.
 */
#include "socket_waits.h"

#include "utils/completion.h"

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline) {
    // The cast drops fractions, so 0.4 ms left counts as 0 and ends the wait.
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
}

using SocketTest = bool (*)(const QAbstractSocket &);

bool connectedOrGivenUp(const QAbstractSocket &socket) {
    // Giving up also settles the wait, so a refused connection is reported at once instead of
    // using up the limit. A socket that was never told to connect settles the same way.
    return socket.state() == QAbstractSocket::ConnectedState ||
           socket.state() == QAbstractSocket::UnconnectedState;
}

bool flushedOrDropped(const QAbstractSocket &socket) {
    return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState;
}

bool unconnected(const QAbstractSocket &socket) {
    return socket.state() == QAbstractSocket::UnconnectedState;
}

// Waits, one socket event at a time, until the test holds or the deadline has passed; gives the test.
// (A plain function, not a capturing lambda: GCC 12 mishandles such temporaries in awaited calls.)
QCoro::Task<bool> waitUntil(QAbstractSocket &socket, std::chrono::milliseconds limit, SocketTest done) {
    // One deadline covers the whole loop, so events do not extend it: with a limit of 5000 ms and
    // an event after 1200, the next wait gets at most 3800.
    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    // The test comes before the clock, so a socket that is ready counts as done even when the time
    // is up.
    while (!done(socket)) {
        const std::chrono::milliseconds remaining = remainingOf(deadline);
        if (remaining <= 0ms)
            co_return false;
        co_await nextSocketEvent(socket, remaining);
    }
    co_return true;
}

} // namespace

QCoro::Task<> nextSocketEvent(QAbstractSocket &socket, std::chrono::milliseconds limit) {
    // The lambda is copied into four connections; shared pointers make the copies act on one
    // completion and one flag.
    auto woken = std::make_shared<Completion<void>>();
    auto fired = std::make_shared<bool>(false);
    const auto wake = [woken, fired] {
        // A failing socket can emit both an error and a state change before the coroutine resumes;
        // only the first resolves the completion.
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
    const bool settled = co_await waitUntil(socket, limit, &connectedOrGivenUp);
    // Settled can also mean given up, so the state is read again to tell the two apart.
    co_return settled &&socket.state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> waitUntilFlushed(QAbstractSocket &socket, std::chrono::milliseconds limit) {
    const bool settled = co_await waitUntil(socket, limit, &flushedOrDropped);
    // An empty buffer is not enough: a connection that has dropped gives false even with 0 bytes
    // left.
    co_return settled &&socket.bytesToWrite() == 0 && socket.state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> waitUntilUnconnected(QAbstractSocket &socket, std::chrono::milliseconds limit) {
    const bool settled = co_await waitUntil(socket, limit, &unconnected);
    co_return settled;
}
