/*
 * Checks how item rows of a saved order are marked ready and read back, against a real database
 * under a temporary home. Before each test init builds a new database service, queue, routing
 * lookup and item repository, and cleanup takes them down. A test body runs as a coroutine: it
 * saves order A1 through an OrderRepository, acts through the item repository, then compares the
 * result with raw SQL rows from the same database. The SQL helpers read the sample order, so
 * saveSample has to be awaited first.
 */
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/item_repository.h"
#include "database/order_repository.h"
#include "support/coro_test.h"
#include "support/fixed_routing_lookup.h"
#include "support/order_samples.h"
#include "support/temporary_home.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives an invalid QDateTime when the value is not text or does not parse. Qt orders an invalid
// time before every valid one, so a missing ready_at fails a check such as "time >= before"
// instead of slipping through.
QDateTime timeOf(const SqlValue &isoText) {
    const std::optional<QString> text = isoText.text();
    const std::optional<DateTime> time = text ? DateTime::parse(*text) : std::nullopt;
    return time ? time->toQDateTime() : QDateTime();
}

} // namespace

class TestItemRepository : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void markingReadyMovesReadyAtToNow();
    void markingNotReadyClearsReadyAt();
    void unknownItemNumberStillTouchesOrder();
    void changesEveryRowOfThePair();
    void readsItemWithoutRoutingAndMessageState();
    void unreadableRowFails_data();
    void unreadableRowFails();

private:
    QCoro::Task<> saveSample() const;
    // is_ready and ready_at of every items row of order A1 and item number 1, in row order.
    QCoro::Task<QList<SqlRow>> readyColumns() const;
    QCoro::Task<SqlValue> orderUpdatedAt() const;

    std::optional<TemporaryHome> _home;
    std::shared_ptr<DatabaseService> _db;
    std::shared_ptr<DatabaseQueue> _queue;
    std::shared_ptr<FixedRoutingLookup> _routing;
    std::optional<ItemRepository> _items;
};

void TestItemRepository::init() {
    // The home comes first and cleanup destroys it last, so it exists for the whole life of the
    // database service.
    _home.emplace();
    _db = std::make_shared<DatabaseService>();
    _queue = std::make_shared<DatabaseQueue>();
    _routing = std::make_shared<FixedRoutingLookup>();
    _items.emplace(_db, _queue);
}

void TestItemRepository::cleanup() {
    // Closing is asynchronous and must finish while the service, the queue and the home still
    // exist, so it is awaited before the first reset.
    runCoroutine([&]() -> QCoro::Task<> { co_await _db->close(); });
    _items.reset();
    _routing.reset();
    _queue.reset();
    _db.reset();
    _home.reset();
}

// Order A1 with two items; item 1 was marked ready long ago.
QCoro::Task<> TestItemRepository::saveSample() const {
    Order order = sampleOrder(u"A1"_s, sampleTime(0), 2);
    order.items[0].isReady = true;
    order.items[0].readyAt = sampleTime(-600);
    order.items[0].metadata = Json{{"comment", "בלי בצל"}, {"customer_sms_status", "sent"}};
    OrderRepository orders(_db, _queue, _routing);
    co_await orders.saveOrder(order);
}

// Two columns per row: index 0 is is_ready, index 1 is ready_at. Several rows come back when the
// pair occurs more than once.
QCoro::Task<QList<SqlRow>> TestItemRepository::readyColumns() const {
    co_return co_await queryOrdersDatabase(
        _db,
        u"SELECT is_ready, ready_at FROM items WHERE order_id = 'A1' AND item_number = 1 ORDER BY rowid"_s);
}

// The query has no WHERE clause and takes the first row, so it relies on A1 being the one order
// saved. With an empty orders table, first() would have nothing to return.
QCoro::Task<SqlValue> TestItemRepository::orderUpdatedAt() const {
    const QList<SqlRow> rows = co_await queryOrdersDatabase(_db, u"SELECT updated_at FROM orders"_s);
    co_return rows.first().values().first();
}

