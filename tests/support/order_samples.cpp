/*
 * Builds order values in memory and runs raw SQL on the database a service opens. Nothing here
 * stores an order: a test hands the built value to the code under test and can then read the rows
 * back with the query.
 */
#include "order_samples.h"

#include "database/database_service.h"
#include "database/sqlite_connection.h"

using namespace Qt::Literals::StringLiterals;

DateTime sampleTime(int minutes) {
    // The time is counted in microseconds from midnight: 30 minutes gives 630 minutes, times
    // 60'000'000 is 37'800'000'000. That is beyond 32 bits, hence the qint64.
    return *DateTime::fromParts(QDate(2025, 3, 1), (10 * 60 + qint64(minutes)) * 60'000'000, false);
}

Order sampleOrder(const QString &id, const DateTime &createdAt, int itemCount) {
    Order order;
    order.id = id;
    order.orderId = id;
    order.invoiceId = u"inv-"_s + id;
    order.amount = 42.5;
    order.method = u"takeaway"_s;
    order.createdAt = createdAt;
    order.updatedAt = createdAt;
    for (int number = 1; number <= itemCount; ++number) {
        OrderItem item;
        item.id = OrderItem::generateId(id, number);
        item.orderId = id;
        item.itemNumber = number;
        item.itemCode = u"C"_s + QString::number(number);
        item.name = u"שקשוקה "_s + QString::number(number);
        item.price = 10.5;
        item.createdAt = createdAt;
        order.items.append(item);
    }
    return order;
}

QCoro::Task<QList<SqlRow>> queryOrdersDatabase(std::shared_ptr<DatabaseService> dbService, QString sql,
                                               QList<SqlValue> values) {
    const DatabaseConnection connection = co_await dbService->database();
    // The work holds its own copies of the statement and the values, so it refers to nothing in
    // this coroutine.
    const auto work = [sql, values](SqliteConnection &sqlite) { return sqlite.query(sql, values); };
    co_return co_await connection.run(work);
}
