#pragma once

// How the history benchmarks fill the orders database: N stored orders of the intake template's ten
// lines, delivered, written straight into the database, and 20 active ones saved through the
// repository.
#include "intake_order_body.h"

#include "database/database_connection.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "database/order_rows.h"
#include "database/sqlite_connection.h"
#include "database/sqlite_statement.h"
#include "database/sqlite_transaction.h"
#include "models/order_adapter.h"
#include "models/ruk_order.h"
#include "utils/json_helpers.h"

#include <QCoroTask>

#include <algorithm>
#include <memory>

inline constexpr int activeOrders = 20;

// An order of the history: the intake template under its own key, created `index` ten-second steps
// after the start of 2024 and, unless active, delivered.
inline Order historyOrder(const Order &pattern, int index, bool active) {
    Order order = pattern;
    order.id = order.orderId = (active ? QStringLiteral("B") : QStringLiteral("H")) + QString::number(index);
    order.invoiceId = QStringLiteral("inv-") + order.id;
    const qint64 step = qint64(index) * 10'000'000;
    const QDate date = QDate(2024, 1, 1).addDays(step / DateTime::microsecondsPerDay);
    order.createdAt = *DateTime::fromParts(date, step % DateTime::microsecondsPerDay, false);
    order.updatedAt = order.createdAt;
    if (active) {
        order.createdAt = order.updatedAt = DateTime::currentLocal();
    } else {
        order.status = QStringLiteral("delivered");
        order.isCompleted = true;
        order.completedAt = order.createdAt;
    }
    for (OrderItem &item : order.items) {
        item.orderId = order.id;
        item.id = OrderItem::generateId(order.id, item.itemNumber);
        item.createdAt = order.createdAt;
    }
    return order;
}

// Writes the orders of the history with indexes from..to-1 straight into the database, a thousand to a
// transaction: the row values of the template with only the keys and times changed, so that filling a
// large history takes no longer than it must.
inline QCoro::Task<> fillHistory(std::shared_ptr<DatabaseService> dbService, int from, int to) {
    const Order pattern =
        historyOrder(OrderAdapter::fromRukOrder(RukOrder::fromJson(parseJson(intakeOrderBody(0)))), 0, false);
    const QList<SqlValue> orderRow = OrderRows::orderValues(pattern);
    const QList<SqlValue> itemRow = OrderRows::itemValues(pattern.items.first(), std::nullopt);
    const DatabaseConnection connection = co_await dbService->database();
    for (int start = from; start < to; start += 1000) {
        const int end = std::min(to, start + 1000);
        const auto work = [orderRow, itemRow, start, end,
                           items = pattern.items.size()](SqliteConnection &sqlite) {
            SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
            SqliteStatement insertOrder = sqlite.prepare(OrderRows::insertOrderSql());
            SqliteStatement insertItem = sqlite.prepare(OrderRows::insertItemSql());
            for (int index = start; index < end; ++index) {
                const QString id = QStringLiteral("H") + QString::number(index);
                const qint64 step = qint64(index) * 10'000'000;
                const QDate date = QDate(2024, 1, 1).addDays(step / DateTime::microsecondsPerDay);
                const QString time =
                    DateTime::fromParts(date, step % DateTime::microsecondsPerDay, false)->toIsoString();
                QList<SqlValue> values = orderRow;
                values[0] = values[1] = id;
                values[2] = QStringLiteral("inv-") + id;
                values[14] = values[15] = values[16] = time;
                insertOrder.bindAll(values);
                insertOrder.run();
                insertOrder.reset();
                for (qsizetype number = 1; number <= items; ++number) {
                    QList<SqlValue> item = itemRow;
                    item[0] = OrderItem::generateId(id, number);
                    item[1] = id;
                    item[2] = number;
                    item[9] = time;
                    insertItem.bindAll(item);
                    insertItem.run();
                    insertItem.reset();
                }
            }
            transaction.commit();
        };
        co_await connection.run(work);
    }
}

inline QCoro::Task<> saveActiveOrders(std::shared_ptr<OrderRepository> repository) {
    const Order pattern = OrderAdapter::fromRukOrder(RukOrder::fromJson(parseJson(intakeOrderBody(0))));
    for (int index = 1; index <= activeOrders; ++index)
        co_await repository->saveOrder(historyOrder(pattern, index, true));
}
