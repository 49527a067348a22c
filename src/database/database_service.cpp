#include "database_service.h"

#include "database/sqlite_connection.h"
#include "database/sqlite_setup.h"
#include "database/sqlite_transaction.h"
#include "database/sqlite_worker.h"
#include "database/storage_error.h"
#include "database/storage_health.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"
#include "utils/thread_checks.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

const auto ordersTable = uR"(CREATE TABLE orders (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL,
    invoice_id TEXT NOT NULL,
    malvo_id TEXT,
    customer_name TEXT,
    customer_phone TEXT,
    phone_indexed TEXT,
    branch_name TEXT,
    pos_name TEXT,
    amount REAL NOT NULL,
    currency TEXT NOT NULL DEFAULT 'ILS',
    method TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'preparing',
    is_completed INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    completed_at TEXT,
    order_ready_sms_sent_at TEXT,
    customer_notification_mode TEXT NOT NULL DEFAULT 'final_only',
    progress_ready_item_numbers TEXT,
    progress_sms_sent_at TEXT,
    is_restored INTEGER NOT NULL DEFAULT 0,
    raw_json TEXT
))"_s;

// The connection never switches foreign-key enforcement on, so the clause neither refuses nor deletes
// anything; the writers remove item rows themselves.
const auto itemsTable = uR"(CREATE TABLE items (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL,
    item_number INTEGER NOT NULL,
    item_code TEXT NOT NULL,
    name TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    price REAL NOT NULL,
    is_ready INTEGER NOT NULL DEFAULT 0,
    ready_at TEXT,
    created_at TEXT NOT NULL,
    metadata TEXT,
    routing_name TEXT,
    FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE CASCADE
))"_s;

const auto settingsColumns = uR"((
    key TEXT PRIMARY KEY,
    value TEXT,
    value_type TEXT NOT NULL DEFAULT 'string',
    updated_at TEXT NOT NULL
))"_s;

const QString plainIndexes[] = {
    u"CREATE INDEX idx_orders_status ON orders(status)"_s,
    u"CREATE INDEX idx_orders_created ON orders(created_at)"_s,
    u"CREATE INDEX idx_orders_order_id ON orders(order_id)"_s,
    u"CREATE INDEX idx_orders_invoice_id ON orders(invoice_id)"_s,
    u"CREATE INDEX idx_items_order ON items(order_id)"_s,
    u"CREATE INDEX idx_items_unique ON items(order_id, item_number)"_s,
};

// Indexes that files of every version get when they are opened (an existing file at its next open,
// once). The active-orders read filters on the terms of idx_orders_active; SQLite takes a partial index
// only when its condition repeats the query's filter term for term, so both must change together, as
// must the status screen's time expression and idx_orders_shown. idx_orders_state covers the
// dashboard's counts, and idx_orders_history the order history's lines (OrderRows::historyColumns, newest
// first, and the search's phone), which then never read the long rows themselves.
struct OpenedIndex {
    QStringView name;
    QStringView definition;
};
constexpr OpenedIndex openedIndexes[] = {
    {u"idx_orders_active", u"orders(created_at) WHERE (is_completed = 0 OR is_completed IS NULL) AND "
                           u"(status IS NULL OR status != 'delivered')"},
    {u"idx_orders_shown", u"orders(status, COALESCE(completed_at, updated_at))"},
    {u"idx_orders_state", u"orders(status, is_completed)"},
    {u"idx_orders_history", u"orders(created_at, id, order_id, invoice_id, customer_name, customer_phone, "
                            u"phone_indexed, branch_name, amount, currency, is_completed)"},
};

// Columns later versions added, each with the version that first had it.
struct AddedColumn {
    int version;
    QStringView table;
    QStringView column;
    QStringView definition;
};
constexpr AddedColumn addedColumns[] = {
    {3, u"orders", u"order_ready_sms_sent_at", u"TEXT"},
    {4, u"orders", u"is_restored", u"INTEGER NOT NULL DEFAULT 0"},
    {5, u"items", u"routing_name", u"TEXT"},
    {6, u"orders", u"customer_notification_mode", u"TEXT NOT NULL DEFAULT 'final_only'"},
    {6, u"orders", u"progress_ready_item_numbers", u"TEXT"},
    {6, u"orders", u"progress_sms_sent_at", u"TEXT"},
};

std::function<QCoro::Task<>()> &resetHook() {
    static std::function<QCoro::Task<>()> hook;
    return hook;
}

} // namespace

DatabaseService::DatabaseService()
    : _held(std::make_shared<std::optional<DatabaseConnection>>()) {}

QCoro::Task<> DatabaseService::initialize() {
    ensureSqliteFactoryInitialized();
    co_return;
}

QCoro::Task<DatabaseConnection> DatabaseService::database() {
    Q_ASSERT(onMainThread());
    // A copy: QCoro 0.8 moves from a non-const lvalue handed to co_return.
    if (*_held && (*_held)->isOpen())
        co_return DatabaseConnection(**_held);
    co_return co_await _initDatabase(_held);
}

QCoro::Task<DatabaseConnection> DatabaseService::_initDatabase(Held held) {
    ensureSqliteFactoryInitialized();
    const DatabaseConnection connection =
        co_await SqliteWorker::instance().open(_getDatabasePath(), _schema());
    *held = connection;
    co_await _healthOf(connection);
    co_return connection;
}

QString DatabaseService::_databasePath() {
    return Paths::join(Paths::documents(), {u"ruk_orders_central"_s, u"orders.db"_s});
}

