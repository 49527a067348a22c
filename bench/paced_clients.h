#pragma once

// What the soaks share: the main thread's CPU clock, percentiles, point-of-sale connections that send at
// a steady pace, a status-screen subscriber, and a thread the clients live on.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <vector>

namespace PacedClients {

using Clock = std::chrono::steady_clock;

inline double threadCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

// One keep-alive connection that sends a request at a steady pace, whether or not the earlier ones
// were answered (a point of sale does not wait for the board), and notes each answer's latency from
// the moment its request was due.
class PacedRequests : public QObject {
public:
    PacedRequests(quint16 port, std::chrono::milliseconds interval, std::function<QByteArray(int)> request)
        : _request(std::move(request)) {
        _socket.connectToHost(QHostAddress::LocalHost, port);
        connect(&_socket, &QTcpSocket::readyRead, this, &PacedRequests::read);
        _pace.setTimerType(Qt::PreciseTimer);
        _pace.setInterval(interval);
        connect(&_pace, &QTimer::timeout, this, [this] {
            _sentAt.push_back(Clock::now());
            _socket.write(_request(_sent++));
        });
    }

    void start() { _pace.start(); }
    void stop() { _pace.stop(); }
    bool allAnswered() const { return _sentAt.empty(); }
    int failures() const { return _failures; }
    const std::vector<double> &latenciesMs() const { return _latenciesMs; }

private:
    void read() {
        _received += _socket.readAll();
        for (;;) {
            const qsizetype headEnd = _received.indexOf("\r\n\r\n");
            if (headEnd < 0 || _sentAt.empty())
                return;
            const qsizetype lengthAt = _received.toLower().indexOf("content-length:");
            const qsizetype lineEnd = _received.indexOf("\r\n", lengthAt);
            const qsizetype length =
                _received.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toLongLong();
            if (_received.size() < headEnd + 4 + length)
                return;
            if (!_received.startsWith("HTTP/1.1 20"))
                ++_failures;
            _received.remove(0, headEnd + 4 + length);
            const std::chrono::duration<double, std::milli> latency = Clock::now() - _sentAt.front();
            _sentAt.pop_front();
            _latenciesMs.push_back(latency.count());
        }
    }

    const std::function<QByteArray(int)> _request;
    QTcpSocket _socket;
    QTimer _pace;
    int _sent = 0;
    int _failures = 0;
    std::deque<Clock::time_point> _sentAt;
    std::vector<double> _latenciesMs;
    QByteArray _received;
};

// The status screen: notes when each snapshot event arrives.
class Board : public QObject {
public:
    explicit Board(quint16 port) {
        connect(&_socket, &QTcpSocket::readyRead, this, [this] {
            const QByteArray bytes = _tail + _socket.readAll();
            for (qsizetype at = bytes.indexOf(event); at >= 0; at = bytes.indexOf(event, at + 1))
                _arrivals.push_back(Clock::now());
            _tail = bytes.right(event.size() - 1);
        });
        _socket.connectToHost(QHostAddress::LocalHost, port);
        _socket.write("GET /api/public/orders-status/events HTTP/1.1\r\nHost: localhost\r\n\r\n");
    }

    const std::vector<Clock::time_point> &arrivals() const { return _arrivals; }

private:
    static constexpr QByteArrayView event = "event: snapshot\n";
    QTcpSocket _socket;
    QByteArray _tail;
    std::vector<Clock::time_point> _arrivals;
};

inline QByteArray postRequest(const QByteArray &method, const QByteArray &target, const QByteArray &body) {
    return method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The clients' thread: what they hold is read and changed on it only.
class ClientThread {
public:
    ClientThread() { _thread.start(); }
    ~ClientThread() {
        _thread.quit();
        _thread.wait();
    }
    void run(const std::function<void()> &work) {
        QObject context;
        context.moveToThread(&_thread);
        QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
    }

private:
    QThread _thread;
};

} // namespace PacedClients
