#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "database/sqlite_connection.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/fixed_routing_lookup.h"
#include "support/order_samples.h"
#include "support/temporary_home.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QSemaphore>
#include <QTest>
#include <QtNumeric>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Orders print as their JSON form plus the one field that form leaves out.
QString describe(const Order &order) {
    return dumpJsonText(order.toJson()) + u" restored: "_s + (order.isRestored ? u"yes"_s : u"no"_s);
}

QStringList describe(const QList<Order> &orders) {
    QStringList described;
    for (const Order &order : orders)
        described << describe(order);
    return described;
}

QStringList idsOf(const QList<Order> &orders) {
    QStringList ids;
    for (const Order &order : orders)
        ids << order.id;
    return ids;
}

QStringList numbered(const QString &prefix, int from, int to) {
    QStringList ids;
    for (int number = from; number <= to; ++number)
        ids << prefix + QString::number(number);
    return ids;
}

QString isoOrEmpty(const std::optional<DateTime> &time) {
    return time ? time->toIsoString() : QString();
}

QStringList linesStartingWith(const ConsoleCapture &console, const QString &prefix) {
    QStringList found;
    for (const QString &line : console.lines()) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

// What the searches look through: B2, C3 and A1, saved in that order.
QList<Order> searchedOrders() {
    Order first = sampleOrder(u"A1"_s, sampleTime(10));
    first.customerName = u"דנה כהן"_s;
    first.customerPhone = u"050-1234567"_s;
    first.branchName = u"תל אביב"_s;
    Order second = sampleOrder(u"B2"_s, sampleTime(20));
    second.phoneIndexed = u"0529876543"_s;
    Order third = sampleOrder(u"C3"_s, sampleTime(30));
    third.customerName = u"דנה לוי"_s;
    third.branchName = u"חיפה"_s;
    return {second, third, first};
}

// Every field of both records set, times with microseconds and in UTC among them.
Order fullOrder() {
    Order order = sampleOrder(u"A17"_s, *DateTime::parse(u"2025-03-01T10:00:00.123456"_s), 2);
    order.malvoId = u"chain-7"_s;
    order.customerName = u"דנה כהן"_s;
    order.customerPhone = u"050-1234567"_s;
    order.phoneIndexed = u"0501234567"_s;
    order.branchName = u"תל אביב"_s;
    order.posName = u"קופה 2"_s;
    order.amount = 486.5;
    order.currency = u"USD"_s;
    order.method = u"delivery"_s;
    order.status = u"ready"_s;
    order.isCompleted = true;
    order.updatedAt = *DateTime::parse(u"2025-03-01T10:20:00.000Z"_s);
    order.completedAt = *DateTime::parse(u"2025-03-01T10:15:00.000"_s);
    order.orderReadySmsSentAt = *DateTime::parse(u"2025-03-01T10:16:00.000"_s);
    order.customerNotificationMode = u"in_progress"_s;
    order.progressReadyItemNumbers = u"1,2"_s;
    order.progressSmsSentAt = *DateTime::parse(u"2025-03-01T10:10:00.000"_s);
    order.isRestored = true;
    order.rawJson = Json{{"order_id", "A17"}, {"amount", "486.50"}, {"order", Json::array({{{"_id", "1"}}})}};
    OrderItem &first = order.items[0];
    first.quantity = 3;
    first.isReady = true;
    first.readyAt = *DateTime::parse(u"2025-03-01T10:05:00.000"_s);
    first.metadata = Json{{"comment", "חריף"},
                          {"customer_sms_status", "sent"},
                          {"customer_sms_sent_at", "2025-03-01T10:06:00.000"}};
    first.customerSmsStatus = u"sent"_s;
    first.customerSmsSentAt = *DateTime::parse(u"2025-03-01T10:06:00.000"_s);
    order.items[1].metadata = Json::object();
    return order;
}

} // namespace

class TestOrderRepository : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsBackWhatItSaved();
    void storesColumnsInTheirEncodings();
    void normalisesUnknownNotificationMode();
    void replacingKeepsItemRowsInStep();
    void keepsStoredCreationTime_data();
    void keepsStoredCreationTime();
    void failedSaveWritesNothing();
    void joinsRoutingNamesAndSurvivesFailingLookups();
    void filtersActiveOrders_data();
    void filtersActiveOrders();
    void rereadsChangedRowsOfTheDisplaysList();
    void readsOrdersByStatus();
    void writesListsAsTheirRecordsJson();
    void writesListsWhileTheWorkerIsBusy();
    void countsEveryStoredRow();
    void skipsUnreadableRows_data();
    void skipsUnreadableRows();
    void readsMessageStateFromMetadata_data();
    void readsMessageStateFromMetadata();
    void updatesOnlyGivenNotificationState();
    void deletesOrderWithItsItems();
    void searchesInConditionOrder_data();
    void searchesInConditionOrder();
    void listsHistoryLinesAsSearchFinds_data();
    void listsHistoryLinesAsSearchFinds();
    void deletesInvalidOrders();
    void readsRecentOrdersWithProgressLines();
    void recentOrdersTimeOutOnBusyWorker_data();
    void recentOrdersTimeOutOnBusyWorker();
    void recentOrdersSurviveItemsTimeout();
    void databaseFailuresReachCallersButRecentOrders();

private:
    OrderRepository repository(RecentOrdersTimeouts timeouts = {}) const {
        return OrderRepository(_db, _queue, _routing, timeouts);
    }
    QCoro::Task<SqlValue> single(QString sql, QList<SqlValue> values = {}) const;
    QCoro::Task<> saveAll(QList<Order> orders) const;

    // Every test has a Documents folder, and so an orders database, of its own.
    std::optional<TemporaryHome> _home;
    std::shared_ptr<DatabaseService> _db;
    std::shared_ptr<DatabaseQueue> _queue;
    std::shared_ptr<FixedRoutingLookup> _routing;
};

