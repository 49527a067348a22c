#pragma once

#include "database/database_connection.h"
#include "database/database_schema.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SqliteConnection;

// Owns the orders database "<Documents>/ruk_orders_central/orders.db": its schema (version 6), the
// upgrades of older files, the settings table check, the write-ahead journal ("orders.db-wal" and
// "orders.db-shm" beside the file while it is open), the health check, the reset and the close. The file
// is opened lazily, at the first request for the connection. Any number of services may exist; they all
// share the one connection that the SQLite worker keeps per path. Main thread only. A service may be
// destroyed while one of its operations runs; the operation still finishes.
class DatabaseService {
public:
    static constexpr int schemaVersion = 6;

    DatabaseService();

    // The process-wide SQLite set-up; opens nothing.
    QCoro::Task<> initialize();

    // The open connection; at the first use, and after any owner closed it, opens the file first. Fails
    // with the open's error (folder, file, create or upgrade step); a failed create or upgrade is rolled
    // back, so the file keeps its old version, and the next request tries again.
    QCoro::Task<DatabaseConnection> database();

    // False when no connection is open (it never opens one) or when "SELECT 1" fails. Never fails. The
    // answer counts for isStorageFailing() until the next check.
    QCoro::Task<bool> checkHealth();

    // True while the last write to the orders database or its last health check failed, or the file could
    // not be opened since (StorageHealth, which also reports a file that cannot be used).
    static bool isStorageFailing();

    // Closes the connection, for every owner of the file, when one is held; else does nothing.
    QCoro::Task<> close();

    // Deletes every row of orders, items and settings in one transaction (tables, indexes and version
    // stay), then runs the reset hook. On failure writes the console line and throws; rows stay.
    QCoro::Task<> resetDatabase();

    // Work that a reset brings with it elsewhere (the preference store's copies of the settings), run
    // after every successful reset; its failure fails the reset. Main thread; replaces any earlier hook.
    static void setResetHook(std::function<QCoro::Task<>()> hook);

private:
    using Held = std::shared_ptr<std::optional<DatabaseConnection>>;

    static QCoro::Task<DatabaseConnection> _initDatabase(Held held);
    static QCoro::Task<bool> _healthOf(std::optional<DatabaseConnection> connection);
    static QCoro::Task<> _deleteAllRows(DatabaseConnection connection);
    static QString _databasePath();
    static QString _getDatabasePath();
    static DatabaseSchema _schema();
    static void _onCreate(SqliteConnection &connection);
    static void _onUpgrade(SqliteConnection &connection, int oldVersion);
    static void _ensureSettingsTable(SqliteConnection &connection);
    static void _ensureOpenedIndexes(SqliteConnection &connection);
    static void _useWriteAheadJournal(SqliteConnection &connection);
    static bool _columnExists(SqliteConnection &connection, const QString &table, const QString &column);

    // Shared with running operations, which may outlive the service object.
    Held _held;
};
