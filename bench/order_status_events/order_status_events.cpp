// Twenty status screens follow the order-status event stream while orders come in. For each new order:
// the time from the change notice until every screen holds the snapshot that lists it (the 250 ms
// debounce plus delivery), and the main thread's CPU time for the push (snapshot build, framing and the
// twenty writes). The screens read on a thread of their own, so only the server's work is on the main
// thread's clock. The broadcaster is driven on a bare HttpServerAdapter: the orders come from memory,
// not from the database, and no request pipeline stands in front of the stream. Then the board soak
// (board_soak.h) over the real server and database.
#include "board_soak.h"
#include "run_until.h"

#include "api/public_order_status_broadcaster.h"
#include "api/public_order_status_service.h"
#include "http/http_response_writer.h"
#include "http/http_server_adapter.h"
#include "support/temporary_home.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int subscriberCount = 20;
constexpr int pushes = 50;
const QByteArray marker = "\"number\":\"bench-";

qint64 steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 threadCpuNanoseconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The status screens: each reads its stream and notes the newest bench order it has seen.
class Screens : public QObject {
    Q_OBJECT

public:
    void open(quint16 port) {
        for (int i = 0; i < subscriberCount; ++i) {
            auto *socket = new QTcpSocket(this);
            _screens.push_back({socket, {}, -1});
            connect(socket, &QTcpSocket::readyRead, this, [this, i] { read(i); });
            socket->connectToHost(QHostAddress::LocalHost, port);
            socket->write("GET /api/public/orders-status/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        }
    }

signals:
    // Every screen holds the snapshot listing bench order `order`.
    void everyScreenHas(int order, qint64 atNanoseconds);

private:
    struct Screen {
        QTcpSocket *socket;
        QByteArray tail;
        int newest;
    };

    void read(int index) {
        Screen &screen = _screens[std::size_t(index)];
        const QByteArray bytes = screen.tail + screen.socket->readAll();
        for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1)) {
            const qsizetype digits = at + marker.size();
            const qsizetype end = bytes.indexOf('"', digits);
            if (end > digits)
                screen.newest = std::max(screen.newest, bytes.mid(digits, end - digits).toInt());
        }
        screen.tail = bytes.right(marker.size() + 16);
        const int everywhere =
            std::min_element(_screens.begin(), _screens.end(), [](const Screen &a, const Screen &b) {
                return a.newest < b.newest;
            })->newest;
        const qint64 now = steadyNanoseconds();
        for (; _reported < everywhere; ++_reported)
            emit everyScreenHas(_reported + 1, now);
    }

    std::vector<Screen> _screens;
    int _reported = -1;
};

Order benchOrder(int number, const QString &status, int minutesAgo) {
    Order order;
    order.invoiceId = u"bench-%1"_s.arg(number);
    order.id = order.invoiceId;
    order.status = status;
    order.customerName = u"לקוח %1"_s.arg(number);
    order.createdAt = DateTime::fromQDateTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
    order.updatedAt = order.createdAt;
    if (status == u"ready"_s)
        order.completedAt = order.updatedAt;
    return order;
}

double percentile(std::vector<qint64> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index =
        std::size_t(std::min<double>(double(values.size() - 1), fraction * double(values.size())));
    return double(values[index]);
}

QString milliseconds(double nanoseconds) {
    return QString::number(nanoseconds / 1e6, 'f', 1) + u" ms"_s;
}

QString microseconds(double nanoseconds) {
    return QString::number(nanoseconds / 1e3, 'f', 0) + u" µs"_s;
}

} // namespace