void TestOrderRepository::init() {
    _home.emplace();
    _db = std::make_shared<DatabaseService>();
    _queue = std::make_shared<DatabaseQueue>();
    _routing = std::make_shared<FixedRoutingLookup>();
}

void TestOrderRepository::cleanup() {
    runCoroutine([&]() -> QCoro::Task<> { co_await _db->close(); });
    _routing.reset();
    _queue.reset();
    _db.reset();
    _home.reset();
}

QCoro::Task<SqlValue> TestOrderRepository::single(QString sql, QList<SqlValue> values) const {
    const QList<SqlRow> rows = co_await queryOrdersDatabase(_db, std::move(sql), std::move(values));
    co_return rows.isEmpty() ? SqlValue() : rows.first().values().value(0);
}

QCoro::Task<> TestOrderRepository::saveAll(QList<Order> orders) const {
    OrderRepository orderRepository = repository();
    for (const Order &order : orders)
        co_await orderRepository.saveOrder(order);
}

void TestOrderRepository::readsBackWhatItSaved() {
    _routing->setNames(u"C1"_s, {u"Grill"_s});
    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        const Order saved = fullOrder();
        co_await orders.saveOrder(saved);
        Order expected = saved;
        expected.items[0].routingName = u"Grill"_s;
        const std::optional<Order> read = co_await orders.getOrderById(u"A17"_s);
        CO_VERIFY(read);
        CO_COMPARE(describe(*read), describe(expected));
        const QList<Order> all = co_await orders.allOrders();
        CO_COMPARE(describe(all), QStringList{describe(expected)});
        const auto unknown = co_await orders.getOrderById(u"A18"_s);
        CO_VERIFY(!unknown);
    });
}

void TestOrderRepository::storesColumnsInTheirEncodings() {
    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        const Order saved = fullOrder();
        co_await orders.saveOrder(saved);
        const QList<SqlRow> rows = co_await queryOrdersDatabase(
            _db, u"SELECT is_completed, is_restored, amount, created_at, updated_at, raw_json FROM orders"_s);
        CO_COMPARE(rows.size(), 1);
        const QList<SqlValue> expected = {1,
                                          1,
                                          486.5,
                                          u"2025-03-01T10:00:00.123456"_s,
                                          u"2025-03-01T10:20:00.000Z"_s,
                                          uR"({"order_id":"A17","amount":"486.50","order":[{"_id":"1"}]})"_s};
        CO_COMPARE(rows.first().values(), expected);
        // GCC 12 cannot take a concatenated literal into a co_await expression.
        const QString itemColumns = u"SELECT id, item_number, quantity, price, is_ready, ready_at, metadata, "
                                    u"routing_name FROM items ORDER BY item_number"_s;
        const QList<SqlRow> items = co_await queryOrdersDatabase(_db, itemColumns);
        CO_COMPARE(items.size(), 2);
        const QList<SqlValue> firstItem = {
            u"A17-1"_s,
            1,
            3,
            10.5,
            1,
            u"2025-03-01T10:05:00.000"_s,
            uR"({"comment":"חריף","customer_sms_status":"sent","customer_sms_sent_at":"2025-03-01T10:06:00.000"})"_s,
            SqlValue()};
        CO_COMPARE(items.first().values(), firstItem);
    });
}

void TestOrderRepository::normalisesUnknownNotificationMode() {
    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        Order saved = sampleOrder(u"A1"_s, sampleTime(0));
        saved.customerNotificationMode = u"In_Progress"_s;
        co_await orders.saveOrder(saved);
        const auto storedMode = co_await single(u"SELECT customer_notification_mode FROM orders"_s);
        CO_COMPARE(storedMode, SqlValue(u"final_only"_s));
        // A row written by hand with a null mode reads as the default too.
        co_await queryOrdersDatabase(_db, u"UPDATE orders SET malvo_id = NULL, customer_phone = NULL"_s);
        const std::optional<Order> read = co_await orders.getOrderById(u"A1"_s);
        CO_VERIFY(read);
        CO_COMPARE(read->customerNotificationMode, u"final_only"_s);
        CO_COMPARE(read->customerPhone, std::optional<QString>());
    });
}

void TestOrderRepository::replacingKeepsItemRowsInStep() {
    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        const Order four = sampleOrder(u"A1"_s, sampleTime(0), 4);
        const Order other = sampleOrder(u"B1"_s, sampleTime(1), 2);
        const QList<Order> stored = {four, other};
        co_await saveAll(stored);
        Order three = four;
        three.items.removeLast();
        three.items[0].name = u"changed"_s;
        co_await orders.saveOrder(three);
        const auto itemsOfA1 = co_await single(u"SELECT count(*) FROM items WHERE order_id = 'A1'"_s);
        CO_COMPARE(itemsOfA1, SqlValue(3));
        const auto orderCount = co_await single(u"SELECT count(*) FROM orders"_s);
        CO_COMPARE(orderCount, SqlValue(2));
        const std::optional<Order> read = co_await orders.getOrderById(u"A1"_s);
        CO_VERIFY(read);
        CO_COMPARE(describe(*read), describe(three));
        // The other order's items are untouched.
        const auto itemsOfB1 = co_await single(u"SELECT count(*) FROM items WHERE order_id = 'B1'"_s);
        CO_COMPARE(itemsOfB1, SqlValue(2));
    });
}

void TestOrderRepository::keepsStoredCreationTime_data() {
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<bool>("preserve");
    QTest::addColumn<int>("expectedMinute");

    QTest::newRow("stored order, preserving") << true << true << 0;
    QTest::newRow("stored order, not preserving") << true << false << 30;
    QTest::newRow("new order, preserving") << false << true << 30;
}

