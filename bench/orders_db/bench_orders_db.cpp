// The orders database under the order repository, in a temporary Documents folder on the disk of the
// temporary folder:
// (a) saving a 5-item order through the queue against the same statements issued directly on a second,
//     raw sqlite3 connection to the same file, the two taking turns order by order in the same run;
// (b) the display's read, activeOrders(newest: 20), with 1 000 and 200 000 stored
//     orders, nearly all delivered.
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/item_routing_lookup.h"
#include "database/order_repository.h"
#include "database/order_rows.h"
#include "support/temporary_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Times the repository against direct SQLite calls by having both work on one database file. The
// repository's service opens the database first, because the raw connection takes its path and
// only opens an existing file. Saves are timed first; the tables are then emptied and refilled
// through the raw connection for each size of the read test, and the repository reads back what
// the raw side wrote. Asynchronous calls are driven to completion one block at a time, and a
// failed statement, an exception or an unexpected row count ends the process with exit code 1.
constexpr int savedOrders = 500;
constexpr int readsPerScenario = 300;

QTextStream out(stdout);

// Never returns, so callers need no error path of their own, even inside a coroutine. Qt::endl
// flushes the message before the process ends.
[[noreturn]] void fail(const QString &what) {
    out << "bench_orders_db: " << what << Qt::endl;
    std::exit(1);
}

// Runs one coroutine to its end on the event loop.
template<typename Body> void runToEnd(Body body) {
    QEventLoop loop;
    bool finished = false;
    // The lambda captures nothing because its closure is gone after this statement, while the
    // coroutine may still be suspended. The work is moved into the coroutine's own frame, and the
    // two references stay valid because the function does not return before the work is done.
    [](Body work, QEventLoop &waiting, bool &done) -> QCoro::Task<> {
        try {
            co_await work();
        } catch (const std::exception &error) {
            fail(QString::fromUtf8(error.what()));
        }
        done = true;
        waiting.quit();
    }(std::move(body), loop, finished);
    // Work that never suspended has already called quit(), which has no effect on a loop that is
    // not running yet; calling exec() then would wait forever.
    if (!finished)
        loop.exec();
}

// Answers at once, as the real look-up does once its catalogue is cached.
class CachedRouting : public ItemRoutingLookup {
public:
    QCoro::Task<QStringList> getItemRoutingNames(const QString &) override {
        co_return QStringList{u"Grill"_s, u"Bar"_s};
    }
};

Order fiveItemOrder(const QString &id, int minute) {
    // The time of day is counted in microseconds, so minute 499, the last one the save test uses,
    // gives 08:19.
    const DateTime created = *DateTime::fromParts(QDate(2025, 3, 1), qint64(minute) * 60'000'000, false);
    Order order{.id = id,
                .orderId = id,
                .invoiceId = u"inv-"_s + id,
                .customerName = u"דנה כהן"_s,
                .customerPhone = u"0501234567"_s,
                .branchName = u"תל אביב"_s,
                .amount = 212.5,
                .method = u"takeaway"_s,
                .createdAt = created,
                .updatedAt = created,
                .rawJson = Json{{"order_id", id.toStdString()}, {"amount", "212.50"}, {"source", "WEB"}}};
    // Numbers start at 1, giving item codes 101 to 105. Five items at 42.5 add up to the order's
    // amount of 212.5.
    for (int number = 1; number <= 5; ++number) {
        order.items.append(
            {.id = OrderItem::generateId(id, number),
             .orderId = id,
             .itemNumber = number,
             .itemCode = u"10"_s + QString::number(number),
             .name = u"שקשוקה ביתית"_s,
             .price = 42.5,
             .createdAt = created,
             .metadata = Json{{"comment", "חריף"}, {"ingredients", Json::array({"בצל", "פטרוזיליה"})}}});
    }
    return order;
}

// The raw side: the C API only, with its statements prepared once.
class RawConnection {
public:
    explicit RawConnection(const QString &path) {
        // Without the create flag a missing file is an error rather than a new, empty database.
        if (sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail(u"cannot open "_s + path);
        // This setting belongs to the connection, not to the file, so it has to be made here for
        // the raw side's commits to wait for the disk.
        exec("PRAGMA synchronous = FULL");
    }
    ~RawConnection() {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (sqlite3_stmt *statement : _prepared)
            sqlite3_finalize(statement);
        sqlite3_close(_db);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    void exec(const char *sql) {
        if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(_db)));
    }

    // The connection keeps ownership and finalizes the statement in its destructor, so callers
    // hold a plain pointer that must not outlive it.
    sqlite3_stmt *prepare(const QString &sql) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(_db)));
        _prepared.push_back(statement);
        return statement;
    }

    // For statements that return no rows: a row would give SQLITE_ROW and count as a failure.
    // Parameters are numbered from 1 and the list from 0, hence the shift by one.
    void run(sqlite3_stmt *statement, const QList<SqlValue> &values) {
        for (int index = 1; index <= values.size(); ++index)
            bind(statement, index, values.at(index - 1));
        if (sqlite3_step(statement) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(_db)));
        // Makes the statement ready to run again. Bindings survive a reset, so each call must pass
        // a value for every parameter.
        sqlite3_reset(statement);
    }

