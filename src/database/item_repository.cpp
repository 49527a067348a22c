/*
 * Sets the ready state of order items and reads one item back, with SQL on the items table. Each
 * method packs its statements into a lambda holding its own copies of the arguments, then awaits
 * runQueued, which gets the queue, the database service and that lambda.
 */
#include "item_repository.h"

#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_rows.h"
#include "database/queued_work.h"
#include "database/sqlite_connection.h"
#include "database/sqlite_transaction.h"

using namespace Qt::Literals::StringLiterals;

ItemRepository::ItemRepository(std::shared_ptr<DatabaseService> dbService,
                               std::shared_ptr<DatabaseQueue> queue)
    : _dbService(std::move(dbService))
    , _queue(std::move(queue)) {
    Q_ASSERT(_dbService && _queue);
}

QCoro::Task<> ItemRepository::updateItemReadyStatus(QString orderId, qint64 itemNumber, bool isReady) {
    const auto work = [orderId, itemNumber, isReady](SqliteConnection &sqlite) {
        const QString now = DateTime::currentLocal().toIsoString();
        // A default SqlValue is stored as NULL, so an item set back to not ready loses its earlier
        // ready time.
        const SqlValue readyAt = isReady ? SqlValue(now) : SqlValue();
        // Immediate mode takes SQLite's write lock before the first update, so no other writer can
        // come between the two statements.
        SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
        sqlite.execute(
            u"UPDATE items SET is_ready = ?, ready_at = ? WHERE order_id = ? AND item_number = ?"_s,
            {isReady, readyAt, orderId, itemNumber});
        sqlite.execute(u"UPDATE orders SET updated_at = ? WHERE id = ?"_s, {now, orderId});
        transaction.commit();
    };
    co_await runQueued(_queue, _dbService, work);
}

QCoro::Task<std::optional<OrderItem>> ItemRepository::getItemByOrderAndNumber(QString orderId,
                                                                              qint64 itemNumber) {
    // The return type is spelled out because one branch gives nullopt and the other an item, which
    // a lambda cannot deduce.
    const auto work = [orderId, itemNumber](SqliteConnection &sqlite) -> std::optional<OrderItem> {
        const QList<SqlRow> rows = sqlite.query(
            u"SELECT * FROM items WHERE order_id = ? AND item_number = ? LIMIT 1"_s, {orderId, itemNumber});
        if (rows.isEmpty())
            return std::nullopt;
        return OrderRows::toPlainItem(rows.first());
    };
    co_return co_await runQueued(_queue, _dbService, work);
}