void TestOrderRepository::keepsStoredCreationTime() {
    QFETCH(bool, storedBefore);
    QFETCH(bool, preserve);
    QFETCH(int, expectedMinute);

    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        if (storedBefore) {
            const Order first = sampleOrder(u"A1"_s, sampleTime(0));
            co_await orders.saveOrder(first);
        }
        Order again = sampleOrder(u"A1"_s, sampleTime(30));
        again.status = u"ready"_s;
        co_await orders.saveOrder(again, preserve);
        const std::optional<Order> read = co_await orders.getOrderById(u"A1"_s);
        CO_VERIFY(read);
        CO_COMPARE(read->createdAt, sampleTime(expectedMinute));
        CO_COMPARE(read->items.first().createdAt, sampleTime(30));
        CO_COMPARE(read->status, u"ready"_s);
    });
}

void TestOrderRepository::failedSaveWritesNothing() {
    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        const Order first = sampleOrder(u"A1"_s, sampleTime(0), 3);
        co_await orders.saveOrder(first);
        // A price must not be null and a NaN binds as NULL: the second item fails after the order row
        // was replaced and the old items deleted.
        Order broken = sampleOrder(u"A1"_s, sampleTime(5), 2);
        broken.items[1].price = qQNaN();
        QString failure;
        try {
            co_await orders.saveOrder(broken);
        } catch (const KordalError &error) {
            failure = error.text();
        }
        CO_VERIFY2(failure.contains(u"NOT NULL"_s), qPrintable(failure));
        const std::optional<Order> read = co_await orders.getOrderById(u"A1"_s);
        CO_VERIFY(read);
        CO_COMPARE(describe(*read), describe(first));
    });
}

void TestOrderRepository::joinsRoutingNamesAndSurvivesFailingLookups() {
    _routing->setNames(u"C1"_s, {u"Grill"_s, u"P2"_s, u"Grill"_s});
    _routing->setFailing(u"C2"_s);
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        const Order saved = sampleOrder(u"A1"_s, sampleTime(0), 3);
        co_await orders.saveOrder(saved);
        const QList<SqlRow> rows =
            co_await queryOrdersDatabase(_db, u"SELECT routing_name FROM items ORDER BY item_number"_s);
        QList<SqlValue> names;
        for (const SqlRow &row : rows)
            names << row.values().first();
        CO_COMPARE(names, QList<SqlValue>({u"Grill, P2, Grill"_s, SqlValue(), SqlValue()}));
    });
    QCOMPARE(_routing->askedCodes(), QStringList({u"C1"_s, u"C2"_s, u"C3"_s}));
    QCOMPARE(linesStartingWith(console, u"OrderRepository:"_s),
             QStringList{
                 u"OrderRepository: Error getting routing name for item C2: Exception: no routing for C2"_s});
}

void TestOrderRepository::filtersActiveOrders_data() {
    QTest::addColumn<int>("activeCount");
    QTest::addColumn<bool>("onlyActive");
    QTest::addColumn<std::optional<int>>("limit");
    QTest::addColumn<QStringList>("expected");

    const QStringList inactive = {u"delivered"_s, u"completed"_s};
    QTest::newRow("25 active, the 20 newest oldest first")
        << 25 << true << std::optional(20) << numbered(u"active-"_s, 6, 25);
    QTest::newRow("25 active without a limit")
        << 25 << true << std::optional<int>() << numbered(u"active-"_s, 1, 25);
    QTest::newRow("fewer active than the limit")
        << 3 << true << std::optional(20) << numbered(u"active-"_s, 1, 3);
    QTest::newRow("every order, the limit not applied")
        << 3 << false << std::optional(2) << numbered(u"active-"_s, 1, 3) + inactive;
}

void TestOrderRepository::filtersActiveOrders() {
    QFETCH(int, activeCount);
    QFETCH(bool, onlyActive);
    QFETCH(std::optional<int>, limit);
    QFETCH(QStringList, expected);

    runCoroutine(
        [&]() -> QCoro::Task<> {
            QList<Order> stored;
            // Saved newest first, so that the order of the rows says nothing.
            for (int number = activeCount; number >= 1; --number)
                stored << sampleOrder(u"active-"_s + QString::number(number), sampleTime(number));
            Order delivered = sampleOrder(u"delivered"_s, sampleTime(100));
            delivered.status = u"delivered"_s;
            Order completed = sampleOrder(u"completed"_s, sampleTime(101));
            completed.isCompleted = true;
            completed.status = u"ready"_s;
            stored << delivered << completed;
            co_await saveAll(stored);
            OrderRepository orders = repository();
            // Without onlyActive the table's limit does not apply: every order is read.
            QCoro::Task<QList<Order>> reading = onlyActive ? orders.activeOrders(limit) : orders.allOrders();
            const auto readOrders = co_await std::move(reading);
            CO_COMPARE(idsOf(readOrders), expected);
        },
        20s);
}