private:
    static void bind(sqlite3_stmt *statement, int index, const SqlValue &value) {
        if (const auto integer = value.integer()) {
            sqlite3_bind_int64(statement, index, *integer);
        } else if (const auto real = value.real()) {
            sqlite3_bind_double(statement, index, *real);
        } else if (const auto text = value.text()) {
            const QByteArray utf8 = text->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, since the UTF-8 buffer is gone at
            // the end of this block, before the statement is stepped.
            sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, index);
        }
    }

    sqlite3 *_db = nullptr;
    std::vector<sqlite3_stmt *> _prepared;
};

// One order as the raw side writes it, its values worked out before the clock runs.
struct RawOrder {
    QList<SqlValue> order;
    // Held apart from the row's values for the delete, which needs the id alone.
    SqlValue id;
    QList<QList<SqlValue>> items;
};

// Its statements belong to the connection it is given, which must therefore outlive it.
class RawSaver {
public:
    explicit RawSaver(RawConnection &raw)
        : _raw(raw)
        , _begin(raw.prepare(u"BEGIN IMMEDIATE"_s))
        , _commit(raw.prepare(u"COMMIT"_s))
        , _insertOrder(raw.prepare(OrderRows::insertOrderSql()))
        , _deleteItems(raw.prepare(u"DELETE FROM items WHERE order_id = ?"_s))
        , _insertItem(raw.prepare(OrderRows::insertItemSql())) {}

    static RawOrder prepared(const Order &order) {
        RawOrder raw{OrderRows::orderValues(order), order.id, {}};
        for (const OrderItem &item : order.items)
            raw.items.append(OrderRows::itemValues(item, u"Grill, Bar"_s));
        return raw;
    }

    // One transaction for the whole order: with five items, nine statements run but only one
    // commit is paid for. BEGIN IMMEDIATE takes the write lock at the start rather than at the
    // first insert.
    void save(const RawOrder &order) {
        _raw.run(_begin, {});
        _raw.run(_insertOrder, order.order);
        _raw.run(_deleteItems, {order.id});
        for (const QList<SqlValue> &item : order.items)
            _raw.run(_insertItem, item);
        _raw.run(_commit, {});
    }

private:
    RawConnection &_raw;
    sqlite3_stmt *_begin;
    sqlite3_stmt *_commit;
    sqlite3_stmt *_insertOrder;
    sqlite3_stmt *_deleteItems;
    sqlite3_stmt *_insertItem;
};

double perSecond(int count, qint64 nanoseconds) {
    // 500 orders in 2 000 000 000 ns give 250 per second.
    return count * 1e9 / double(nanoseconds);
}

// The two sides take turns order by order, so that both meet the disk in the same state.
void benchmarkSaves(OrderRepository &repository, RawConnection &raw) {
    RawSaver saver(raw);
    QList<Order> orders;
    std::vector<RawOrder> rawOrders;
    // Both sides get orders of the same content, but the id prefixes keep them from replacing each
    // other's rows.
    for (int index = 0; index < savedOrders; ++index) {
        orders.append(fiveItemOrder(u"repo-"_s + QString::number(index), index));
        rawOrders.push_back(RawSaver::prepared(fiveItemOrder(u"raw-"_s + QString::number(index), index)));
    }
    qint64 repositoryTime = 0;
    qint64 rawTime = 0;
    runToEnd([&]() -> QCoro::Task<> {
        QElapsedTimer clock;
        for (int index = 0; index < savedOrders; ++index) {
            // Even rounds start with the repository and odd ones with the raw side, so each goes
            // first in 250 of the 500 rounds.
            const bool rawFirst = index % 2 == 1;
            if (rawFirst) {
                clock.start();
                saver.save(rawOrders.at(size_t(index)));
                rawTime += clock.nsecsElapsed();
            }
            clock.start();
            // The measured time runs until this coroutine is resumed, so it includes any waiting
            // in between.
            co_await repository.saveOrder(orders.at(index));
            repositoryTime += clock.nsecsElapsed();
            if (!rawFirst) {
                clock.start();
                saver.save(rawOrders.at(size_t(index)));
                rawTime += clock.nsecsElapsed();
            }
        }
    });
    const double repositoryRate = perSecond(savedOrders, repositoryTime);
    const double rawRate = perSecond(savedOrders, rawTime);
    out << "(a) saveOrder, 5 items, through the queue: " << qRound(repositoryRate) << " orders/s\n";
    out << "    same statements on a raw sqlite3 connection: " << qRound(rawRate) << " orders/s\n";
    out << "    ratio: " << QString::number(100 * repositoryRate / rawRate, 'f', 1)
        << " % (target: at least 80 %)" << Qt::endl;
}

