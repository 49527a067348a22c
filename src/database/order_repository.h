#pragma once

#include "database/order_history_row.h"
#include "database/sql_value.h"
#include "models/order.h"
#include "utils/date_time.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDebug>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class DatabaseQueue;
class DatabaseService;
class ItemRoutingLookup;
struct ListedOrdersMemo;

// What searchOrders looks for; every field that is given (texts: and not empty) narrows the search.
// Name it before a co_await: GCC 12 destroys a brace-initialised temporary there twice.
struct OrderSearch {
    std::optional<QString> branchName{};
    std::optional<QString> customerName{};
    // Matches the customer phone or the indexed phone.
    std::optional<QString> customerPhone{};
    std::optional<DateTime> fromDate{};
    std::optional<QString> invoiceId{};
    std::optional<QString> orderId{};
    std::optional<DateTime> toDate{};
};

// The dashboard's figures: stored orders, completed ones (is_completed 1), and those of three statuses.
// Every stored row counts, also one that does not read into an order.
struct OrderCounts {
    int total = 0;
    int completed = 0;
    int preparing = 0;
    int ready = 0;
    int delivered = 0;

    friend bool operator==(const OrderCounts &, const OrderCounts &) = default;
};

QDebug operator<<(QDebug debug, const OrderCounts &counts);

// How long getRecentOrders waits for the whole read, for the query and for each order's items. The
// program keeps the defaults; tests shorten them.
struct RecentOrdersTimeouts {
    std::chrono::milliseconds total = std::chrono::seconds(30);
    std::chrono::milliseconds query = std::chrono::seconds(10);
    std::chrono::milliseconds items = std::chrono::seconds(5);
};

// The one reader and writer of stored orders with their items. Every operation but the JSON lists is
// one entry of the given queue on the orders connection, so the operations of one queue never overlap, and
// each runs its statements in one call of the SQLite worker (reads of a list with their items in one read
// transaction). At save time the routing look-up gives each item its printer names. An order whose row
// does not read is left out of every list with three console lines, one with an items row that does
// not read without a line; database failures reach the caller (KordalError). Main thread only;
// operations still running when the repository goes away run to their end.
class OrderRepository {
public:
    // None of the three may be null.
    OrderRepository(std::shared_ptr<DatabaseService> dbService, std::shared_ptr<DatabaseQueue> queue,
                    std::shared_ptr<ItemRoutingLookup> routingService, RecentOrdersTimeouts timeouts = {});

    // Stores the order (insert or replace) and replaces all its item rows, in one transaction: on
    // failure nothing of it is written. The routing look-ups start at once, before the save's turn in the
    // queue (they use neither the queue nor the orders database); a failing one writes a console
    // line and leaves that item without routing names. With preserveExistingCreatedAt, an order already
    // stored keeps its stored creation time.
    QCoro::Task<> saveOrder(Order order, bool preserveExistingCreatedAt = false);

    // Every stored order, oldest first.
    QCoro::Task<QList<Order>> allOrders();
    // The active orders (not completed and not delivered), oldest first; with `newest`, only the newest
    // that many of them, still oldest first.
    QCoro::Task<QList<Order>> activeOrders(std::optional<int> newest = std::nullopt);

    // The JSON text of allOrders(), activeOrders() and getOrdersByStatus(status), in the parts a
    // JsonTextWriter gives: an array of each order's JSON form (Order::toJson), written inside the read,
    // one order at a time, so that neither the orders nor their JSON trees are ever held all at once. The
    // read runs on the reading thread of DatabaseToolsWorker, not in the queue: it sees every commit made
    // before it began, and saves never wait for it.
    QCoro::Task<QList<QByteArray>> allOrdersJson();
    QCoro::Task<QList<QByteArray>> activeOrdersJson();
    QCoro::Task<QList<QByteArray>> ordersByStatusJson(QString status);

    // The figures of every stored row, counted by the database from an index.
    QCoro::Task<OrderCounts> countOrders();

    // The orders a public status snapshot can show, in allOrders() order, with the board's fields only
    // (OrderRows::toBoardOrder): of the orders "preparing" the perList first created, and of those
    // "ready" or "waiting_for_pickup" whose completion, else last change, is no earlier than readySince
    // (all of them without it), with some of up to two days before it (the texts of other zones are
    // not compared exactly), the perList last completed; the snapshot applies the exact window. Read
    // from two indexes, not the whole history, on the database tools' reading thread, so the SQLite
    // worker's writers never wait for it.
    QCoro::Task<QList<Order>> statusScreenOrders(std::optional<DateTime> readySince, qsizetype perList);

    // None when no order has that id or its row does not read (console lines); a failure while its
    // items are read reaches the caller.
    QCoro::Task<std::optional<Order>> getOrderById(QString id);

    // Orders of that exact status, oldest first.
    QCoro::Task<QList<Order>> getOrdersByStatus(QString status);

    // Moves updated_at to now and sets each given column; none leaves a column as it is, so nothing is
    // ever cleared. An unknown id changes nothing.
    QCoro::Task<> updateNotificationState(QString id,
                                          std::optional<DateTime> orderReadySmsSentAt = std::nullopt,
                                          std::optional<QString> progressReadyItemNumbers = std::nullopt,
                                          std::optional<DateTime> progressSmsSentAt = std::nullopt);

    // Deletes the order and its item rows, in one transaction. An unknown id changes nothing.
    QCoro::Task<> deleteOrder(QString id);

    // The order history: at most 50 orders, newest first, with console lines on its progress. Never
    // fails: a failure, or no answer within the total time-out, gives an empty list (the queued read
    // still runs to its end); a query time-out gives no rows, an items time-out an order without items.
    QCoro::Task<QList<Order>> getRecentOrders();

    // Orders matching every given condition, newest first; texts match anywhere in the column (as
    // LIKE patterns), dates bound the creation time inclusively. Nothing given finds every order.
    QCoro::Task<QList<Order>> searchOrders(OrderSearch search);
    // The lines of searchOrders(search), in its order, from the columns the history shows and filters on
    // (no items, no raw JSON), with the filter's texts lowered; read on DatabaseToolsWorker's reading
    // thread, so neither the queue nor the event loop waits while the whole history is read. A row whose
    // listed columns do not read is left out with a console line; one whose raw JSON, other columns or
    // items do not read is listed (looking into every raw JSON made a search of 200 000 take 30 s), and
    // reading its order then finds none or fails.
    QCoro::Task<QList<OrderHistoryRow>> searchOrderHistory(OrderSearch search);

    // Deletes every order whose order number is blank, or that has no item rows, with its item rows,
    // in one transaction; gives the number of orders deleted.
    QCoro::Task<int> deleteInvalidOrders();

private:
    QCoro::Task<QList<Order>> readOrders(bool onlyActive, std::optional<int> limit);
    QCoro::Task<QList<QByteArray>> readOrdersJson(QString sql, QList<SqlValue> values);

    std::shared_ptr<DatabaseService> _dbService;
    std::shared_ptr<DatabaseQueue> _queue;
    std::shared_ptr<ItemRoutingLookup> _routingService;
    RecentOrdersTimeouts _timeouts;
    // The orders of the display's last read, kept so that the next read reads only changed ones anew.
    std::shared_ptr<ListedOrdersMemo> _newestActiveMemo;
};