// The display's list keeps the orders it read; rows changed behind the repository's back are read anew,
// and one that no longer reads is left out as in a first read.
void TestOrderRepository::rereadsChangedRowsOfTheDisplaysList() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Order> stored = {sampleOrder(u"A"_s, sampleTime(0)), sampleOrder(u"B"_s, sampleTime(1)),
                                     sampleOrder(u"C"_s, sampleTime(2))};
        co_await saveAll(stored);
        OrderRepository orders = repository();
        const QList<Order> first = co_await orders.activeOrders(20);
        CO_COMPARE(idsOf(first), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        co_await queryOrdersDatabase(_db, u"UPDATE items SET is_ready = 1 WHERE order_id = 'A'"_s);
        co_await queryOrdersDatabase(_db, u"UPDATE orders SET customer_name = 'Dana' WHERE id = 'B'"_s);
        co_await queryOrdersDatabase(_db, u"UPDATE orders SET raw_json = '[1]' WHERE id = 'C'"_s);
        const QList<Order> second = co_await orders.activeOrders(20);
        CO_COMPARE(idsOf(second), (QStringList{u"A"_s, u"B"_s}));
        CO_VERIFY(second.at(0).items.at(0).isReady && second.at(0).items.at(1).isReady);
        CO_COMPARE(second.at(1).customerName, std::optional(u"Dana"_s));
        const QList<Order> third = co_await orders.activeOrders(20);
        CO_COMPARE(third, second);
    });
    QCOMPARE(console.lines().filter(u"Error mapping order C"_s).size(), 2);
}

void TestOrderRepository::readsOrdersByStatus() {
    runCoroutine([&]() -> QCoro::Task<> {
        Order ready = sampleOrder(u"R2"_s, sampleTime(2));
        ready.status = u"ready"_s;
        Order earlier = sampleOrder(u"R1"_s, sampleTime(1));
        earlier.status = u"ready"_s;
        const Order preparing = sampleOrder(u"P1"_s, sampleTime(0));
        const QList<Order> stored = {ready, earlier, preparing};
        co_await saveAll(stored);
        OrderRepository orders = repository();
        const auto readyOrders = co_await orders.getOrdersByStatus(u"ready"_s);
        const QStringList readyIds = idsOf(readyOrders);
        CO_COMPARE(readyIds, QStringList({u"R1"_s, u"R2"_s}));
        const auto capitalisedOrders = co_await orders.getOrdersByStatus(u"Ready"_s);
        const QStringList capitalised = idsOf(capitalisedOrders);
        CO_COMPARE(capitalised, QStringList());
    });
}

// The lists written as JSON text on the worker say what the records' own JSON forms say, rows that do
// not read left out alike.
void TestOrderRepository::writesListsAsTheirRecordsJson() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        Order done = sampleOrder(u"done"_s, sampleTime(2));
        done.status = u"delivered"_s;
        done.isCompleted = true;
        const QList<Order> stored = {sampleOrder(u"first"_s, sampleTime(0)), fullOrder(), done,
                                     sampleOrder(u"bad"_s, sampleTime(3))};
        co_await saveAll(stored);
        co_await queryOrdersDatabase(_db, u"UPDATE orders SET raw_json = '[1]' WHERE id = 'bad'"_s);
        OrderRepository orders = repository();
        const auto asJson = [](const QList<Order> &list) {
            Json array = Json::array();
            for (const Order &order : list)
                array.push_back(order.toJson());
            return dumpJson(array);
        };
        const QByteArray all = (co_await orders.allOrdersJson()).join();
        const auto allOrders = co_await orders.allOrders();
        CO_COMPARE(all, asJson(allOrders));
        const QByteArray active = (co_await orders.activeOrdersJson()).join();
        const auto activeOrders = co_await orders.activeOrders();
        CO_COMPARE(active, asJson(activeOrders));
        const QByteArray ready = (co_await orders.ordersByStatusJson(u"ready"_s)).join();
        const auto readyOrders = co_await orders.getOrdersByStatus(u"ready"_s);
        CO_COMPARE(ready, asJson(readyOrders));
        const QByteArray none = (co_await orders.ordersByStatusJson(u"none"_s)).join();
        CO_COMPARE(none, QByteArray("[]"));
    });
}

// The dashboard's counts come from the database and so take in rows that do not read as orders: such
// a row still is a stored order, counted by its columns. Over readable rows they equal a count of the
// orders read.
void TestOrderRepository::countsEveryStoredRow() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        QList<Order> stored;
        const QStringList statuses = {u"preparing"_s, u"ready"_s, u"delivered"_s, u"waiting_for_pickup"_s};
        for (int index = 0; index < 9; ++index) {
            Order order = sampleOrder(u"o"_s + QString::number(index), sampleTime(index));
            order.status = statuses.at(index % statuses.size());
            order.isCompleted = index % 3 == 0;
            stored.append(order);
        }
        co_await saveAll(stored);
        OrderRepository orders = repository();
        OrderCounts read;
        for (const Order &order : co_await orders.allOrders()) {
            ++read.total;
            read.completed += order.isCompleted ? 1 : 0;
            read.preparing += order.status == u"preparing" ? 1 : 0;
            read.ready += order.status == u"ready" ? 1 : 0;
            read.delivered += order.status == u"delivered" ? 1 : 0;
        }
        const auto counts = co_await orders.countOrders();
        CO_COMPARE(counts, read);

        // o1 is "ready" and not completed; its broken creation time hides it from every list.
        co_await queryOrdersDatabase(_db, u"UPDATE orders SET created_at = 'yesterday' WHERE id = 'o1'"_s);
        const auto listed = co_await orders.allOrders();
        CO_COMPARE(int(listed.size()), read.total - 1);
        const auto countsWithBrokenTime = co_await orders.countOrders();
        CO_COMPARE(countsWithBrokenTime, read);
    });
}