QString storedId(int index) {
    // Pads to six digits, so 970 becomes o000970. Filling and activating both use this function,
    // which is how their ids match.
    return u"o%1"_s.arg(index, 6, 10, QChar(u'0'));
}

// Replaces every stored order by `count` delivered ones, a minute apart, with three items each.
void fillOrders(RawConnection &raw, int count) {
    // A single transaction covers the deletes and all inserts, which avoids a commit for each row.
    raw.exec("BEGIN IMMEDIATE");
    raw.exec("DELETE FROM items");
    raw.exec("DELETE FROM orders");
    sqlite3_stmt *insertOrder = raw.prepare(OrderRows::insertOrderSql());
    sqlite3_stmt *insertItem = raw.prepare(OrderRows::insertItemSql());
    for (int index = 0; index < count; ++index) {
        Order order = fiveItemOrder(storedId(index), 0);
        // A higher index means a newer order; index 199 999 lies 11 999 940 seconds, just under
        // 139 days, after the first.
        order.createdAt =
            DateTime::fromQDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(60LL * index));
        order.updatedAt = order.createdAt;
        order.items.resize(3);
        order.status = u"delivered"_s;
        order.isCompleted = true;
        raw.run(insertOrder, OrderRows::orderValues(order));
        for (const OrderItem &item : order.items)
            raw.run(insertItem, OrderRows::itemValues(item, u"Grill"_s));
    }
    raw.exec("COMMIT");
}

// Makes these orders active again: preparing and not completed.
void activate(RawConnection &raw, const QList<int> &indexes) {
    // Clears the previous selection first. Without this, the last scenario would find 34 active
    // orders instead of 5, as 199 999 is already among the 30 before it.
    raw.exec("UPDATE orders SET status = 'delivered', is_completed = 1");
    sqlite3_stmt *update =
        raw.prepare(u"UPDATE orders SET status = 'preparing', is_completed = 0 WHERE id = ?"_s);
    for (int index : indexes)
        raw.run(update, {storedId(index)});
}

void benchmarkActiveRead(OrderRepository &repository, const QString &scenario, int expectedCount) {
    std::vector<double> milliseconds;
    runToEnd([&]() -> QCoro::Task<> {
        // The first ten reads are checked but not recorded, so that warming up does not count in
        // the 300 that are.
        for (int read = 0; read < readsPerScenario + 10; ++read) {
            QElapsedTimer clock;
            clock.start();
            const QList<Order> active = co_await repository.activeOrders(20);
            if (read >= 10)
                milliseconds.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (active.size() != expectedCount)
                fail(u"expected %1 active orders, read %2"_s.arg(expectedCount).arg(active.size()));
        }
    });
    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds.at(milliseconds.size() / 2);
    // With 300 sorted samples the median is at index 150 and p99 at index 297, leaving two slower
    // reads above it.
    const double p99 = milliseconds.at(milliseconds.size() * 99 / 100);
    out << "(b) activeOrders(newest: 20), " << scenario << ": median " << QString::number(median, 'f', 3)
        << " ms, p99 " << QString::number(p99, 'f', 3) << " ms (target: median below 5 ms)" << Qt::endl;
}

// The end is excluded: 970 to 1 000 gives 30 indexes.
QList<int> range(int from, int to) {
    QList<int> indexes;
    for (int index = from; index < to; ++index)
        indexes.append(index);
    return indexes;
}

} // namespace

int main(int argc, char *argv[]) {
    // A home of its own, so that the Documents folder and its orders database are the benchmark's.
    const TemporaryHome home;
    QCoreApplication app(argc, argv);

    auto db = std::make_shared<DatabaseService>();
    OrderRepository repository(db, std::make_shared<DatabaseQueue>(), std::make_shared<CachedRouting>());
    QString path;
    // Awaited before the raw connection is made, which needs both the path and the existing file.
    runToEnd([&]() -> QCoro::Task<> { path = (co_await db->database()).path(); });
    out << "orders database: " << path << Qt::endl;
    {
        RawConnection raw(path);
        // Has to come before the fills, which delete the orders saved here.
        benchmarkSaves(repository, raw);

        fillOrders(raw, 1'000);
        // The 30 newest orders are active, but the read is limited to 20, hence the expected
        // count.
        activate(raw, range(970, 1'000));
        benchmarkActiveRead(repository, u"1 000 orders, 30 active"_s, 20);
        fillOrders(raw, 200'000);
        activate(raw, range(199'970, 200'000));
        benchmarkActiveRead(repository, u"200 000 orders, 30 active"_s, 20);
        // Fewer active orders than the limit, scattered from old to new, so the read cannot stop
        // at 20 matches near the newest end.
        activate(raw, {12'000, 80'000, 150'000, 199'000, 199'999});
        benchmarkActiveRead(repository, u"200 000 orders, 5 active"_s, 5);
    }
    // Runs after the block above has closed the raw connection, and while the application object
    // still exists for the event loop.
    runToEnd([&]() -> QCoro::Task<> { co_await db->close(); });
    return 0;
}