QString DatabaseService::_getDatabasePath() {
    if (Paths::documents().isEmpty())
        throw KordalError(u"The Documents folder is unknown"_s);
    const QString path = _databasePath();
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        const StorageError error(u"Could not create the folder "_s + folder,
                                 StorageError::Cause::UnusableFile);
        StorageHealth::recordFailure(path, error);
        throw error;
    }
    return path;
}

DatabaseSchema DatabaseService::_schema() {
    return {schemaVersion, &_onCreate, &_onUpgrade, [](SqliteConnection &connection, int) {
                _ensureSettingsTable(connection);
                _ensureOpenedIndexes(connection);
                _useWriteAheadJournal(connection);
            }};
}

void DatabaseService::_onCreate(SqliteConnection &connection) {
    connection.execute(ordersTable);
    connection.execute(itemsTable);
    for (const QString &index : plainIndexes)
        connection.execute(index);
    connection.execute(u"CREATE TABLE settings "_s + settingsColumns);
    connection.execute(u"CREATE INDEX idx_settings_key ON settings(key)"_s);
}

void DatabaseService::_onUpgrade(SqliteConnection &connection, int oldVersion) {
    _ensureSettingsTable(connection);
    for (const AddedColumn &added : addedColumns) {
        if (oldVersion < added.version &&
            !_columnExists(connection, added.table.toString(), added.column.toString()))
            connection.execute(
                u"ALTER TABLE %1 ADD COLUMN %2 %3"_s.arg(added.table, added.column, added.definition));
    }
}

void DatabaseService::_ensureSettingsTable(SqliteConnection &connection) {
    try {
        connection.query(u"SELECT 1 FROM settings LIMIT 1"_s);
        return;
    } catch (const StorageError &) {
        throw;
    } catch (const KordalError &) {
        console(u"DatabaseService: Settings table not found, creating it..."_s);
    }
    connection.execute(u"CREATE TABLE IF NOT EXISTS settings "_s + settingsColumns);
    connection.execute(u"CREATE INDEX IF NOT EXISTS idx_settings_key ON settings(key)"_s);
    console(u"DatabaseService: Settings table created successfully"_s);
}

void DatabaseService::_ensureOpenedIndexes(SqliteConnection &connection) {
    // Only speed-ups: the database works without them.
    for (const OpenedIndex &index : openedIndexes) {
        try {
            connection.execute(u"CREATE INDEX IF NOT EXISTS %1 ON %2"_s.arg(index.name, index.definition));
        } catch (const StorageError &) {
            throw;
        } catch (const KordalError &error) {
            console(u"DatabaseService: Error creating index %1: "_s.arg(index.name) + error.text());
        }
    }
}

void DatabaseService::_useWriteAheadJournal(SqliteConnection &connection) {
    // A commit then appends to the journal and syncs it once, instead of syncing a rollback journal and
    // the database file several times; with synchronous FULL it is still on the disk when the commit
    // returns. The mode stays with the file, so files of earlier installations switch at their next
    // open. The last connection to close checkpoints the journal into the file and deletes it and its
    // shared-memory file. Refused inside a transaction, so made after the create or upgrade step. Only a
    // speed-up: a file that cannot switch keeps its rollback journal, which is durable too.
    try {
        connection.query(u"PRAGMA journal_mode=WAL"_s);
    } catch (const KordalError &error) {
        console(u"DatabaseService: Error switching to the write-ahead journal: "_s + error.text());
    }
}

bool DatabaseService::_columnExists(SqliteConnection &connection, const QString &table,
                                    const QString &column) {
    try {
        const QList<SqlRow> rows = connection.query(u"PRAGMA table_info("_s + table + u')');
        for (const SqlRow &row : rows) {
            if (row.value(u"name"_s).text() == column)
                return true;
        }
    } catch (const StorageError &) {
        throw;
    } catch (const KordalError &) {
    }
    return false;
}

QCoro::Task<bool> DatabaseService::checkHealth() {
    const bool healthy = co_await _healthOf(*_held);
    StorageHealth::recordCheck(_databasePath(), healthy);
    co_return healthy;
}

bool DatabaseService::isStorageFailing() {
    return StorageHealth::isFailing(_databasePath());
}

QCoro::Task<bool> DatabaseService::_healthOf(std::optional<DatabaseConnection> connection) {
    if (!connection || !connection->isOpen())
        co_return false;
    try {
        co_await connection->run([](SqliteConnection &sqlite) { sqlite.query(u"SELECT 1"_s); });
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<> DatabaseService::close() {
    Q_ASSERT(onMainThread());
    if (const std::optional<DatabaseConnection> held = std::exchange(*_held, std::nullopt))
        co_await held->close();
}

QCoro::Task<> DatabaseService::resetDatabase() {
    Q_ASSERT(onMainThread());
    try {
        DatabaseConnection connection = co_await database();
        co_await _deleteAllRows(connection);
        if (const std::function<QCoro::Task<>()> hook = resetHook())
            co_await hook();
        console(u"DatabaseService: Database reset completed - all data deleted"_s);
    } catch (const std::exception &error) {
        console(u"DatabaseService: Error resetting database: "_s + errorText(error));
        throw;
    }
}

QCoro::Task<> DatabaseService::_deleteAllRows(DatabaseConnection connection) {
    co_await connection.run([](SqliteConnection &sqlite) {
        SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
        sqlite.execute(u"DELETE FROM orders"_s);
        sqlite.execute(u"DELETE FROM items"_s);
        sqlite.execute(u"DELETE FROM settings"_s);
        transaction.commit();
    });
}

void DatabaseService::setResetHook(std::function<QCoro::Task<>()> hook) {
    Q_ASSERT(onMainThread());
    resetHook() = std::move(hook);
}