void TestOrderRepository::skipsUnreadableRows_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("inItems");
    QTest::addColumn<QString>("error");

    QTest::newRow("raw JSON that is a list")
        << u"UPDATE orders SET raw_json = '[1, 2]' WHERE id = 'bad'"_s << false
        << u"FormatException: raw_json must be a JSON object, got array"_s;
    QTest::newRow("raw JSON that does not parse")
        << u"UPDATE orders SET raw_json = '{\"a\":' WHERE id = 'bad'"_s << false << u"FormatException: "_s;
    QTest::newRow("creation time that is no time")
        << u"UPDATE orders SET created_at = 'yesterday' WHERE id = 'bad'"_s << false
        << u"FormatException: \"created_at\" is not an ISO-8601 time"_s;
    QTest::newRow("restored flag that is text")
        << u"UPDATE orders SET is_restored = 'yes' WHERE id = 'bad'"_s << false
        << u"FormatException: \"is_restored\" must be an integer, got string"_s;
    QTest::newRow("amount that is text") << u"UPDATE orders SET amount = 'much' WHERE id = 'bad'"_s << false
                                         << u"FormatException: \"amount\" must be a number, got string"_s;
    QTest::newRow("item metadata that is a list")
        << u"UPDATE items SET metadata = '[]' WHERE order_id = 'bad'"_s << true
        << u"FormatException: metadata must be a JSON object"_s;
    QTest::newRow("item number that is a real number")
        << u"UPDATE items SET item_number = 1.5 WHERE order_id = 'bad'"_s << true
        << u"FormatException: \"item_number\" must be an integer"_s;
}

void TestOrderRepository::skipsUnreadableRows() {
    QFETCH(QString, damage);
    QFETCH(bool, inItems);
    QFETCH(QString, error);

    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Order> stored = {sampleOrder(u"good"_s, sampleTime(0)),
                                     sampleOrder(u"bad"_s, sampleTime(1))};
        co_await saveAll(stored);
        co_await queryOrdersDatabase(_db, damage);
        OrderRepository orders = repository();
        const auto allOrders = co_await orders.allOrders();
        const QStringList all = idsOf(allOrders);
        CO_COMPARE(all, QStringList{u"good"_s});
        const auto activeOrders = co_await orders.activeOrders(20);
        const QStringList active = idsOf(activeOrders);
        CO_COMPARE(active, QStringList{u"good"_s});
        const OrderSearch everything;
        const auto found = co_await orders.searchOrders(everything);
        const QStringList searched = idsOf(found);
        CO_COMPARE(searched, QStringList{u"good"_s});
        if (!inItems) {
            const auto badOrder = co_await orders.getOrderById(u"bad"_s);
            CO_VERIFY(!badOrder);
            co_return;
        }
        // A broken item fails the single read instead of hiding the order.
        QString failure;
        try {
            co_await orders.getOrderById(u"bad"_s);
        } catch (const FormatError &caught) {
            failure = caught.text();
        }
        CO_VERIFY2(failure.startsWith(error), qPrintable(failure));
    });
    const QStringList lines = linesStartingWith(console, u"OrderRepository:"_s);
    if (inItems) {
        QCOMPARE(lines, QStringList());
        return;
    }
    // Three lines for each of the four reads.
    QCOMPARE(lines.size(), 12);
    QVERIFY2(lines.at(0).startsWith(u"OrderRepository: Error mapping order bad: "_s + error),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(u"OrderRepository: Order data: {\"id\":\"bad\",\"order_id\":\"bad\","_s),
             qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), u"OrderRepository: Stack trace: (unavailable)"_s);
}

void TestOrderRepository::readsMessageStateFromMetadata_data() {
    QTest::addColumn<SqlValue>("metadata");
    QTest::addColumn<std::optional<QString>>("status");
    // Times as ISO-8601 text, empty for none.
    QTest::addColumn<QString>("sentAt");
    QTest::addColumn<QString>("failedAt");

    const QString none;
    const QString six = u"2025-03-01T10:06:00.000"_s;
    QTest::newRow("sent with its time")
        << SqlValue(uR"({"customer_sms_status":"sent","customer_sms_sent_at":"2025-03-01T10:06:00.000"})"_s)
        << std::optional(u"sent"_s) << six << none;
    QTest::newRow("status in capital letters")
        << SqlValue(uR"({"customer_sms_status":"SENT","customer_sms_sent_at":"2025-03-01T10:06:00.000"})"_s)
        << std::optional<QString>() << six << none;
    QTest::newRow("failed with an unreadable time")
        << SqlValue(uR"({"customer_sms_status":"failed","customer_sms_failed_at":"soon"})"_s)
        << std::optional(u"failed"_s) << none << none;
    QTest::newRow("pending with an empty time")
        << SqlValue(uR"({"customer_sms_status":"pending","customer_sms_sent_at":""})"_s)
        << std::optional(u"pending"_s) << none << none;
    QTest::newRow("status of another kind")
        << SqlValue(uR"({"customer_sms_status":1})"_s) << std::optional<QString>() << none << none;
    QTest::newRow("no metadata") << SqlValue() << std::optional<QString>() << none << none;
}

void TestOrderRepository::readsMessageStateFromMetadata() {
    QFETCH(SqlValue, metadata);
    QFETCH(std::optional<QString>, status);
    QFETCH(QString, sentAt);
    QFETCH(QString, failedAt);

    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        const Order saved = sampleOrder(u"A1"_s, sampleTime(0), 1);
        co_await orders.saveOrder(saved);
        const QList<SqlValue> values = {metadata};
        co_await queryOrdersDatabase(_db, u"UPDATE items SET metadata = ?"_s, values);
        const std::optional<Order> read = co_await orders.getOrderById(u"A1"_s);
        CO_VERIFY(read);
        const OrderItem &item = read->items.first();
        CO_COMPARE(item.customerSmsStatus, status);
        CO_COMPARE(isoOrEmpty(item.customerSmsSentAt), sentAt);
        CO_COMPARE(isoOrEmpty(item.customerSmsFailedAt), failedAt);
        // The metadata itself is kept as stored.
        const std::optional<QString> stored = metadata.text();
        CO_COMPARE(item.metadata ? std::optional(dumpJsonText(*item.metadata)) : std::nullopt, stored);
    });
}