void TestItemRepository::markingReadyMovesReadyAtToNow() {
    // QVERIFY and QCOMPARE leave with a plain return, which a coroutine may not contain; the
    // checks inside the lambda therefore use the CO_ forms.
    runCoroutine([&]() -> QCoro::Task<> {
        co_await saveSample();
        const QDateTime before = QDateTime::currentDateTime();
        co_await _items->updateItemReadyStatus(u"A1"_s, 1, true);
        const QList<SqlRow> first = co_await readyColumns();
        CO_COMPARE(first.first().values().first(), SqlValue(1));
        const QDateTime firstReadyAt = timeOf(first.first().values().at(1));
        // The sample already had a ready time, so a mere non-null check would prove nothing. The
        // stored text must also keep milliseconds: with before at 10:00:00.400, a value cut to
        // 10:00:00 would fail here.
        CO_VERIFY(firstReadyAt >= before);
        // The order moves to the same time.
        const auto orderFirstUpdatedAt = co_await orderUpdatedAt();
        CO_COMPARE(orderFirstUpdatedAt, first.first().values().at(1));

        // Item 1 is already ready now, and marking it again is still a full update. The time check
        // allows equality because both calls can fall in the same millisecond.
        co_await _items->updateItemReadyStatus(u"A1"_s, 1, true);
        const QList<SqlRow> second = co_await readyColumns();
        CO_VERIFY(timeOf(second.first().values().at(1)) >= firstReadyAt);
        const auto orderSecondUpdatedAt = co_await orderUpdatedAt();
        CO_COMPARE(orderSecondUpdatedAt, second.first().values().at(1));
    });
}

void TestItemRepository::markingNotReadyClearsReadyAt() {
    runCoroutine([&]() -> QCoro::Task<> {
        co_await saveSample();
        co_await _items->updateItemReadyStatus(u"A1"_s, 1, false);
        const QList<SqlRow> rows = co_await readyColumns();
        // is_ready becomes 0 and ready_at is emptied, so the old time does not linger on an item
        // that is no longer ready.
        const QList<SqlValue> cleared = {0, SqlValue()};
        CO_COMPARE(rows.first().values(), cleared);
        const std::optional<OrderItem> item = co_await _items->getItemByOrderAndNumber(u"A1"_s, 1);
        CO_VERIFY(item);
        CO_VERIFY(!item->isReady);
        CO_VERIFY(!item->readyAt);
    });
}

void TestItemRepository::unknownItemNumberStillTouchesOrder() {
    runCoroutine([&]() -> QCoro::Task<> {
        co_await saveSample();
        const QList<SqlRow> itemsBefore = co_await queryOrdersDatabase(_db, u"SELECT * FROM items"_s);
        const SqlValue updatedBefore = co_await orderUpdatedAt();
        // A1 has items 1 and 2, so number 9 matches no row: the items table stays as it was, yet
        // updated_at of the order moves forward.
        co_await _items->updateItemReadyStatus(u"A1"_s, 9, true);
        const QList<SqlRow> itemsAfter = co_await queryOrdersDatabase(_db, u"SELECT * FROM items"_s);
        CO_COMPARE(itemsAfter, itemsBefore);
        const auto updatedAfter = co_await orderUpdatedAt();
        CO_VERIFY(timeOf(updatedAfter) > timeOf(updatedBefore));
        const auto unknownNumber = co_await _items->getItemByOrderAndNumber(u"A1"_s, 9);
        CO_VERIFY(!unknownNumber);
        // Number 1 exists, but under A1. Together with the lookup of A1 and 9, this shows that
        // both parts of the pair must match.
        const auto otherOrder = co_await _items->getItemByOrderAndNumber(u"B1"_s, 1);
        CO_VERIFY(!otherOrder);
    });
}

