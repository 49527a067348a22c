#include "order_repository.h"

#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/database_tools_worker.h"
#include "database/item_routing_lookup.h"
#include "database/order_rows.h"
#include "database/queued_work.h"
#include "database/sqlite_connection.h"
#include "database/sqlite_statement.h"
#include "database/sqlite_transaction.h"
#include "models/json_text_writer.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/time_order.h"
#include "utils/with_timeout.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Each order of the last read with the rows it was read from. Used inside the reads' worker calls;
// the lock keeps two reads from ever sharing it at once.
struct ListedOrdersMemo {
    struct Entry {
        SqlRow row;
        QList<SqlRow> itemRows;
        std::optional<Order> order;
    };
    std::mutex mutex;
    QHash<QString, Entry> entries;
};

namespace {

// The display's filter; the partial index idx_orders_active repeats it term for term (with the
// constant), so the two change together.
const auto activeCondition =
    u"(is_completed = 0 OR is_completed IS NULL) AND (status IS NULL OR status != ?)"_s;
const auto deliveredStatus = u"delivered"_s;
constexpr int recentOrdersLimit = 50;
// The recent orders are converted for at most about this long before the event loop gets a turn.
constexpr qint64 recentOrdersSliceMilliseconds = 1;

const auto byStatusSql = u"SELECT * FROM orders WHERE status = ? ORDER BY created_at ASC"_s;

// Counted from the index idx_orders_state alone.
const auto stateCountsSql =
    u"SELECT status, is_completed = 1 AS completed, COUNT(*) AS count FROM orders GROUP BY status, is_completed"_s;

// The orders a status screen can show, in the order of the full list (created_at, then rowid, as the
// index idx_orders_created gives them): each half is looked up in an index, idx_orders_status and
// idx_orders_shown, which repeats the time expression term for term. Only the board's columns are
// read; a row whose raw JSON is no object is left out, as the full list leaves it out.
const QString statusScreenSql =
    u"SELECT "_s + OrderRows::boardColumns() +
    u" FROM orders WHERE rowid IN (SELECT rowid FROM orders WHERE status = 'preparing' UNION ALL "
    u"SELECT rowid FROM orders WHERE status IN ('ready', 'waiting_for_pickup') AND "
    u"COALESCE(completed_at, updated_at) >= ?) AND (raw_json IS NULL OR CASE WHEN json_valid(raw_json) "
    u"THEN json_type(raw_json) = 'object' ELSE 0 END) ORDER BY created_at ASC, rowid ASC"_s;

// A time text of any zone and of every form DateTime::parse reads (dashes left out too) sorts at or
// after this text when its time is no earlier than `since`: the zones move a time by less than a day.
// Without a start every text is shown.
QString earliestShownDay(const std::optional<DateTime> &since) {
    return since ? since->date().addDays(-2).toString(u"yyyy-MM-dd"_s) : QString();
}

// What a list read asks the database, and whether it gives the newest first.
struct ListQuery {
    QString sql;
    QList<SqlValue> values;
    bool newestFirst = false;
};

ListQuery listQuery(bool onlyActive, std::optional<int> limit) {
    ListQuery list{u"SELECT * FROM orders"_s, {}};
    if (onlyActive) {
        list.sql += u" WHERE "_s + activeCondition;
        list.values.append(deliveredStatus);
    }
    list.newestFirst = onlyActive && limit;
    if (list.newestFirst) {
        list.sql += u" ORDER BY created_at DESC LIMIT ?"_s;
        list.values.append(*limit);
    } else {
        list.sql += u" ORDER BY created_at ASC"_s;
    }
    return list;
}

OrderCounts countsOf(const QList<SqlRow> &rows) {
    OrderCounts counts;
    for (const SqlRow &row : rows) {
        const int count = int(row.value(u"count"_s).integer().value_or(0));
        const std::optional<QString> status = row.value(u"status"_s).text();
        counts.total += count;
        counts.completed += row.value(u"completed"_s).integer() == 1 ? count : 0;
        counts.preparing += status == u"preparing"_s ? count : 0;
        counts.ready += status == u"ready"_s ? count : 0;
        counts.delivered += status == deliveredStatus ? count : 0;
    }
    return counts;
}

std::optional<QString> rowId(const SqlRow &row) {
    return row.names().contains(u"id"_s) ? row.value(u"id"_s).text() : std::nullopt;
}

// Reads the items of one order after another with one prepared statement.
class ItemsReader {
public:
    explicit ItemsReader(SqliteConnection &sqlite)
        : _query(sqlite.prepare(u"SELECT * FROM items WHERE order_id = ? ORDER BY item_number ASC"_s)) {}