void TestOrderRepository::updatesOnlyGivenNotificationState() {
    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        Order saved = sampleOrder(u"A1"_s, sampleTime(0));
        saved.orderReadySmsSentAt = sampleTime(1);
        co_await orders.saveOrder(saved);
        const DateTime before = DateTime::currentLocal();
        co_await orders.updateNotificationState(u"A1"_s, std::nullopt, u"1,3"_s);
        std::optional<Order> read = co_await orders.getOrderById(u"A1"_s);
        CO_VERIFY(read);
        CO_COMPARE(isoOrEmpty(read->orderReadySmsSentAt), sampleTime(1).toIsoString());
        CO_COMPARE(read->progressReadyItemNumbers, std::optional(u"1,3"_s));
        CO_COMPARE(isoOrEmpty(read->progressSmsSentAt), QString());
        CO_VERIFY(read->updatedAt.toQDateTime() >= before.toQDateTime());

        co_await orders.updateNotificationState(u"A1"_s, sampleTime(7), std::nullopt, sampleTime(8));
        read = co_await orders.getOrderById(u"A1"_s);
        CO_VERIFY(read);
        CO_COMPARE(isoOrEmpty(read->orderReadySmsSentAt), sampleTime(7).toIsoString());
        CO_COMPARE(read->progressReadyItemNumbers, std::optional(u"1,3"_s));
        CO_COMPARE(isoOrEmpty(read->progressSmsSentAt), sampleTime(8).toIsoString());
        // An id without a row is no error.
        co_await orders.updateNotificationState(u"missing"_s, sampleTime(9));
        const auto orderCount = co_await single(u"SELECT count(*) FROM orders"_s);
        CO_COMPARE(orderCount, SqlValue(1));
    });
}

void TestOrderRepository::deletesOrderWithItsItems() {
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Order> stored = {sampleOrder(u"A1"_s, sampleTime(0), 3),
                                     sampleOrder(u"B1"_s, sampleTime(1), 2)};
        co_await saveAll(stored);
        OrderRepository orders = repository();
        co_await orders.deleteOrder(u"A1"_s);
        co_await orders.deleteOrder(u"missing"_s);
        const auto allOrders = co_await orders.allOrders();
        const QStringList remaining = idsOf(allOrders);
        CO_COMPARE(remaining, QStringList{u"B1"_s});
        const auto itemsOfA1 = co_await single(u"SELECT count(*) FROM items WHERE order_id = 'A1'"_s);
        CO_COMPARE(itemsOfA1, SqlValue(0));
        const auto itemCount = co_await single(u"SELECT count(*) FROM items"_s);
        CO_COMPARE(itemCount, SqlValue(2));
    });
}

void TestOrderRepository::searchesInConditionOrder_data() {
    QTest::addColumn<OrderSearch>("search");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing given: every order, newest first")
        << OrderSearch{} << QStringList({u"C3"_s, u"B2"_s, u"A1"_s});
    QTest::newRow("empty texts are not conditions")
        << OrderSearch{.customerName = u""_s, .orderId = u""_s} << QStringList({u"C3"_s, u"B2"_s, u"A1"_s});
    QTest::newRow("phone found in the customer phone")
        << OrderSearch{.customerPhone = u"123"_s} << QStringList({u"A1"_s});
    QTest::newRow("phone found in the indexed phone")
        << OrderSearch{.customerPhone = u"0529"_s} << QStringList({u"B2"_s});
    QTest::newRow("part of the order number") << OrderSearch{.orderId = u"2"_s} << QStringList({u"B2"_s});
    QTest::newRow("invoice number") << OrderSearch{.invoiceId = u"inv-C"_s} << QStringList({u"C3"_s});
    QTest::newRow("customer name and branch together")
        << OrderSearch{.branchName = u"חיפה"_s, .customerName = u"דנה"_s} << QStringList({u"C3"_s});
    QTest::newRow("creation times bound inclusively")
        << OrderSearch{.fromDate = sampleTime(10), .toDate = sampleTime(20)}
        << QStringList({u"B2"_s, u"A1"_s});
    QTest::newRow("no match") << OrderSearch{.customerName = u"רון"_s} << QStringList();
    QTest::newRow("quotes are only text") << OrderSearch{.customerName = u"' OR 1=1 --"_s} << QStringList();
}

void TestOrderRepository::searchesInConditionOrder() {
    QFETCH(OrderSearch, search);
    QFETCH(QStringList, expected);

    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Order> stored = searchedOrders();
        co_await saveAll(stored);
        OrderRepository orders = repository();
        const auto found = co_await orders.searchOrders(search);
        CO_COMPARE(idsOf(found), expected);
    });
}

void TestOrderRepository::deletesInvalidOrders() {
    runCoroutine([&]() -> QCoro::Task<> {
        OrderRepository orders = repository();
        const auto deletedFromEmpty = co_await orders.deleteInvalidOrders();
        CO_COMPARE(deletedFromEmpty, 0);
        Order blank = sampleOrder(u"blank"_s, sampleTime(0), 2);
        blank.orderId = u" \t"_s;
        const Order empty = sampleOrder(u"empty"_s, sampleTime(1), 0);
        const Order valid = sampleOrder(u"valid"_s, sampleTime(2), 1);
        const QList<Order> stored = {blank, empty, valid};
        co_await saveAll(stored);
        const auto deletedInvalid = co_await orders.deleteInvalidOrders();
        CO_COMPARE(deletedInvalid, 2);
        const auto allOrders = co_await orders.allOrders();
        const QStringList remaining = idsOf(allOrders);
        CO_COMPARE(remaining, QStringList{u"valid"_s});
        const auto itemCount = co_await single(u"SELECT count(*) FROM items"_s);
        CO_COMPARE(itemCount, SqlValue(1));
        const auto deletedAgain = co_await orders.deleteInvalidOrders();
        CO_COMPARE(deletedAgain, 0);
    });
}

