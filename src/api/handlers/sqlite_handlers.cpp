/*
 * Serves table listing, table reading, free queries and row changes over the context's
 * sqliteApiService. The routes that name a table pass a lambda to answerForTable, which runs it,
 * sends its result and turns exceptions into error answers. Listing tables and running a query
 * have no table name and do the same steps in their own try blocks. Row data arrives from the
 * service as finished JSON text and is placed in the envelope without being parsed; other results
 * travel as Json.
 */
#include "sqlite_handlers.h"

#include "api/api_context.h"
#include "api/api_http.h"
#include "api/api_response.h"
#include "api/handlers/request_json.h"
#include "database/sqlite_api_service.h"
#include "http/http_codec.h"
#include "http/http_request.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void sendData(HttpResponseWriter &response, int statusCode, const Json &data) {
    ApiHttp::sendJsonResponse(response, statusCode, ApiResponse::success(data).toJson());
}

// The same envelope around data written as JSON text beforehand (never null).
void sendData(HttpResponseWriter &response, int statusCode, const QByteArray &dataText) {
    // The text goes out as it is between the two pieces, so it must be one complete JSON value:
    // [1] gives {"success":true,"data":[1]}, while empty text would leave the envelope malformed.
    ApiHttp::sendJsonText(response, statusCode, {R"({"success":true,"data":)", dataText, "}"});
}

// The body's "data"; none after answering 400 "Missing data" when it is absent or null.
std::optional<Json> dataOf(const Json &body, HttpResponseWriter &response) {
    const auto data = body.find("data");
    if (data == body.end() || data->is_null()) {
        ApiHttp::sendError(response, 400, u"Missing data"_s);
        return std::nullopt;
    }
    // Thrown rather than answered here, so the handler's catch reports it with that route's
    // prefix.
    if (!data->is_object())
        throw FormatError(u"\"data\" is not an object"_s);
    return *data;
}

// Keeps "given but empty" apart from "absent": "where=" gives an empty text, no "where" gives
// none. Reading the map alone would give an empty text for both.
std::optional<QString> parameter(const QMap<QString, QString> &params, const QString &name) {
    return params.contains(name) ? std::optional(params.value(name)) : std::nullopt;
}

// The text's JSON array; none when the text is no JSON or another kind of value.
std::optional<Json> jsonArrayIn(const QString &text) {
    try {
        // Valid JSON is not enough: 5 parses, but is no array and so gives none, like malformed
        // text. Exceptions other than FormatError pass through.
        Json value = parseJson(text);
        if (value.is_array())
            return value;
    } catch (const FormatError &) {
    }
    return std::nullopt;
}

// A JSON array gives its values; any other text is the one argument.
QList<Json> whereArgsOf(const QString &text) {
    // The form decides the type bound: [5] gives the number 5, while a plain 5 gives the text "5".
    if (const std::optional<Json> values = jsonArrayIn(text))
        return QList<Json>(values->begin(), values->end());
    return {toJson(text)};
}

// A JSON array of names (text only), else names separated by commas, trimmed; empty names drop out.
QStringList columnsOf(const QString &text) {
    QStringList names;
    if (const std::optional<Json> values = jsonArrayIn(text)) {
        // Names from an array are taken as they stand; trimming and dropping empty ones happens
        // only in the comma form below.
        for (const Json &value : *values)
            names.append(toQString(value));
        return names;
    }
    // " id, ,name" gives "id" and "name". Text that merely looks like an array, such as [id], is
    // no JSON and ends up here as the single name "[id]".
    for (const QString &name : text.split(u',')) {
        if (!name.trimmed().isEmpty())
            names.append(name.trimmed());
    }
    return names;
}

TableDataQuery tableDataQueryOf(const QString &rawQuery) {
    const QMap<QString, QString> params = parseQueryParameters(rawQuery);
    TableDataQuery query;
    query.where = parameter(params, u"where"_s);
    // Arguments and columns are set only when their parameter is present; otherwise the query
    // keeps the defaults of TableDataQuery.
    if (const std::optional<QString> whereArgs = parameter(params, u"whereArgs"_s))
        query.whereArgs = whereArgsOf(*whereArgs);
    query.orderBy = parameter(params, u"orderBy"_s);
    query.limit = parseInteger(params.value(u"limit"_s));
    query.offset = parseInteger(params.value(u"offset"_s));
    if (const std::optional<QString> columns = parameter(params, u"columns"_s))
        query.columns = columnsOf(*columns);
    return query;
}

// answerForTable holds its prefix by reference and may read it after a suspension, so these live
// at namespace scope and outlast its tasks.
const QString tableInfoFailure = u"Error getting table info: "_s;
const QString tableDataFailure = u"Error getting table data: "_s;
const QString insertFailure = u"Error inserting row: "_s;
const QString updateFailure = u"Error updating rows: "_s;
const QString deleteFailure = u"Error deleting rows: "_s;

// The steps every handler with a table name shares: act(the route's "tableName" as sent), whose result
// is answered with `status`; none means act answered itself. Any failure is answered 500 with the prefix.
template<typename Act>
QCoro::Task<> answerForTable(const ApiContext &context, HttpResponseWriter &response, const QString &prefix,
                             int status, const Act &act) {
    try {
        // `act` gives an optional of Json or of QByteArray, and that type selects the sendData
        // overload. Body parsing runs inside `act`, hence inside this try, so a malformed body is
        // answered here as well.
        const auto data = co_await act(context.routeParams.value(u"tableName"_s));
        if (data)
            sendData(response, status, *data);
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, prefix, error);
    }
}