int main(int argc, char *argv[]) {
    // The soak's orders database, preferences and log go into a folder of the benchmark's own.
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Kordal"_s);
    QTextStream out(stdout);

    // An evening rush: 30 orders being prepared, 10 ready; each push adds the newest order.
    QList<Order> orders;
    for (int i = 0; i < 30; ++i)
        orders.append(benchOrder(-100 - i, u"preparing"_s, 30 - i));
    for (int i = 0; i < 10; ++i)
        orders.append(benchOrder(-200 - i, u"ready"_s, 4));
    orders.append(benchOrder(0, u"preparing"_s, 0));

    qint64 buildNanoseconds = 0;
    PublicOrderStatusBroadcaster broadcaster([&]() -> QCoro::Task<Json> {
        const qint64 started = threadCpuNanoseconds();
        Json payload = PublicOrderStatusService::buildPayload(orders, 5, true);
        buildNanoseconds = threadCpuNanoseconds() - started;
        co_return payload;
    });
    HttpServerAdapter server([&](HttpRequest, std::shared_ptr<HttpResponseWriter> writer) -> QCoro::Task<> {
        co_await broadcaster.addClient(writer);
    });
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        out << "cannot listen: " << server.bindErrorText() << '\n';
        return 1;
    }

    QThread screensThread;
    auto *screens = new Screens;
    screens->moveToThread(&screensThread);
    QObject::connect(&screensThread, &QThread::finished, screens, &QObject::deleteLater);
    screensThread.start();
    int received = -1;
    qint64 receivedAt = 0;
    QEventLoop *waiting = nullptr;
    QObject::connect(screens, &Screens::everyScreenHas, &app, [&](int order, qint64 at) {
        received = order;
        receivedAt = at;
        if (waiting)
            waiting->quit();
    });
    // Waits for the signal, without polling: the main thread's CPU time is the push's own.
    const auto waitForOrder = [&](int order) {
        QEventLoop loop;
        waiting = &loop;
        QTimer::singleShot(5s, &loop, &QEventLoop::quit);
        if (received < order)
            loop.exec();
        waiting = nullptr;
        return received >= order;
    };
    const quint16 port = server.port();
    QMetaObject::invokeMethod(screens, [screens, port] { screens->open(port); });
    if (!runUntil([&] { return received == 0 && broadcaster.clientCount() == subscriberCount; }, 10s)) {
        out << "the screens did not all subscribe\n";
        return 1;
    }

    std::vector<qint64> latencies;
    std::vector<qint64> cpuTimes;
    std::vector<qint64> buildTimes;
    for (int push = 1; push <= pushes; ++push) {
        orders.removeLast();
        orders.append(benchOrder(push, u"preparing"_s, 0));
        const qint64 cpuStarted = threadCpuNanoseconds();
        const qint64 started = steadyNanoseconds();
        broadcaster.notifyChanged();
        if (!waitForOrder(push)) {
            out << "push " << push << " did not reach every screen\n";
            return 1;
        }
        cpuTimes.push_back(threadCpuNanoseconds() - cpuStarted);
        latencies.push_back(receivedAt - started);
        buildTimes.push_back(buildNanoseconds);
        // A pause between orders, as at a real counter.
        runUntil([] { return false; }, 30ms);
    }

    const qsizetype payloadBytes = dumpJson(PublicOrderStatusService::buildPayload(orders, 5, true)).size();
    out << "order_status_events: " << subscriberCount << " subscribers, " << pushes << " pushes, snapshot of "
        << orders.size() << " orders (" << payloadBytes
        << " bytes); broadcaster on a bare HttpServerAdapter, "
        << "orders from memory\n";
    out << "time until every subscriber has the new order: p50 " << milliseconds(percentile(latencies, 0.5))
        << ", p99 " << milliseconds(percentile(latencies, 0.99)) << " (target: p99 under 300 ms)\n";
    out << "main-thread CPU per push (snapshot, framing, 20 writes): p50 "
        << microseconds(percentile(cpuTimes, 0.5)) << ", p99 " << microseconds(percentile(cpuTimes, 0.99))
        << "; of which the snapshot build: p50 " << microseconds(percentile(buildTimes, 0.5)) << '\n';

    broadcaster.dispose();
    screensThread.quit();
    screensThread.wait();
    return runBoardSoak();
}

#include "order_status_events.moc"
