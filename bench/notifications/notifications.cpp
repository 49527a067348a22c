// The order notification service over the orders database, in a temporary Documents folder, with an
// SMS sender that answers at once:
// (a) the final-message check of an order that is not due (one item still being prepared, or the
//     message already sent), which the display runs after every save: microseconds per call;
// (b) the due final message: milliseconds until its sent time is stored;
// (c) the message for one ready item: milliseconds until the item's state is stored.
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "services/order_notifications/order_notification_service.h"
#include "support/fake_order_sms_sender.h"
#include "support/fixed_routing_lookup.h"
#include "support/order_samples.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int checksNotDue = 20'000;
constexpr int messagesSent = 300;

QTextStream out(stdout);

[[noreturn]] void fail(const QString &what) {
    out << "bench_notifications: " << what << Qt::endl;
    std::exit(1);
}

// Runs one coroutine to its end on the event loop.
template<typename Body> void runToEnd(Body body) {
    QEventLoop loop;
    bool finished = false;
    [](Body work, QEventLoop &waiting, bool &done) -> QCoro::Task<> {
        try {
            co_await work();
        } catch (const std::exception &error) {
            fail(QString::fromUtf8(error.what()));
        }
        done = true;
        waiting.quit();
    }(std::move(body), loop, finished);
    if (!finished)
        loop.exec();
}

// Five items with a phone number, every item ready unless told otherwise.
Order fiveItemOrder(const QString &id, bool allReady = true) {
    Order order = sampleOrder(id, sampleTime(0), 5);
    order.customerPhone = u"0501234567"_s;
    for (OrderItem &item : order.items)
        item.isReady = true;
    if (!allReady)
        order.items.last().isReady = false;
    return order;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

void report(const QString &what, const std::vector<double> &samples, const QString &unit,
            const QString &target) {
    out << what << ": median " << QString::number(median(samples), 'f', 3) << " " << unit
        << " (target: " << target << ")" << Qt::endl;
}

void benchmarkNotDue(OrderNotificationService &service) {
    Order sent = fiveItemOrder(u"sent"_s);
    sent.orderReadySmsSentAt = sampleTime(5);
    const QList<std::pair<QString, Order>> cases = {
        {u"one item being prepared"_s, fiveItemOrder(u"open"_s, false)}, {u"message already sent"_s, sent}};
    for (const auto &notDue : cases) {
        std::vector<double> microseconds;
        runToEnd([&]() -> QCoro::Task<> {
            for (int check = 0; check < checksNotDue; ++check) {
                QElapsedTimer clock;
                clock.start();
                co_await service.sendFinalReadyNotificationIfEligible(notDue.second);
                microseconds.push_back(double(clock.nsecsElapsed()) / 1e3);
            }
        });
        report(u"(a) final-message check, "_s + notDue.first, microseconds, u"µs"_s, u"below 100 µs"_s);
    }
}

QString orderId(const QString &prefix, int index) {
    return prefix + QString::number(index);
}

void benchmarkDue(OrderRepository &repository, OrderNotificationService &service,
                  const FakeOrderSmsSender &sender) {
    std::vector<double> finalMs;
    std::vector<double> itemMs;
    runToEnd([&]() -> QCoro::Task<> {
        for (int index = 0; index < messagesSent; ++index) {
            const Order order = fiveItemOrder(orderId(u"due-"_s, index));
            co_await repository.saveOrder(order);
        }
        for (int index = 0; index < messagesSent; ++index) {
            const Order order = fiveItemOrder(orderId(u"due-"_s, index));
            QElapsedTimer clock;
            clock.start();
            co_await service.sendFinalReadyNotificationIfEligible(order);
            finalMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            // The display asks with the order as stored, final message's time included.
            const std::optional<Order> stored = co_await repository.getOrderById(order.id);
            if (!stored)
                fail(u"order %1 is not stored"_s.arg(order.id));
            clock.start();
            if (!co_await service.sendReadyItemNotification(*stored, 3))
                fail(u"the item message was not sent"_s);
            itemMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        const std::optional<Order> last =
            co_await repository.getOrderById(orderId(u"due-"_s, messagesSent - 1));
        if (!last || !last->orderReadySmsSentAt)
            fail(u"the final message's time was not stored"_s);
    });
    if (sender.calls.size() != 2 * messagesSent)
        fail(u"expected %1 messages, sent %2"_s.arg(2 * messagesSent).arg(sender.calls.size()));
    report(u"(b) due final message until its time is stored"_s, finalMs, u"ms"_s, u"below 5 ms"_s);
    report(u"(c) ready-item message until its state is stored"_s, itemMs, u"ms"_s, u"below 5 ms"_s);
}

} // namespace

int main(int argc, char *argv[]) {
    // A home of its own, so that the Documents folder, its orders database and the log are the
    // benchmark's.
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
    const TemporaryPreferenceStore preferences;

    auto db = std::make_shared<DatabaseService>();
    auto repository = std::make_shared<OrderRepository>(db, std::make_shared<DatabaseQueue>(),
                                                        std::make_shared<FixedRoutingLookup>());
    const auto sender = std::make_shared<FakeOrderSmsSender>();
    OrderNotificationService service(repository, sender);
    runToEnd([&]() -> QCoro::Task<> {
        const DatabaseConnection connection = co_await db->database();
        out << "orders database: " << connection.path() << Qt::endl;
    });

    benchmarkNotDue(service);
    if (!sender->calls.isEmpty())
        fail(u"an order that is not due was sent a message"_s);
    benchmarkDue(*repository, service, *sender);
    runToEnd([&]() -> QCoro::Task<> { co_await db->close(); });
    return 0;
}