void TestOrderRepository::readsRecentOrdersWithProgressLines() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        // 52 orders without items, o52 the newest; o52 does not read, and o51 has an item that does not.
        const QString many =
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 52) "
            u"INSERT INTO orders (id, order_id, invoice_id, amount, method, created_at, updated_at) "
            u"SELECT 'o' || i, 'o' || i, 'inv', 1.0, 'inplace', printf('2025-03-01T10:%02d:00.000', i), "
            u"'2025-03-01T10:00:00.000' FROM n"_s;
        co_await queryOrdersDatabase(_db, many);
        co_await queryOrdersDatabase(_db, u"UPDATE orders SET raw_json = 'null' WHERE id = 'o52'"_s);
        const QString brokenItem =
            u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, "
            u"price, created_at, metadata) VALUES ('o51-1', 'o51', 1, 'C1', 'n', 1, 1.0, "
            u"'2025-03-01T10:00:00.000', '1')"_s;
        co_await queryOrdersDatabase(_db, brokenItem);
        console.clear();
        OrderRepository orders = repository();
        QStringList expected = numbered(u"o"_s, 3, 50);
        std::reverse(expected.begin(), expected.end());
        const auto recentOrders = co_await orders.getRecentOrders();
        CO_COMPARE(idsOf(recentOrders), expected);
    });
    const QStringList lines = linesStartingWith(console, u"OrderRepository:"_s);
    QCOMPARE(lines.mid(0, 3), QStringList({u"OrderRepository: getRecentOrders starting (limit: 50)"_s,
                                           u"OrderRepository: Found 50 orders in query"_s,
                                           u"OrderRepository: Processing order 1/50: o52"_s}));
    QVERIFY(lines.at(3).startsWith(u"OrderRepository: Error mapping order o52: FormatException: raw_json"_s));
    QCOMPARE(
        lines.mid(6, 4),
        QStringList({u"OrderRepository: Skipped order o52 - _mapToOrder returned null"_s,
                     u"OrderRepository: Processing order 2/50: o51"_s,
                     u"OrderRepository: Error loading order o51: FormatException: metadata must be a JSON "
                     u"object, got number"_s,
                     u"OrderRepository: Processing order 3/50: o50"_s}));
    // Besides the 50 processing lines: the first two, four for o52, one for o51 and the last.
    QCOMPARE(lines.size(), 50 + 2 + 4 + 1 + 1);
    QCOMPARE(lines.last(),
             u"OrderRepository: getRecentOrders completed - processed: 48, skipped: 2, total: 48"_s);
}

namespace {

// Keeps the SQLite worker busy from shut() until open() (at the latest until it goes away), so that
// work handed to the worker meanwhile waits.
class WorkerGate {
public:
    WorkerGate() = default;
    WorkerGate(const WorkerGate &) = delete;
    WorkerGate &operator=(const WorkerGate &) = delete;
    ~WorkerGate() { open(); }

    void shut(const DatabaseConnection &connection) {
        const auto wait = [semaphore = _semaphore](SqliteConnection &) { semaphore->acquire(); };
        _blocked.emplace(connection.run(wait));
    }
    void open() {
        if (_blocked && !std::exchange(_opened, true))
            _semaphore->release();
    }

private:
    std::shared_ptr<QSemaphore> _semaphore = std::make_shared<QSemaphore>();
    std::optional<QCoro::Task<>> _blocked;
    bool _opened = false;
};

// Runs an action at the first console line that starts with the given text, before the line goes on
// to the handler installed before it.
class ConsoleTrigger {
public:
    ConsoleTrigger(QString prefix, std::function<void()> action)
        : _prefix(std::move(prefix))
        , _action(std::move(action)) {
        active = this;
        _previous = qInstallMessageHandler(&ConsoleTrigger::handler);
    }
    ConsoleTrigger(const ConsoleTrigger &) = delete;
    ConsoleTrigger &operator=(const ConsoleTrigger &) = delete;
    ~ConsoleTrigger() {
        qInstallMessageHandler(_previous);
        active = nullptr;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (active->_action && message.startsWith(active->_prefix))
            std::exchange(active->_action, {})();
        active->_previous(type, context, message);
    }

    static inline ConsoleTrigger *active = nullptr;
    QString _prefix;
    std::function<void()> _action;
    QtMessageHandler _previous = nullptr;
};

} // namespace

// The long lists are read beside the SQLite worker: a save or a long read ahead of them in the
// queue, or on the worker, never holds them up, nor do they hold up what comes after them.
void TestOrderRepository::writesListsWhileTheWorkerIsBusy() {
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Order> stored = {sampleOrder(u"first"_s, sampleTime(0)),
                                     sampleOrder(u"second"_s, sampleTime(1))};
        co_await saveAll(stored);
        OrderRepository orders = repository();
        const QByteArray expected = (co_await orders.allOrdersJson()).join();
        const DatabaseConnection connection = co_await _db->database();
        WorkerGate gate;
        gate.shut(connection);
        const QByteArray listed = (co_await orders.allOrdersJson()).join();
        CO_COMPARE(listed, expected);
        gate.open();
    });
}

