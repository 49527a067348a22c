#pragma once

#include <QCoroTask>

class HttpResponseWriter;
struct ApiContext;
struct HttpRequest;

// The database administration routes of the local API over the context's SqliteApiService. Success
// answers are envelopes {"success": true, "data": …}: 201 for an insert, 200 otherwise. A handler
// answers 400 for missing data ("Missing data") or SQL text ("Missing SQL query"), and for a query that
// does not begin with SELECT or PRAGMA; every other failure (body, field types, table name, ordering, SQLite)
// 500 with its prefix ("Error getting tables: ", "Error getting table info: ", "Error getting table data: ",
// "Error executing query: ", "Error inserting row: ", "Error updating rows: ", "Error deleting rows: ")
// and the failure's text.
class SqliteHandlers {
public:
    // "GET /api/sqlite/tables": {"tables": [name, …]}.
    static QCoro::Task<> handleGetTables(const HttpRequest &request, HttpResponseWriter &response,
                                         const ApiContext &context);
    // "GET /api/sqlite/tables/:tableName".
    static QCoro::Task<> handleGetTableInfo(const HttpRequest &request, HttpResponseWriter &response,
                                            const ApiContext &context);
    // "GET /api/sqlite/tables/:tableName/data" with the query parameters "where", "whereArgs" (a JSON
    // array, else the one text argument), "orderBy", "limit", "offset" (integers, else absent) and
    // "columns" (a JSON array of names, else names separated by commas).
    static QCoro::Task<> handleGetTableData(const HttpRequest &request, HttpResponseWriter &response,
                                            const ApiContext &context);
    // "POST /api/sqlite/query" with {"sql", "args", "limit", "offset"}: {"data": [row, …]}.
    static QCoro::Task<> handleExecuteQuery(const HttpRequest &request, HttpResponseWriter &response,
                                            const ApiContext &context);
    // "POST /api/sqlite/tables/:tableName/insert" with {"data": {column: value}}.
    static QCoro::Task<> handleInsertRow(const HttpRequest &request, HttpResponseWriter &response,
                                         const ApiContext &context);
    // "PUT /api/sqlite/tables/:tableName/update" with {"data", "where", "whereArgs"}.
    static QCoro::Task<> handleUpdateRows(const HttpRequest &request, HttpResponseWriter &response,
                                          const ApiContext &context);
    // "DELETE /api/sqlite/tables/:tableName/delete" with {"where", "whereArgs"}; the body is required,
    // and {} deletes every row.
    static QCoro::Task<> handleDeleteRows(const HttpRequest &request, HttpResponseWriter &response,
                                          const ApiContext &context);
};
