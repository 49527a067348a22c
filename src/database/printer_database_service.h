#pragma once

#include "database/database_connection.h"
#include "database/database_schema.h"
#include "database/lazy_connection.h"
#include "database/sql_value.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class SqliteConnection;

// The point-of-sale system's list of its own printers, "<Documents>/pos_import/routing/printers.db"
// (table printers, schema version 1, write-ahead journal mode), opened at the first use and shared by
// every service of the path. Main thread only. A service may be destroyed while one of its operations
// runs; the operation still finishes.
//
// A printer is handed in and given out as a JSON object with the keys "_id", "customer_id",
// "branch_id", "name", "isKitchen" (bool), "url", "drawer" (text or null), "routingList" (array),
// "connector_id" (text or null) and "valid" (bool), given out in this order.
class PrinterDatabaseService {
public:
    static constexpr int schemaVersion = 1;

    PrinterDatabaseService();

    // The open connection; at the first use, and after any owner closed it, opens the file first. Fails
    // with the open's error, and the next use tries again.
    QCoro::Task<DatabaseConnection> database();

    // The reads never fail: a failure writes its console line and gives an empty list (or 0). Lists are
    // ordered by name, ascending.
    QCoro::Task<QList<Json>> getAllPrinters();
    QCoro::Task<qint64> getPrinterCount();
    QCoro::Task<QList<Json>> getValidPrinters();
    // An empty argument gives an empty list; otherwise the argument is trimmed and compared exactly.
    QCoro::Task<QList<Json>> getPrintersByCustomer(QString customerId);
    QCoro::Task<QList<Json>> getPrintersByBranch(QString branchId);

    // Inserts or replaces one row per printer whose "_id" is given and not empty (others are passed over)
    // in one transaction; printers not in the list stay. Throws FormatError for a "routingList" that is
    // neither an array nor missing, and KordalError for a database failure; then nothing is stored.
    QCoro::Task<> batchInsertPrinters(QList<Json> printers);

private:
    // Rows where `condition` holds for `value` (all rows without a condition), by name.
    QCoro::Task<QList<Json>> _printersWhere(QString condition, SqlValue value, QString failure);

    static QString _getDatabasePath();
    static DatabaseSchema _schema();
    static void _onCreate(SqliteConnection &connection);
    static void _onOpened(SqliteConnection &connection, int foundVersion);

    LazyConnection _connection;
};