void TestOrderRepository::recentOrdersTimeOutOnBusyWorker_data() {
    QTest::addColumn<int>("totalMilliseconds");
    QTest::addColumn<int>("queryMilliseconds");
    QTest::addColumn<QStringList>("expected");

    const auto starting = u"OrderRepository: getRecentOrders starting (limit: 50)"_s;
    QTest::newRow("the query times out: no rows")
        << 5'000 << 50
        << QStringList(
               {starting, u"OrderRepository: Timeout on query after 10 seconds"_s,
                u"OrderRepository: Found 0 orders in query"_s,
                u"OrderRepository: getRecentOrders completed - processed: 0, skipped: 0, total: 0"_s});
    // The caller gets an empty list at once; the abandoned read still runs to its end.
    QTest::newRow("the whole read times out: an empty list")
        << 50 << 5'000
        << QStringList(
               {starting, u"OrderRepository: Total timeout for getRecentOrders after 30 seconds"_s,
                u"OrderRepository: Found 1 orders in query"_s, u"OrderRepository: Processing order 1/1: A1"_s,
                u"OrderRepository: getRecentOrders completed - processed: 1, skipped: 0, total: 1"_s});
}

void TestOrderRepository::recentOrdersTimeOutOnBusyWorker() {
    QFETCH(int, totalMilliseconds);
    QFETCH(int, queryMilliseconds);
    QFETCH(QStringList, expected);

    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Order> stored = {sampleOrder(u"A1"_s, sampleTime(0))};
        co_await saveAll(stored);
        WorkerGate gate;
        const auto db = co_await _db->database();
        gate.shut(db);
        const RecentOrdersTimeouts timeouts = {.total = std::chrono::milliseconds(totalMilliseconds),
                                               .query = std::chrono::milliseconds(queryMilliseconds),
                                               .items = 5s};
        OrderRepository orders = repository(timeouts);
        const auto recentOrders = co_await orders.getRecentOrders();
        const QStringList recent = idsOf(recentOrders);
        CO_COMPARE(recent, QStringList());
        gate.open();
        // Queued behind the recent orders read, so that one has finished when this one is back.
        const auto allOrders = co_await orders.allOrders();
        const QStringList all = idsOf(allOrders);
        CO_COMPARE(all, QStringList{u"A1"_s});
    });
    QCOMPARE(linesStartingWith(console, u"OrderRepository:"_s), expected);
}

void TestOrderRepository::recentOrdersSurviveItemsTimeout() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Order> stored = {sampleOrder(u"A1"_s, sampleTime(0), 2)};
        co_await saveAll(stored);
        const DatabaseConnection connection = co_await _db->database();
        WorkerGate gate;
        // Shut after the query has given its rows, so that only the items read waits.
        const ConsoleTrigger trigger(u"OrderRepository: Found"_s, [&] { gate.shut(connection); });
        OrderRepository orders = repository({.total = 5s, .query = 5s, .items = 50ms});
        const QList<Order> recent = co_await orders.getRecentOrders();
        CO_COMPARE(idsOf(recent), QStringList{u"A1"_s});
        CO_COMPARE(recent.first().items.size(), 0);
    });
    QCOMPARE(
        linesStartingWith(console, u"OrderRepository:"_s),
        QStringList({u"OrderRepository: getRecentOrders starting (limit: 50)"_s,
                     u"OrderRepository: Found 1 orders in query"_s,
                     u"OrderRepository: Processing order 1/1: A1"_s,
                     u"OrderRepository: Timeout loading items for order A1"_s,
                     u"OrderRepository: getRecentOrders completed - processed: 1, skipped: 0, total: 1"_s}));
}

void TestOrderRepository::databaseFailuresReachCallersButRecentOrders() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        co_await queryOrdersDatabase(_db, u"DROP TABLE orders"_s);
        OrderRepository orders = repository();
        const auto recentOrders = co_await orders.getRecentOrders();
        const QStringList recent = idsOf(recentOrders);
        CO_COMPARE(recent, QStringList());
        QString failure;
        try {
            co_await orders.activeOrders(20);
        } catch (const KordalError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"Exception: no such table: orders"_s);
    });
    QCOMPARE(linesStartingWith(console, u"OrderRepository:"_s),
             QStringList({u"OrderRepository: getRecentOrders starting (limit: 50)"_s,
                          u"OrderRepository: getRecentOrders failed: Exception: no such table: orders"_s,
                          u"OrderRepository: Stack trace: (unavailable)"_s}));
}

void TestOrderRepository::listsHistoryLinesAsSearchFinds_data() {
    searchesInConditionOrder_data();
    QTest::newRow("Latin letters of the invoice number, as stored")
        << OrderSearch{.invoiceId = u"inv-B"_s} << QStringList({u"B2"_s});
}

// The history's lines are the search's orders, line for line, read beside the SQLite worker: the worker
// is held while they are read. A row whose raw JSON is no object stays listed (its JSON is not read),
// where the search leaves it out.
void TestOrderRepository::listsHistoryLinesAsSearchFinds() {
    QFETCH(OrderSearch, search);
    QFETCH(QStringList, expected);

    runCoroutine([&]() -> QCoro::Task<> {
        QList<Order> stored = searchedOrders();
        stored[0].currency = u"USD"_s;
        stored[2].isCompleted = true;
        stored[2].amount = 12.5;
        stored.append(sampleOrder(u"bad"_s, sampleTime(25)));
        co_await saveAll(stored);
        OrderRepository orders = repository();
        const QList<Order> readable = co_await orders.searchOrders(search);
        QList<OrderHistoryRow> expectedLines;
        for (const Order &order : readable)
            expectedLines.append(OrderHistoryRow::fromOrder(order));
        co_await queryOrdersDatabase(_db, u"UPDATE orders SET raw_json = '[1]' WHERE id = 'bad'"_s);
        const DatabaseConnection connection = co_await _db->database();
        WorkerGate gate;
        gate.shut(connection);
        const QList<OrderHistoryRow> lines = co_await orders.searchOrderHistory(search);
        gate.open();
        CO_COMPARE(lines, expectedLines);
        const QList<Order> found = co_await orders.searchOrders(search);
        CO_COMPARE(idsOf(found), expected);
    });
}

KORDAL_TEST_MAIN(TestOrderRepository)
#include "tst_order_repository.moc"