bool isReadingQuery(const QString &sql) {
    // Leading blanks and letter case do not matter: "  select 1" passes. A query that opens with
    // WITH does not.
    const QString head = sql.trimmed().toUpper();
    return head.startsWith(u"SELECT"_s) || head.startsWith(u"PRAGMA"_s);
}

} // namespace

QCoro::Task<> SqliteHandlers::handleGetTables(const HttpRequest &, HttpResponseWriter &response,
                                              const ApiContext &context) {
    try {
        const QStringList tables = co_await context.sqliteApiService->getTables();
        // Starting from an explicit array makes an empty database answer [] instead of null.
        Json names = Json::array();
        for (const QString &name : tables)
            names.push_back(toJson(name));
        sendData(response, 200, {{"tables", names}});
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error getting tables: "_s, error);
    }
}

QCoro::Task<> SqliteHandlers::handleGetTableInfo(const HttpRequest &, HttpResponseWriter &response,
                                                 const ApiContext &context) {
    const auto act = [&context](QString tableName) -> QCoro::Task<std::optional<Json>> {
        co_return co_await context.sqliteApiService->getTableInfo(tableName);
    };
    // Must be awaited here, not returned: answerForTable refers to `act`, a local of this
    // coroutine, and `act` in turn holds the captured references. Both have to stay alive until
    // the answer is sent. The same holds for the other table handlers.
    co_await answerForTable(context, response, tableInfoFailure, 200, act);
}

QCoro::Task<> SqliteHandlers::handleGetTableData(const HttpRequest &request, HttpResponseWriter &response,
                                                 const ApiContext &context) {
    const auto act = [&request, &context](QString tableName) -> QCoro::Task<std::optional<QByteArray>> {
        // Built inside the lambda so that it lives in the frame that waits for the service, and so
        // that a failure while reading the parameters gets the route's prefix.
        const TableDataQuery query = tableDataQueryOf(request.query);
        co_return co_await context.sqliteApiService->getTableData(tableName, query);
    };
    co_await answerForTable(context, response, tableDataFailure, 200, act);
}

QCoro::Task<> SqliteHandlers::handleExecuteQuery(const HttpRequest &request, HttpResponseWriter &response,
                                                 const ApiContext &context) {
    try {
        const Json body = RequestJson::object(RequestJson::bodyText(request, context));
        // Only an absent or null "sql" counts as missing. An empty text passes this check and is
        // refused by the next one.
        const std::optional<QString> sql = RequestJson::text(body, "sql");
        if (!sql) {
            ApiHttp::sendError(response, 400, u"Missing SQL query"_s);
            co_return;
        }
        if (!isReadingQuery(*sql)) {
            ApiHttp::sendError(response, 400,
                               u"Only SELECT and PRAGMA queries are allowed in /api/sqlite/query"_s);
            co_return;
        }
        // The arguments and both limits are read after the query is accepted. One of the wrong
        // type throws before the service is called; absent limits are passed on as none.
        const QList<Json> args = RequestJson::list(body, "args").value_or(QList<Json>());
        const QByteArray rows = co_await context.sqliteApiService->executeQuery(
            *sql, args, RequestJson::integer(body, "limit"), RequestJson::integer(body, "offset"));
        // "data" is nested twice: the outer one belongs to the envelope, the inner one holds the
        // rows.
        ApiHttp::sendJsonText(response, 200, {R"({"success":true,"data":{"data":)", rows, "}}"});
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error executing query: "_s, error);
    }
}

QCoro::Task<> SqliteHandlers::handleInsertRow(const HttpRequest &request, HttpResponseWriter &response,
                                              const ApiContext &context) {
    const auto act = [&request, &response, &context](QString tableName) -> QCoro::Task<std::optional<Json>> {
        const std::optional<Json> data =
            dataOf(RequestJson::object(RequestJson::bodyText(request, context)), response);
        // None tells answerForTable that dataOf has already sent the 400, so no second answer
        // follows.
        if (!data)
            co_return std::nullopt;
        co_return co_await context.sqliteApiService->executeInsert(tableName, *data);
    };
    co_await answerForTable(context, response, insertFailure, 201, act);
}

QCoro::Task<> SqliteHandlers::handleUpdateRows(const HttpRequest &request, HttpResponseWriter &response,
                                               const ApiContext &context) {
    const auto act = [&request, &response, &context](QString tableName) -> QCoro::Task<std::optional<Json>> {
        const Json body = RequestJson::object(RequestJson::bodyText(request, context));
        const std::optional<Json> data = dataOf(body, response);
        if (!data)
            co_return std::nullopt;
        // The condition and its arguments are read before the service call, so a wrong type in
        // either stops the request with no row changed.
        const std::optional<QString> where = RequestJson::text(body, "where");
        const QList<Json> whereArgs = RequestJson::list(body, "whereArgs").value_or(QList<Json>());
        co_return co_await context.sqliteApiService->executeUpdate(tableName, *data, where, whereArgs);
    };
    co_await answerForTable(context, response, updateFailure, 200, act);
}

QCoro::Task<> SqliteHandlers::handleDeleteRows(const HttpRequest &request, HttpResponseWriter &response,
                                               const ApiContext &context) {
    // `response` is not captured because this lambda never answers by itself: it gives a result or
    // throws. A body is still required, since empty text is not a JSON object.
    const auto act = [&request, &context](QString tableName) -> QCoro::Task<std::optional<Json>> {
        const Json body = RequestJson::object(RequestJson::bodyText(request, context));
        const std::optional<QString> where = RequestJson::text(body, "where");
        const QList<Json> whereArgs = RequestJson::list(body, "whereArgs").value_or(QList<Json>());
        co_return co_await context.sqliteApiService->executeDelete(tableName, where, whereArgs);
    };
    co_await answerForTable(context, response, deleteFailure, 200, act);
}
