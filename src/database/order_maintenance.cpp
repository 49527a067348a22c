/*
 * Marks unfinished orders delivered with a single UPDATE in one worker call; rows already
 * delivered and completed keep their updated_at, so an immediate second run gives 0.
 */
#include "order_maintenance.h"

#include "database/sqlite_connection.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The time is the one bound value, used for both columns.
const QString markAllDeliveredSql =
    u"UPDATE orders SET status = 'delivered', is_completed = 1, completed_at = COALESCE(completed_at, ?1), "
    u"updated_at = ?1 "
    u"WHERE status IS NULL OR status <> 'delivered' OR is_completed IS NULL OR is_completed = 0"_s;

} // namespace

QCoro::Task<int> OrderMaintenance::markAllDelivered(DatabaseConnection connection, DateTime now) {
    const auto work = [time = now.toIsoString()](SqliteConnection &sqlite) {
        sqlite.execute(markAllDeliveredSql, {time});
        // Read in the same worker call, before another statement on this connection can replace
        // the count.
        return int(sqlite.changes());
    };
    co_return co_await connection.run(work);
}
