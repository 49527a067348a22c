#pragma once

#include "database/database_tools_guard.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DatabaseQueue;
class DatabaseService;

// What a page of a table's rows is read with (SqliteApiService::getTableData).
struct TableDataQuery {
    // The columns to read, all of them when empty.
    QStringList columns{};
    // The caller's condition, with whereArgs bound to its "?" placeholders in order.
    std::optional<QString> where{};
    QList<Json> whereArgs{};
    // Comma-separated terms, each a column name optionally followed by ASC or DESC in any case.
    std::optional<QString> orderBy{};
    std::optional<qint64> limit{};
    std::optional<qint64> offset{};
};

// The database administration of the local API over the orders database: tables, their columns and
// rows, a read-only query, and single-statement inserts, updates and deletes. Every write is one entry
// of the shared DatabaseQueue, so it never overlaps the display's own database work. Reads run on the
// tools' own thread and connection (DatabaseToolsWorker), so a long one holds up no order, setting or
// display read.
//
// Text from outside reaches the SQL only in checked forms: a table name must match "^[a-zA-Z0-9_]+$"
// and be one of the tables (checked by a read of its own ahead of the operation); column names
// must be columns of the table; both are written double-quoted. A condition is wrapped as
// "WHERE (" + where + "\n)" and clauses after it start on new lines, so a trailing "ORDER BY" or
// "-- note" in it cannot change the statement; values are always bound. Every statement is exactly one
// and runs under DatabaseToolsGuard, so no caller's text reaches the program's own state.
// An operation's statements are interrupted after the time limit (SQLite's "interrupted"), and an
// answer of more rows or bytes than the limits fails naming the limit instead of filling the memory.
// Refused arguments throw InvalidArgumentError, SQLite's failures KordalError. Main thread only.
class SqliteApiService {
public:
    SqliteApiService(std::shared_ptr<DatabaseService> dbService, std::shared_ptr<DatabaseQueue> dbQueue,
                     DatabaseToolsLimits limits = {});

    // The tables in name order, without SQLite's own ("sqlite" and at least one more character).
    QCoro::Task<QStringList> getTables();

    // {"tableName", "columns": [{"cid", "name", "type", "notnull", "dflt_value", "pk"}],
    //  "indexes": [{"name", "sql"}], "rowCount"}; "notnull" and "pk" are true exactly for SQLite's 1.
    QCoro::Task<Json> getTableInfo(QString tableName);

    // {"success": true, "data": [row], "totalCount", "limit", "offset"}: the page of rows and the count
    // of every row that meets the condition; "limit" and "offset" echo the query (null when absent). An
    // offset without a limit skips that many rows and gives all the others. As JSON text, written on
    // the tools' thread.
    QCoro::Task<QByteArray> getTableData(QString tableName, TableDataQuery query);

    // The rows of one statement that only reads (for the guard and for SQLite). With a limit or an
    // offset, the trimmed text without one trailing ";" gets "\nLIMIT n" (-1 when only an offset is
    // given) and "\nOFFSET m". As the JSON text of the array of rows, written on the tools' thread.
    QCoro::Task<QByteArray> executeQuery(QString sql, QList<Json> args = {}, std::optional<qint64> limit = {},
                                         std::optional<qint64> offset = {});

    // {"success": true, "insertId", "message": "Row inserted successfully"}; `data` (a JSON object of
    // column name to value) must name at least one column.
    QCoro::Task<Json> executeInsert(QString tableName, Json data);

    // {"success": true, "rowsAffected", "message": "Rows updated successfully"}; without a condition
    // every row is updated. The values of `data` are bound first, whereArgs after them.
    QCoro::Task<Json> executeUpdate(QString tableName, Json data, std::optional<QString> where = {},
                                    QList<Json> whereArgs = {});

    // {"success": true, "rowsAffected", "message": "Rows deleted successfully"}; without a condition
    // every row is deleted.
    QCoro::Task<Json> executeDelete(QString tableName, std::optional<QString> where = {},
                                    QList<Json> whereArgs = {});

private:
    // Throws InvalidArgumentError unless the name matches the pattern and is one of getTables().
    QCoro::Task<> _validateTableName(QString tableName);

    const std::shared_ptr<DatabaseService> _dbService;
    const std::shared_ptr<DatabaseQueue> _dbQueue;
    const DatabaseToolsLimits _limits;
};