void TestItemRepository::changesEveryRowOfThePair() {
    runCoroutine([&]() -> QCoro::Task<> {
        co_await saveSample();
        // The items table does not make order and item number unique.
        const QString twin =
            u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, price, "
            u"is_ready, created_at) VALUES ('A1-1-twin', 'A1', 1, 'C9', 'twin', 1, 1.0, 1, "
            u"'2025-03-01T10:00:00.000')"_s;
        // The twin starts with is_ready 1, so finding 0 in both rows proves that the update
        // reached it too. Being inserted after A1-1, it comes second in row order.
        co_await queryOrdersDatabase(_db, twin);
        co_await _items->updateItemReadyStatus(u"A1"_s, 1, false);
        const QList<SqlRow> rows = co_await readyColumns();
        CO_COMPARE(rows.size(), 2);
        for (const SqlRow &row : rows)
            CO_COMPARE(row.values().first(), SqlValue(0));
        // The read takes the first of them.
        const std::optional<OrderItem> item = co_await _items->getItemByOrderAndNumber(u"A1"_s, 1);
        CO_VERIFY(item);
        CO_COMPARE(item->id, u"A1-1"_s);
    });
}

void TestItemRepository::readsItemWithoutRoutingAndMessageState() {
    // The name has to be set before saveSample, because the routing name is written to the row
    // when the order is saved.
    _routing->setNames(u"C1"_s, {u"Grill"_s});
    runCoroutine([&]() -> QCoro::Task<> {
        co_await saveSample();
        // The row holds a routing name, and its metadata a message state.
        const QList<SqlRow> stored =
            co_await queryOrdersDatabase(_db, u"SELECT routing_name FROM items WHERE id = 'A1-1'"_s);
        CO_COMPARE(stored.first().values().first(), SqlValue(u"Grill"_s));
        const std::optional<OrderItem> item = co_await _items->getItemByOrderAndNumber(u"A1"_s, 1);
        CO_VERIFY(item);
        CO_COMPARE(item->itemCode, u"C1"_s);
        CO_COMPARE(item->name, u"שקשוקה 1"_s);
        CO_VERIFY(item->isReady);
        CO_VERIFY(item->readyAt);
        CO_COMPARE(*item->readyAt, sampleTime(-600));
        // Neither value is carried into its own field of the item, although both are stored. The
        // message state remains visible only inside the metadata, which comes back whole.
        CO_COMPARE(item->routingName, std::optional<QString>());
        CO_COMPARE(item->customerSmsStatus, std::optional<QString>());
        CO_COMPARE(dumpJsonText(item->metadata.value()),
                   uR"({"comment":"בלי בצל","customer_sms_status":"sent"})"_s);
    });
}

// The column names must match the QFETCH names in the test. Each row gets its own init and
// cleanup, so one damage never meets the other.
void TestItemRepository::unreadableRowFails_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("error");

    QTest::newRow("metadata that is a list")
        << u"UPDATE items SET metadata = '[1]'"_s
        << u"FormatException: metadata must be a JSON object, got array"_s;
    QTest::newRow("ready time that is no time") << u"UPDATE items SET ready_at = 'later'"_s
                                                << u"FormatException: \"ready_at\" is not an ISO-8601 time"_s;
}

void TestItemRepository::unreadableRowFails() {
    QFETCH(QString, damage);
    QFETCH(QString, error);

    runCoroutine([&]() -> QCoro::Task<> {
        co_await saveSample();
        co_await queryOrdersDatabase(_db, damage);
        // Stays empty if the read succeeds, and the comparison with the expected text then fails.
        // Only FormatError is caught; another exception type leaves the coroutine body.
        QString failure;
        try {
            co_await _items->getItemByOrderAndNumber(u"A1"_s, 1);
        } catch (const FormatError &caught) {
            failure = caught.text();
        }
        CO_COMPARE(failure, error);
    });
}

// The class has Q_OBJECT inside a .cpp file, so its generated moc code is included at the end,
// after the class is complete.
KORDAL_TEST_MAIN(TestItemRepository)
#include "tst_item_repository.moc"