    // Throws KordalError for a database failure.
    QList<SqlRow> rows(const SqlValue &orderId) {
        _query.reset();
        _query.bind(1, orderId);
        return _query.readAll();
    }

    // Throws FormatError for an items row that does not read, KordalError for a database failure.
    QList<OrderItem> read(const SqlValue &orderId) { return toItems(rows(orderId)); }

    static QList<OrderItem> toItems(const QList<SqlRow> &rows) {
        QList<OrderItem> items;
        items.reserve(rows.size());
        for (const SqlRow &row : rows)
            items.append(OrderRows::toItem(row));
        return items;
    }

private:
    SqliteStatement _query;
};

// None, with three console lines, when the row does not read.
std::optional<Order> mapToOrder(const SqlRow &row, QList<OrderItem> items) {
    try {
        return OrderRows::toOrder(row, std::move(items));
    } catch (const std::exception &error) {
        console(u"OrderRepository: Error mapping order "_s + rowId(row).value_or(u"unknown"_s) + u": "_s +
                errorText(error));
        console(u"OrderRepository: Order data: "_s + OrderRows::describe(row));
        console(u"OrderRepository: Stack trace: (unavailable)"_s);
        return std::nullopt;
    }
}

// An order of a list: none when the row, or one of its items rows, does not read.
std::optional<Order> listedOrder(const SqlRow &row, const QList<SqlRow> &itemRows) {
    QList<OrderItem> orderItems;
    try {
        orderItems = ItemsReader::toItems(itemRows);
    } catch (const FormatError &) {
        return std::nullopt;
    }
    return mapToOrder(row, std::move(orderItems));
}

std::optional<Order> readListedOrder(const SqlRow &row, ItemsReader &items) {
    return listedOrder(row, items.rows(row.value(u"id"_s)));
}

// Worker: the orders the query gives, each with its items (read by `read`), handed to `take` one at a
// time as the rows are stepped through, in one read transaction; so a long list is never held as rows
// too.
template<typename Take, typename Read = decltype(&readListedOrder)>
void forEachListedOrder(SqliteConnection &sqlite, const QString &sql, const QList<SqlValue> &values,
                        Take take, Read read = &readListedOrder) {
    SqliteTransaction transaction(sqlite);
    SqliteStatement query = sqlite.prepare(sql);
    query.bindAll(values);
    ItemsReader items(sqlite);
    while (query.step()) {
        if (std::optional<Order> order = read(query.row(), items))
            take(std::move(*order));
    }
    transaction.commit();
}

// The places of the first `count` orders by key (ascending or descending; ties in list order).
std::vector<qsizetype> firstPlaces(const QList<Order> &orders, std::vector<qsizetype> places, qsizetype count,
                                   bool descending, qint64 (*key)(const Order &)) {
    std::vector<qint64> keys(std::size_t(orders.size()));
    for (const qsizetype place : places)
        keys[std::size_t(place)] = key(orders[place]);
    std::stable_sort(places.begin(), places.end(), [&keys, descending](qsizetype a, qsizetype b) {
        const qint64 first = keys[std::size_t(a)];
        const qint64 second = keys[std::size_t(b)];
        return descending ? first > second : first < second;
    });
    places.resize(std::min<std::size_t>(places.size(), std::size_t(count)));
    return places;
}

// Worker: of the board's orders (in list order), the `perList` first created that are preparing and
// the `perList` last completed (else changed) of the others, still in list order. Rows that do not
// read are left out with a console line.
QList<Order> readBoardOrders(SqliteConnection &sqlite, const QString &earliest, qsizetype perList) {
    QList<Order> orders;
    std::vector<qsizetype> preparing;
    std::vector<qsizetype> ready;
    for (const SqlRow &row : sqlite.query(statusScreenSql, {earliest})) {
        try {
            orders.append(OrderRows::toBoardOrder(row));
        } catch (const FormatError &error) {
            console(u"OrderRepository: Error mapping order "_s + rowId(row).value_or(u"unknown"_s) + u": "_s +
                    errorText(error));
            continue;
        }
        (orders.last().status == u"preparing"_s ? preparing : ready).push_back(orders.size() - 1);
    }
    const auto created = [](const Order &order) { return microsecondsSinceEpoch(order.createdAt); };
    const auto finished = [](const Order &order) {
        return microsecondsSinceEpoch(order.completedAt.value_or(order.updatedAt));
    };
    std::vector<qsizetype> shown = firstPlaces(orders, std::move(preparing), perList, false, created);
    const std::vector<qsizetype> readyShown = firstPlaces(orders, std::move(ready), perList, true, finished);
    shown.insert(shown.end(), readyShown.begin(), readyShown.end());
    std::sort(shown.begin(), shown.end());
    QList<Order> board;
    board.reserve(qsizetype(shown.size()));
    for (const qsizetype place : shown)
        board.append(std::move(orders[place]));
    return board;
}

QList<Order> readOrderList(SqliteConnection &sqlite, const QString &sql, const QList<SqlValue> &values) {
    QList<Order> orders;
    forEachListedOrder(sqlite, sql, values, [&orders](Order &&order) { orders.append(std::move(order)); });
    return orders;
}

// Worker: as readOrderList, but an order whose row and item rows are those the memo read it from last
// time is the memo's order, its JSON not read again; afterwards the memo holds this list's orders.
QList<Order> readRememberedOrderList(SqliteConnection &sqlite, const ListQuery &list,
                                     ListedOrdersMemo &memo) {
    const std::lock_guard lock(memo.mutex);
    QHash<QString, ListedOrdersMemo::Entry> previous = std::exchange(memo.entries, {});
    const auto read = [&previous, &memo](const SqlRow &row, ItemsReader &items) -> std::optional<Order> {
        const std::optional<QString> id = rowId(row);
        if (!id)
            return readListedOrder(row, items);
        QList<SqlRow> itemRows = items.rows(row.value(u"id"_s));
        ListedOrdersMemo::Entry entry = previous.take(*id);
        if (entry.order && entry.row == row && entry.itemRows == itemRows) {
            Order order = *entry.order;
            memo.entries.emplace(*id, std::move(entry));
            return order;
        }
        std::optional<Order> order = listedOrder(row, itemRows);
        if (order)
            memo.entries.emplace(*id, ListedOrdersMemo::Entry{row, std::move(itemRows), order});
        return order;
    };
    QList<Order> orders;
    forEachListedOrder(
        sqlite, list.sql, list.values, [&orders](Order &&order) { orders.append(std::move(order)); }, read);
    return orders;
}

// Worker: the JSON array of those orders in parts, each order written as soon as it is read and then
// dropped.
QList<QByteArray> readOrderListJson(SqliteConnection &sqlite, const QString &sql,
                                    const QList<SqlValue> &values) {
    QList<QByteArray> parts;
    JsonTextWriter writer(parts);
    writer.beginArray();
    forEachListedOrder(sqlite, sql, values, [&writer](const Order &order) { order.writeJson(writer); });
    writer.endArray();
    return parts;
}

std::optional<Order> readOrderById(SqliteConnection &sqlite, const QString &id) {
    SqliteTransaction transaction(sqlite);
    const QList<SqlRow> rows = sqlite.query(u"SELECT * FROM orders WHERE id = ? LIMIT 1"_s, {id});
    std::optional<Order> order;
    if (!rows.isEmpty()) {
        ItemsReader items(sqlite);
        order = mapToOrder(rows.first(), items.read(id));
    }
    transaction.commit();
    return order;
}

// The routing names of one item joined with ", "; none when there are none or the look-up fails.
QCoro::Task<std::optional<QString>> routingNameOf(std::shared_ptr<ItemRoutingLookup> routing,
                                                  QString itemCode) {
    try {
        const QStringList names = co_await routing->getItemRoutingNames(itemCode);
        co_return names.isEmpty() ? std::nullopt : std::optional(names.join(u", "_s));
    } catch (const std::exception &error) {
        console(u"OrderRepository: Error getting routing name for item "_s + itemCode + u": "_s +
                errorText(error));
    }
    co_return std::nullopt;
}

// Every look-up starts at once; the result follows the item order.
QCoro::Task<QList<std::optional<QString>>> routingNamesOf(std::shared_ptr<ItemRoutingLookup> routing,
                                                          QList<OrderItem> items) {
    std::vector<QCoro::Task<std::optional<QString>>> lookups;
    lookups.reserve(size_t(items.size()));
    for (const OrderItem &item : items)
        lookups.push_back(routingNameOf(routing, item.itemCode));
    QList<std::optional<QString>> names;
    for (QCoro::Task<std::optional<QString>> &lookup : lookups) {
        std::optional<QString> name = co_await lookup;
        names.append(std::move(name));
    }
    co_return names;
}

std::optional<DateTime> storedCreatedAt(SqliteConnection &sqlite, const QString &id) {
    const QList<SqlRow> rows = sqlite.query(u"SELECT created_at FROM orders WHERE id = ? LIMIT 1"_s, {id});
    if (rows.isEmpty() || rows.first().values().first().isNull())
        return std::nullopt;
    const std::optional<QString> text = rows.first().values().first().text();
    const std::optional<DateTime> time = text ? DateTime::parse(*text) : std::nullopt;
    if (!time)
        throw FormatError(u"The stored created_at of order "_s + id + u" is not an ISO-8601 time"_s);
    return time;
}

// Worker: the order row and all its item rows, in one transaction.
void writeOrder(SqliteConnection &sqlite, const Order &order,
                const QList<std::optional<QString>> &routingNames, bool preserveExistingCreatedAt) {
    SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
    const std::optional<DateTime> createdAt =
        preserveExistingCreatedAt ? storedCreatedAt(sqlite, order.id) : std::nullopt;
    // Named, so that the order itself is not copied when it keeps its own creation time.
    std::optional<Order> keepingCreatedAt;
    if (createdAt)
        keepingCreatedAt = order.copyWith({.createdAt = createdAt});
    sqlite.execute(OrderRows::insertOrderSql(),
                   OrderRows::orderValues(keepingCreatedAt ? *keepingCreatedAt : order));
    sqlite.execute(u"DELETE FROM items WHERE order_id = ?"_s, {order.id});
    SqliteStatement insertItem = sqlite.prepare(OrderRows::insertItemSql());
    for (qsizetype index = 0; index < order.items.size(); ++index) {
        insertItem.bindAll(OrderRows::itemValues(order.items.at(index), routingNames.at(index)));
        insertItem.run();
        insertItem.reset();
    }
    transaction.commit();
}

// Worker, inside a transaction: deletes the orders with the given ids and their item rows; gives the
// number of orders deleted.
int deleteOrders(SqliteConnection &sqlite, const QList<SqlValue> &ids) {
    for (const SqlValue &id : ids)
        sqlite.execute(u"DELETE FROM items WHERE order_id = ?"_s, {id});
    qint64 deleted = 0;
    for (const SqlValue &id : ids) {
        sqlite.execute(u"DELETE FROM orders WHERE id = ?"_s, {id});
        deleted += sqlite.changes();
    }
    return int(deleted);
}

// Worker: orders whose order number is blank, or that have no item rows, in row order.
QList<SqlValue> invalidOrderIds(SqliteConnection &sqlite) {
    const QList<SqlRow> rows =
        sqlite.query(u"SELECT id, order_id, EXISTS (SELECT 1 FROM items WHERE items.order_id = orders.id) "
                     u"AS has_items FROM orders ORDER BY rowid"_s);
    QList<SqlValue> ids;
    for (const SqlRow &row : rows) {
        const QString orderId = row.value(u"order_id"_s).text().value_or(QString());
        if (trimBlanks(orderId).isEmpty() || row.value(u"has_items"_s).integer() == 0)
            ids.append(row.value(u"id"_s));
    }
    return ids;
}

// The items of the row's order, asked of the worker as this is called; a row without an id fails when
// the task is awaited.
QCoro::Task<QList<OrderItem>> readOrderItems(DatabaseConnection connection, SqlRow row) {
    const SqlValue orderId = row.value(u"id"_s);
    const auto read = [orderId](SqliteConnection &sqlite) { return ItemsReader(sqlite).read(orderId); };
    co_return co_await connection.run(read);
}

QCoro::Task<QList<OrderItem>> recentOrderItems(QCoro::Task<QList<OrderItem>> reading, SqlValue orderId,
                                               std::chrono::milliseconds limit) {
    std::optional<QList<OrderItem>> items = co_await withTimeout(std::move(reading), limit);
    if (!items)
        console(u"OrderRepository: Timeout loading items for order "_s + orderId.text().value_or(u"null"_s));
    co_return items.value_or(QList<OrderItem>());
}

QCoro::Task<QList<SqlRow>> recentOrderRows(DatabaseConnection connection, std::chrono::milliseconds limit) {
    const auto query = [](SqliteConnection &sqlite) {
        return sqlite.query(u"SELECT * FROM orders ORDER BY created_at DESC LIMIT ?"_s, {recentOrdersLimit});
    };
    QCoro::Task<QList<SqlRow>> querying = connection.run(query);
    std::optional<QList<SqlRow>> rows = co_await withTimeout(std::move(querying), limit);
    if (!rows)
        console(u"OrderRepository: Timeout on query after 10 seconds"_s);
    co_return rows.value_or(QList<SqlRow>());
}

// Resumes the awaiting coroutine from an event posted to its thread: it goes on in the event loop's next
// pass of posted events, after the timers due meanwhile. Resumed by a timer, what it ends with (the
// history's lines shown) would be painted by the posted events of that same turn.
struct NextPass {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QMetaObject::invokeMethod(
            QAbstractEventDispatcher::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

QCoro::Task<QList<Order>> loadRecentOrders(std::shared_ptr<DatabaseService> dbService,
                                           RecentOrdersTimeouts timeouts) {
    console(u"OrderRepository: getRecentOrders starting (limit: %1)"_s.arg(recentOrdersLimit));
    const DatabaseConnection connection = co_await dbService->database();
    const QList<SqlRow> rows = co_await recentOrderRows(connection, timeouts.query);
    console(u"OrderRepository: Found %1 orders in query"_s.arg(rows.size()));
    // Every order's items are asked for at once, so the worker reads them back to back while the orders
    // before are converted here, not one round trip per order; each is still waited for at most
    // `timeouts.items` from its own turn.
    std::vector<QCoro::Task<QList<OrderItem>>> itemReads;
    itemReads.reserve(std::size_t(rows.size()));
    for (const SqlRow &row : rows)
        itemReads.push_back(readOrderItems(connection, row));
    QList<Order> orders;
    int skipped = 0;
    // Items that came while the event loop was busy are all delivered in one turn, each resuming this
    // loop for its order: the conversions are cut into slices, so that turn does not convert them all.
    QElapsedTimer slice;
    slice.start();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (slice.elapsed() >= recentOrdersSliceMilliseconds) {
            co_await NextPass{};
            slice.restart();
        }
        const SqlRow &row = rows.at(index);
        const QString id = rowId(row).value_or(u"null"_s);
        console(u"OrderRepository: Processing order %1/%2: %3"_s.arg(index + 1).arg(rows.size()).arg(id));
        try {
            const SqlValue orderId = row.value(u"id"_s);
            QCoro::Task<QList<OrderItem>> reading = std::move(itemReads[std::size_t(index)]);
            QList<OrderItem> items = co_await recentOrderItems(std::move(reading), orderId, timeouts.items);
            if (std::optional<Order> order = mapToOrder(row, std::move(items))) {
                orders.append(std::move(*order));
                continue;
            }
            console(u"OrderRepository: Skipped order "_s + id + u" - _mapToOrder returned null"_s);
        } catch (const std::exception &error) {
            console(u"OrderRepository: Error loading order "_s + rowId(row).value_or(u"unknown"_s) + u": "_s +
                    errorText(error));
        }
        ++skipped;
    }
    console(u"OrderRepository: getRecentOrders completed - processed: %1, skipped: %2, total: %3"_s
                .arg(orders.size())
                .arg(skipped)
                .arg(orders.size()));
    co_return orders;
}

// The conditions of a search and their values, over the given columns, newest first.
ListQuery searchQuery(const OrderSearch &search, const QString &columns) {
    QStringList conditions;
    QList<SqlValue> values;
    const auto matchText = [&](const std::optional<QString> &text, const QString &condition,
                               int patterns = 1) {
        if (!text || text->isEmpty())
            return;
        conditions.append(condition);
        for (int pattern = 0; pattern < patterns; ++pattern)
            values.append(u'%' + *text + u'%');
    };
    const auto bound = [&](const std::optional<DateTime> &date, const QString &condition) {
        if (date) {
            conditions.append(condition);
            values.append(date->toIsoString());
        }
    };
    matchText(search.orderId, u"order_id LIKE ?"_s);
    matchText(search.invoiceId, u"invoice_id LIKE ?"_s);
    matchText(search.customerName, u"customer_name LIKE ?"_s);
    matchText(search.customerPhone, u"(customer_phone LIKE ? OR phone_indexed LIKE ?)"_s, 2);
    matchText(search.branchName, u"branch_name LIKE ?"_s);
    bound(search.fromDate, u"created_at >= ?"_s);
    bound(search.toDate, u"created_at <= ?"_s);
    QString sql = u"SELECT "_s + columns + u" FROM orders"_s;
    if (!conditions.isEmpty())
        sql += u" WHERE "_s + conditions.join(u" AND "_s);
    sql += u" ORDER BY created_at DESC"_s;
    return {sql, values, true};
}

// Worker: the history lines of the query's rows as they are stepped through; a row that does not read
// is left out with a console line, as the order lists leave it out.
QList<OrderHistoryRow> readHistoryRows(SqliteConnection &sqlite, const ListQuery &query) {
    QList<OrderHistoryRow> rows;
    SqliteStatement statement = sqlite.prepare(query.sql);
    statement.bindAll(query.values);
    while (statement.step()) {
        try {
            rows.append(OrderRows::toHistoryRow(statement.row()));
        } catch (const FormatError &error) {
            console(u"OrderRepository: Error mapping order "_s +
                    rowId(statement.row()).value_or(u"unknown"_s) + u": "_s + errorText(error));
        }
    }
    return rows;
}

} // namespace

QDebug operator<<(QDebug debug, const OrderCounts &counts) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OrderCounts(total " << counts.total << ", completed " << counts.completed
                    << ", preparing " << counts.preparing << ", ready " << counts.ready << ", delivered "
                    << counts.delivered << ')';
    return debug;
}

OrderRepository::OrderRepository(std::shared_ptr<DatabaseService> dbService,
                                 std::shared_ptr<DatabaseQueue> queue,
                                 std::shared_ptr<ItemRoutingLookup> routingService,
                                 RecentOrdersTimeouts timeouts)
    : _dbService(std::move(dbService))
    , _queue(std::move(queue))
    , _routingService(std::move(routingService))
    , _timeouts(timeouts)
    , _newestActiveMemo(std::make_shared<ListedOrdersMemo>()) {
    Q_ASSERT(_dbService && _queue && _routingService);
}

QCoro::Task<> OrderRepository::saveOrder(Order order, bool preserveExistingCreatedAt) {
    // Shared, not copied, by the queue entry and the worker call; nobody changes it.
    const auto stored = std::make_shared<const Order>(std::move(order));
    // Started now, not when the queue reaches the save: they read only the catalogue and the printers
    // list, so they run while the worker commits the saves ahead, and the save's own turn is a single
    // worker call instead of waiting for the look-ups' worker calls and main-thread turns first.
    const auto lookups = std::make_shared<QCoro::Task<QList<std::optional<QString>>>>(
        routingNamesOf(_routingService, stored->items));
    const auto operation = [dbService = _dbService, lookups, stored,
                            preserveExistingCreatedAt]() -> QCoro::Task<> {
        const DatabaseConnection connection = co_await dbService->database();
        // Awaited before the worker call, so the transaction never spans an await.
        const QList<std::optional<QString>> routingNames = co_await *lookups;
        const auto work = [stored, routingNames, preserveExistingCreatedAt](SqliteConnection &sqlite) {
            writeOrder(sqlite, *stored, routingNames, preserveExistingCreatedAt);
        };
        co_await connection.run(work);
    };
    co_await _queue->run(operation);
}

QCoro::Task<QList<Order>> OrderRepository::allOrders() {
    return readOrders(false, std::nullopt);
}

QCoro::Task<QList<Order>> OrderRepository::activeOrders(std::optional<int> newest) {
    return readOrders(true, newest);
}

QCoro::Task<QList<Order>> OrderRepository::readOrders(bool onlyActive, std::optional<int> limit) {
    const ListQuery list = listQuery(onlyActive, limit);
    // The display's newest active orders are read again at every reload, most of them unchanged.
    const std::shared_ptr<ListedOrdersMemo> memo = list.newestFirst ? _newestActiveMemo : nullptr;
    const auto work = [list, memo](SqliteConnection &sqlite) {
        return memo ? readRememberedOrderList(sqlite, list, *memo)
                    : readOrderList(sqlite, list.sql, list.values);
    };
    QList<Order> orders = co_await runQueued(_queue, _dbService, work);
    if (list.newestFirst)
        std::reverse(orders.begin(), orders.end());
    co_return orders;
}

QCoro::Task<QList<QByteArray>> OrderRepository::allOrdersJson() {
    return readOrdersJson(listQuery(false, std::nullopt).sql, {});
}

QCoro::Task<QList<QByteArray>> OrderRepository::activeOrdersJson() {
    const ListQuery list = listQuery(true, std::nullopt);
    return readOrdersJson(list.sql, list.values);
}

QCoro::Task<QList<QByteArray>> OrderRepository::ordersByStatusJson(QString status) {
    return readOrdersJson(byStatusSql, {status});
}

// On the reading thread beside the worker: a long list never holds up the saves queued after it.
QCoro::Task<QList<QByteArray>> OrderRepository::readOrdersJson(QString sql, QList<SqlValue> values) {
    const std::shared_ptr<DatabaseService> dbService = _dbService;
    const auto work = [sql, values](SqliteConnection &sqlite) {
        return readOrderListJson(sqlite, sql, values);
    };
    // Opens the file and brings it to the schema at its first use.
    const DatabaseConnection connection = co_await dbService->database();
    co_return co_await DatabaseToolsWorker::instance().read(connection.path(), work);
}

QCoro::Task<OrderCounts> OrderRepository::countOrders() {
    const auto work = [](SqliteConnection &sqlite) { return countsOf(sqlite.query(stateCountsSql)); };
    co_return co_await runQueued(_queue, _dbService, work);
}

// On the reading thread beside the worker, as the long lists: a snapshot never holds up intake.
QCoro::Task<QList<Order>> OrderRepository::statusScreenOrders(std::optional<DateTime> readySince,
                                                              qsizetype perList) {
    const QString earliest = earliestShownDay(readySince);
    const std::shared_ptr<DatabaseService> dbService = _dbService;
    const auto work = [earliest, perList](SqliteConnection &sqlite) {
        return readBoardOrders(sqlite, earliest, perList);
    };
    const DatabaseConnection connection = co_await dbService->database();
    co_return co_await DatabaseToolsWorker::instance().read(connection.path(), work);
}

QCoro::Task<std::optional<Order>> OrderRepository::getOrderById(QString id) {
    const auto work = [id](SqliteConnection &sqlite) { return readOrderById(sqlite, id); };
    co_return co_await runQueued(_queue, _dbService, work);
}

QCoro::Task<QList<Order>> OrderRepository::getOrdersByStatus(QString status) {
    const auto work = [status](SqliteConnection &sqlite) {
        return readOrderList(sqlite, byStatusSql, {status});
    };
    co_return co_await runQueued(_queue, _dbService, work);
}

QCoro::Task<> OrderRepository::updateNotificationState(QString id,
                                                       std::optional<DateTime> orderReadySmsSentAt,
                                                       std::optional<QString> progressReadyItemNumbers,
                                                       std::optional<DateTime> progressSmsSentAt) {
    QStringList assignments = {u"updated_at = ?"_s};
    QList<SqlValue> values = {DateTime::currentLocal().toIsoString()};
    const auto setIfGiven = [&](const QString &column, const std::optional<QString> &value) {
        if (value) {
            assignments.append(column + u" = ?"_s);
            values.append(*value);
        }
    };
    const auto isoText = [](const std::optional<DateTime> &time) {
        return time ? std::optional(time->toIsoString()) : std::nullopt;
    };
    setIfGiven(u"order_ready_sms_sent_at"_s, isoText(orderReadySmsSentAt));
    setIfGiven(u"progress_ready_item_numbers"_s, progressReadyItemNumbers);
    setIfGiven(u"progress_sms_sent_at"_s, isoText(progressSmsSentAt));
    values.append(id);
    const QString sql = u"UPDATE orders SET "_s + assignments.join(u", "_s) + u" WHERE id = ?"_s;
    const auto work = [sql, values](SqliteConnection &sqlite) { sqlite.execute(sql, values); };
    co_await runQueued(_queue, _dbService, work);
}

QCoro::Task<> OrderRepository::deleteOrder(QString id) {
    const auto work = [id](SqliteConnection &sqlite) {
        SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
        deleteOrders(sqlite, {id});
        transaction.commit();
    };
    co_await runQueued(_queue, _dbService, work);
}

QCoro::Task<QList<Order>> OrderRepository::getRecentOrders() {
    const auto operation = [dbService = _dbService, timeouts = _timeouts] {
        return loadRecentOrders(dbService, timeouts);
    };
    try {
        QCoro::Task<QList<Order>> queued = _queue->run(operation);
        std::optional<QList<Order>> orders = co_await withTimeout(std::move(queued), _timeouts.total);
        if (orders)
            co_return std::move(*orders);
        console(u"OrderRepository: Total timeout for getRecentOrders after 30 seconds"_s);
    } catch (const std::exception &error) {
        consoleFailure(u"OrderRepository"_s, u"getRecentOrders failed: "_s, error);
    }
    co_return QList<Order>();
}

QCoro::Task<QList<Order>> OrderRepository::searchOrders(OrderSearch search) {
    const ListQuery query = searchQuery(search, u"*"_s);
    const auto work = [query](SqliteConnection &sqlite) {
        return readOrderList(sqlite, query.sql, query.values);
    };
    co_return co_await runQueued(_queue, _dbService, work);
}

// On the reading thread beside the worker: listing the whole history never holds up a save.
QCoro::Task<QList<OrderHistoryRow>> OrderRepository::searchOrderHistory(OrderSearch search) {
    const ListQuery query = searchQuery(search, OrderRows::historyColumns());
    const std::shared_ptr<DatabaseService> dbService = _dbService;
    const auto work = [query](SqliteConnection &sqlite) { return readHistoryRows(sqlite, query); };
    const DatabaseConnection connection = co_await dbService->database();
    co_return co_await DatabaseToolsWorker::instance().read(connection.path(), work);
}

QCoro::Task<int> OrderRepository::deleteInvalidOrders() {
    const auto work = [](SqliteConnection &sqlite) {
        SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
        const int deleted = deleteOrders(sqlite, invalidOrderIds(sqlite));
        transaction.commit();
        return deleted;
    };
    co_return co_await runQueued(_queue, _dbService, work);
}
