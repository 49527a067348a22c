#include "api/public_order_status_service.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/fixed_routing_lookup.h"
#include "support/order_samples.h"
#include "support/scoped_time_zone.h"
#include "support/test_main.h"

#include <QTest>

#include <optional>

#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Orders as a point of sale, the display or an earlier version left them: times in UTC, with offsets,
// without dashes, with a blank, days before and after the window; rows that do not read.
const QString storedRows[] = {
    u"INSERT INTO orders (id, order_id, invoice_id, amount, method, status, is_completed, created_at, "
    u"updated_at, completed_at) VALUES "
    u"('zone-east', 'ze', 'inv-ze', 1, 'cash', 'ready', 0, '2025-03-01T08:00:00+05:00', "
    u"'2025-03-01T09:58:00+02:00', NULL), "
    u"('zone-west', 'zw', '', 1, 'cash', 'ready', 0, '2025-02-28T20:00:00-08:00', "
    u"'2025-02-28T23:55:00-10:30', NULL), "
    u"('no-dashes', '', '', 1, 'cash', 'waiting_for_pickup', 1, '20250301T0930', '20250301T0930', "
    u"'20250301 095500'), "
    u"('blank', 'b', 'inv-b', 1, 'cash', 'ready', 1, '2025-03-01 09:00:00', '2025-03-01 09:00:00', "
    u"'2025-03-01 09:59:30.5'), "
    u"('old-ready', 'o', 'inv-o', 1, 'cash', 'ready', 1, '2025-02-20T09:00:00', '2025-02-20T09:00:00', "
    u"'2025-02-20T09:01:00'), "
    u"('future-ready', 'f', 'inv-f', 1, 'cash', 'ready', 1, '2025-03-02T09:00:00', '2025-03-02T09:00:00', "
    u"NULL), "
    u"('old-preparing', 'op', 'inv-op', 1, 'cash', 'preparing', 0, '2024-12-24T12:00:00Z', "
    u"'2024-12-24T12:00:00Z', NULL), "
    u"('broken-ready', 'br', 'inv-br', 1, 'cash', 'ready', 1, '2025-03-01T09:50:00', "
    u"'2025-03-01T09:50:00', 'soon'), "
    u"('broken-preparing', 'bp', 'inv-bp', 1, 'cash', 'preparing', 0, '2025-03-01T09:40:00', "
    u"'2025-03-01T09:40:00', NULL)"_s,
    u"UPDATE orders SET raw_json = '{' WHERE id = 'broken-preparing'"_s,
};

DateTime localTime(const QString &text) {
    return *DateTime::parse(text);
}

// 2025-03-01 at 10:00 local time plus the given minutes, which may reach into the days before.
DateTime aroundTen(int minutes) {
    return DateTime::fromQDateTime(sampleTime(0).toQDateTime().addSecs(qint64(minutes) * 60));
}

} // namespace

// The public status snapshot is built from the orders of its window only; over a history of every
// kind of stored time it must be the snapshot of every stored order.
class TestStatusScreenWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void givesTheSnapshotOfEveryOrder_data();
    void givesTheSnapshotOfEveryOrder();

private:
    std::unique_ptr<ConsoleCapture> _console;
    std::shared_ptr<DatabaseService> _db;
    std::shared_ptr<OrderRepository> _orders;
    std::optional<ScopedTimeZone> _zone;
};

void TestStatusScreenWindow::initTestCase() {
    // Local times a zone away from UTC, so that texts and times of the two kinds sort differently.
    _zone.emplace("Asia/Jerusalem");
    _console = std::make_unique<ConsoleCapture>();
    _db = std::make_shared<DatabaseService>();
    _orders = std::make_shared<OrderRepository>(_db, std::make_shared<DatabaseQueue>(),
                                                std::make_shared<FixedRoutingLookup>());
    runCoroutine([&]() -> QCoro::Task<> {
        co_await _db->resetDatabase();
        // Orders of the display every two and a half hours over the twelve days before 10:00, in turn
        // preparing, ready, waiting for pickup and delivered; some of them completed, all changed later.
        const QStringList statuses = {u"preparing"_s, u"ready"_s, u"waiting_for_pickup"_s, u"delivered"_s};
        for (int index = 0; index < 120; ++index) {
            Order order = sampleOrder(u"d"_s + QString::number(index), aroundTen(-index * 150 + 20), 1);
            order.status = statuses.at(index % statuses.size());
            if (index % 5 == 0)
                order.completedAt = aroundTen(-index * 150 + 50);
            order.updatedAt = aroundTen(-index * 150 + 40);
            order.customerName = u"לקוח "_s + QString::number(index);
            co_await _orders->saveOrder(order);
        }
        for (const QString &statement : storedRows)
            co_await queryOrdersDatabase(_db, statement);
    });
}

void TestStatusScreenWindow::cleanupTestCase() {
    runCoroutine([&]() -> QCoro::Task<> { co_await _db->close(); });
    _orders.reset();
    _db.reset();
    _console.reset();
    _zone.reset();
}

void TestStatusScreenWindow::givesTheSnapshotOfEveryOrder_data() {
    QTest::addColumn<DateTime>("now");
    QTest::addColumn<std::optional<int>>("minutes");
    const auto row = [](const char *name, const QString &now, std::optional<int> minutes) {
        QTest::newRow(name) << localTime(now) << minutes;
    };
    row("the default window at ten", u"2025-03-01T10:00:00"_s, std::nullopt);
    row("fifteen minutes at ten", u"2025-03-01T10:00:00"_s, 15);
    row("an hour at half past nine", u"2025-03-01T09:30:00"_s, 60);
    row("a day", u"2025-03-01T10:00:00"_s, 24 * 60);
    row("a window reaching back over the zones", u"2025-03-01T12:30:00.000250"_s, 3 * 60);
    row("a day after the orders", u"2025-03-02T10:00:00"_s, 5);
    row("a window of years", u"2025-03-01T10:00:00"_s, 10 * 365 * 24 * 60);
    row("the longest window a setting can hold", u"2025-03-01T10:00:00"_s, std::numeric_limits<int>::max());
    row("now in UTC", u"2025-03-01T08:00:00Z"_s, 30);
}

void TestStatusScreenWindow::givesTheSnapshotOfEveryOrder() {
    QFETCH(DateTime, now);
    QFETCH(std::optional<int>, minutes);
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Order> every = co_await _orders->allOrders();
        const QList<Order> window =
            co_await _orders->statusScreenOrders(PublicOrderStatusService::readyWindowStart(minutes, now),
                                                 PublicOrderStatusService::maxEntriesPerList);
        const Json full = PublicOrderStatusService::buildPayload(every, minutes, true, now);
        const Json read = PublicOrderStatusService::buildPayload(window, minutes, true, now);
        CO_COMPARE(dumpJsonText(read, 1), dumpJsonText(full, 1));
        // A short window reads far fewer orders than there are.
        if (minutes.value_or(5) <= 60)
            CO_VERIFY2(window.size() < every.size() / 2, qPrintable(QString::number(window.size())));
    });
}

KORDAL_TEST_MAIN(TestStatusScreenWindow)
#include "tst_status_screen_window.moc"
