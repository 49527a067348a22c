/*
 * Sends requests to SqliteApiService and compares what comes back, either JSON text or the text of
 * the failure, with tables of expected outcomes. A request is a small JSON object: perform picks
 * the service call from its "op", and outcomeOf turns the answer or the exception into one string.
 * The database and the queue are shared with the service, so tests can inspect its effects
 * directly and hold its writes back. Before each run init resets the database and fills in the
 * same rows, on which the expected numbers rest.
 */
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/sqlite_api_service.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/sql_fixture.h"
#include "support/test_main.h"
#include "utils/completion.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Seven orders o1 to o7 (o1 to o3 ready, 12.0 to 18.0), and a table with a two-column key and a blob.
const QString fixtureScript[] = {
    u"DROP TABLE IF EXISTS pairs"_s,
    u"DROP TABLE IF EXISTS later"_s,
    u"CREATE TABLE pairs (a TEXT, b INTEGER, note TEXT, data BLOB, PRIMARY KEY (a, b))"_s,
    u"CREATE INDEX idx_pairs_note ON pairs(note)"_s,
    u"INSERT INTO pairs VALUES ('x', 1, 'first', X'0102FF')"_s,
    u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7) "
    u"INSERT INTO orders (id, order_id, invoice_id, amount, method, status, created_at, updated_at) "
    u"SELECT 'o' || i, 'order-' || i, 'inv-' || i, 11.0 + i, 'cash', "
    u"CASE WHEN i <= 3 THEN 'ready' ELSE 'preparing' END, '2026-01-0' || i, '2026-01-0' || i FROM n"_s,
    u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, price, created_at, metadata) "
    u"VALUES ('o1-1', 'o1', 1, 'c1', 'Falafel', 1, 5.0, '2026-01-01', '{\"size\": \"L\", \"hot\": true}')"_s,
};

// An absent key and an empty text stay distinct: the first means no condition, the second a
// condition that is empty. The two delete rows without and with "where" depend on this.
std::optional<QString> optionalText(const Json &request, const char *key) {
    return request.contains(key) ? std::optional(toQString(request.at(key))) : std::nullopt;
}

std::optional<qint64> optionalInteger(const Json &request, const char *key) {
    return request.contains(key) ? std::optional(request.at(key).get<qint64>()) : std::nullopt;
}

// An absent key gives an empty list. The order is kept because the values are bound to the
// placeholders by position, and they stay Json so that unsuitable kinds, such as an array, reach
// the service's own check.
QList<Json> listOf(const Json &request, const char *key) {
    QList<Json> values;
    for (const Json &value : request.value(key, Json::array()))
        values.append(value);
    return values;
}

// Without "columns" the list stays empty, for which the service answers with the table's full set
// of columns, as the row about the blob shows.
TableDataQuery tableDataQuery(const Json &request) {
    TableDataQuery query;
    for (const Json &column : request.value("columns", Json::array()))
        query.columns.append(toQString(column));
    query.where = optionalText(request, "where");
    query.whereArgs = listOf(request, "whereArgs");
    query.orderBy = optionalText(request, "orderBy");
    query.limit = optionalInteger(request, "limit");
    query.offset = optionalInteger(request, "offset");
    return query;
}

// Runs the operation that a request of the test tables names ("op" and its arguments).
QCoro::Task<Json> perform(SqliteApiService &service, Json request) {
    // at() throws when "op" is missing; inside outcomeOf that becomes an "error: " text instead of
    // ending the test run.
    const std::string op = request.at("op");
    const QString table = request.contains("table") ? toQString(request.at("table")) : QString();
    const Json data = request.value("data", Json());
    if (op == "tables") {
        Json names = Json::array();
        for (const QString &name : co_await service.getTables())
            names.push_back(toJson(name));
        co_return names;
    }
    if (op == "info")
        co_return co_await service.getTableInfo(table);
    if (op == "data") {
        const TableDataQuery query = tableDataQuery(request);
        const auto tableData = co_await service.getTableData(table, query);
        // The service returns these answers as serialized text. Parsing them lets each operation
        // end in the same dump, so spacing plays no part in the comparison, but the order of the
        // members still does.
        co_return parseJson(tableData);
    }
    if (op == "query") {
        const auto queryResult = co_await service.executeQuery(
            toQString(request.at("sql")), listOf(request, "args"), optionalInteger(request, "limit"),
            optionalInteger(request, "offset"));
        co_return parseJson(queryResult);
    }
    if (op == "insert")
        co_return co_await service.executeInsert(table, data);
    if (op == "update") {
        co_return co_await service.executeUpdate(table, data, optionalText(request, "where"),
                                                 listOf(request, "whereArgs"));
    }
    // There is no test for "delete" itself: a name not matched above ends up here, so a new
    // operation needs its branch ahead of this line.
    co_return co_await service.executeDelete(table, optionalText(request, "where"),
                                             listOf(request, "whereArgs"));
}

// The operation's JSON text, or "error: " and the failure's text.
QCoro::Task<QString> outcomeOf(SqliteApiService &service, Json request) {
    // Success and failure become one string, so a table can hold both in a single outcome column.
    // The texts after "error: " carry the kind of failure, for instance "Invalid argument(s)" for
    // a refused request and "Exception" for one that SQLite rejects.
    try {
        const auto answer = co_await perform(service, std::move(request));
        co_return dumpJsonText(answer);
    } catch (const std::exception &error) {
        co_return u"error: "_s + errorText(error);
    }
}

} // namespace

// The init and cleanup slots run around each data row, so a row may delete the orders without
// disturbing the next.
class TestSqliteApiService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answersAndRefusesOperations_data();
    void answersAndRefusesOperations();
    void refusesWritesThroughQuery_data();
    void refusesWritesThroughQuery();
    void readsThroughQuery_data();
    void readsThroughQuery();
    void writesWaitForTheSharedQueueReadsDoNot();
    void keepsWithinItsLimits_data();
    void keepsWithinItsLimits();

private:
    QCoro::Task<DatabaseConnection> database() { return _dbService->database(); }

    std::shared_ptr<DatabaseService> _dbService;
    // The same queue is given to the service, which lets a test put an entry ahead of the
    // service's writes.
    std::shared_ptr<DatabaseQueue> _dbQueue;
    std::unique_ptr<SqliteApiService> _service;
};

void TestSqliteApiService::init() {
    _dbService = std::make_shared<DatabaseService>();
    _dbQueue = std::make_shared<DatabaseQueue>();
    _service = std::make_unique<SqliteApiService>(_dbService, _dbQueue);
    // The reset writes its console line; it is no part of what these tests check.
    const ConsoleCapture console;
    // initialize comes before the reset, and the fixture comes last because the reset would
    // otherwise act on its rows.
    runCoroutine([&]() -> QCoro::Task<> {
        co_await _dbService->initialize();
        co_await _dbService->resetDatabase();
        const DatabaseConnection db = co_await database();
        // The statements run one at a time in the array's order, since the index needs its table.
        // The recursion fills orders with amounts of 11.0 + i, so o1 has 12.0 and o7 has 18.0; i
        // <= 3 makes o1 to o3 ready and leaves four preparing.
        for (const QString &statement : fixtureScript)
            co_await queryRows(db, statement);
    });
}

// The service is released before the database it uses is closed. The close is awaited, so the next
// init does not start while it is still running.
void TestSqliteApiService::cleanup() {
    _service.reset();
    runCoroutine([&]() -> QCoro::Task<> { co_await _dbService->close(); });
}

void TestSqliteApiService::answersAndRefusesOperations_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<qint64>("ordersAfter");

    // The default of 7 is the full set of orders, so a row that reads, updates or is refused also
    // checks that no order was lost. Only the deletes that succeed pass another count.
    const auto row = [](const char *name, const char *request, const QString &outcome,
                        qint64 ordersAfter = 7) {
        QTest::newRow(name) << QByteArray(request) << outcome << ordersAfter;
    };
    row("tables in name order, without SQLite's own", R"({"op": "tables"})",
        uR"(["items","orders","pairs","settings"])"_s);
    // SQLite numbers the key columns, 1 for a and 2 for b, as the raw table_info row in
    // readsThroughQuery_data shows; the service reports true for the first alone. The automatic
    // index has no SQL text because it comes from the PRIMARY KEY clause.
    row("table info with a two-column key: pk true for its first column only",
        R"({"op": "info", "table": "pairs"})",
        uR"({"tableName":"pairs","columns":[)"
        uR"({"cid":0,"name":"a","type":"TEXT","notnull":false,"dflt_value":null,"pk":true},)"
        uR"({"cid":1,"name":"b","type":"INTEGER","notnull":false,"dflt_value":null,"pk":false},)"
        uR"({"cid":2,"name":"note","type":"TEXT","notnull":false,"dflt_value":null,"pk":false},)"
        uR"({"cid":3,"name":"data","type":"BLOB","notnull":false,"dflt_value":null,"pk":false}],)"
        uR"("indexes":[{"name":"sqlite_autoindex_pairs_1","sql":null},)"
        uR"j({"name":"idx_pairs_note","sql":"CREATE INDEX idx_pairs_note ON pairs(note)"}],"rowCount":1})j"_s);
    // SQLite itself ignores case in table names, so this refusal comes from the service's own
    // exact comparison with the known tables.
    row("table info of orders written Orders", R"({"op": "info", "table": "Orders"})",
        u"error: Invalid argument(s): Unknown table: Orders"_s);
    // The characters are judged before the name is looked up, hence a different message from the
    // one for Orders.
    row("table name with a hyphen", R"({"op": "info", "table": "or-ders"})",
        u"error: Invalid argument(s): Invalid table name: only letters, digits and underscore allowed"_s);
    row("table name with a dot", R"({"op": "data", "table": "main.orders"})",
        u"error: Invalid argument(s): Invalid table name: only letters, digits and underscore allowed"_s);
    // The blob X'0102FF' becomes the array [1,2,255], as JSON has no type for bytes. An absent
    // limit is still present in the answer, as null.
    row("rows with a blob as byte values and no limit echoed as null", R"({"op": "data", "table": "pairs"})",
        uR"({"success":true,"data":[{"a":"x","b":1,"note":"first","data":[1,2,255]}],"totalCount":1,)"
        uR"("limit":null,"offset":null})"_s);
    row("rows restricted by a condition with one text argument",
        R"({"op": "data", "table": "orders", "columns": ["id"], "where": "status = ?", "whereArgs": ["ready"]})",
        uR"({"success":true,"data":[{"id":"o1"},{"id":"o2"},{"id":"o3"}],"totalCount":3,"limit":null,)"
        uR"("offset":null})"_s);
    // Amounts above 16 belong to o6 (17.0) and o7 (18.0), and the second argument removes o6.
    // Binding the two in the wrong order would not give this row.
    row("arguments of a number and a text bound in order",
        R"({"op": "data", "table": "orders", "columns": ["id", "amount"], "where": "amount > ? AND id <> ?",
            "whereArgs": [16, "o6"]})",
        uR"({"success":true,"data":[{"id":"o7","amount":18.0}],"totalCount":1,"limit":null,"offset":null})"_s);
    // On one line the comment would swallow the ordering and the limit. Both still take effect: of
    // three ready orders the last two come back in descending order, and totalCount stays 3
    // because it ignores the limit.
    row("a trailing comment in the condition leaves the clauses after it",
        R"({"op": "data", "table": "orders", "columns": ["id"], "where": "status = 'ready' -- note",
            "orderBy": "id DESC", "limit": 2})",
        uR"({"success":true,"data":[{"id":"o3"},{"id":"o2"}],"totalCount":3,"limit":2,"offset":null})"_s);
    // The condition stands in parentheses of its own, where an ORDER BY is a syntax error, so it
    // cannot reorder the result.
    row("a trailing ORDER BY in the condition does not become the statement's",
        R"({"op": "data", "table": "orders", "where": "1 = 1 ORDER BY id"})",
        u"error: Exception: near \"ORDER\": syntax error"_s);
    // The text closes the parenthesis and opens another, so each piece would parse as a statement.
    // The rule of one statement per call stops it, and the count of 7 shows that the DELETE did
    // not run.
    row("a second statement in the condition is refused",
        R"({"op": "data", "table": "orders", "where": "1 = 1); DELETE FROM orders; SELECT (1"})",
        u"error: Exception: Only one SQL statement may run; text follows the first statement"_s);
    // SQLite's grammar takes OFFSET only after a LIMIT, so the service has to add one itself, yet
    // the answer still echoes the limit as null. Skipping five of seven leaves o6 and o7.
    row("an offset without a limit gives every row after it",
        R"({"op": "data", "table": "orders", "columns": ["id"], "orderBy": "id", "offset": 5})",
        uR"({"success":true,"data":[{"id":"o6"},{"id":"o7"}],"totalCount":7,"limit":null,"offset":5})"_s);
    // Descending by status puts ready before preparing, which gives o1, o2, o3, o4 and so on.
    // Skipping two and taking two crosses the border between the groups.
    row("a limit and an offset with several ordering terms",
        R"({"op": "data", "table": "orders", "columns": ["id", "status"], "orderBy": "status desc, id ASC",
            "limit": 2, "offset": 2})",
        uR"({"success":true,"data":[{"id":"o3","status":"ready"},{"id":"o4","status":"preparing"}],)"
        uR"("totalCount":7,"limit":2,"offset":2})"_s);
    row("an ordering term of another form",
        R"({"op": "data", "table": "orders", "orderBy": "id; DROP TABLE orders"})",
        u"error: Invalid argument(s): Invalid orderBy term \"id; DROP TABLE orders\": expected a column "
        u"name, optionally followed by ASC or DESC"_s);
    // Splitting at the comma gives "id" and an empty piece, which is reported and not dropped.
    row("an empty ordering term", R"({"op": "data", "table": "orders", "orderBy": "id,"})",
        u"error: Invalid argument(s): Invalid orderBy term \"\": expected a column name, optionally followed "
        u"by ASC or DESC"_s);
    row("an ordering by a name that is no column",
        R"({"op": "data", "table": "orders", "orderBy": "nope DESC"})",
        u"error: Invalid argument(s): Unknown column: nope"_s);
    // SQLite may read a double-quoted name that matches no column as a text literal, which would
    // give each row the value "nope". Comparing the names with the table's columns first turns
    // this into an error.
    row("a column that does not exist is not read as a text",
        R"({"op": "data", "table": "orders", "columns": ["id", "nope"]})",
        u"error: Invalid argument(s): Unknown column: nope"_s);
    row("an argument that is an array", R"({"op": "data", "table": "orders", "where": "id = ?",
            "whereArgs": [["o1"]]})",
        u"error: Invalid argument(s): A value must be text, a number, a boolean or null, not array"_s);
    // SQLite treats an unbound placeholder as NULL, so id = ? would quietly match nothing.
    // Comparing the counts beforehand reports the mistake.
    row("too few arguments for the placeholders", R"({"op": "data", "table": "orders", "where": "id = ?"})",
        u"error: Exception: The statement takes 1 values, 0 were given"_s);
    // The semicolon and the blank after it must not stand between the query and its paging.
    // Skipping one row and taking two gives o2 and o3.
    row("query with a limit and an offset after a trailing semicolon",
        R"({"op": "query", "sql": "  SELECT id FROM orders ORDER BY id; ", "limit": 2, "offset": 1})",
        uR"([{"id":"o2"},{"id":"o3"}])"_s);
    row("query with an offset only, after a trailing comment",
        R"({"op": "query", "sql": "SELECT id FROM orders ORDER BY id -- the last ones", "offset": 5})",
        uR"([{"id":"o6"},{"id":"o7"}])"_s);
    // SQLite has no boolean type: true and false are bound as the integers 1 and 0 and come back
    // that way.
    row("query with bound arguments of every kind",
        R"({"op": "query", "sql": "SELECT ? AS t, ? AS i, ? AS r, ? AS n, ? AS yes, ? AS no",
            "args": ["a", 2, 2.5, null, true, false]})",
        uR"([{"t":"a","i":2,"r":2.5,"n":null,"yes":1,"no":0}])"_s);
    row("query holding a second statement", R"({"op": "query", "sql": "SELECT 1; DELETE FROM orders"})",
        u"error: Exception: Only one SQL statement may run; text follows the first statement"_s);
    // The 2 is the row id after the fixture's single row; that b is also 2 is a coincidence.
    row("insert of one row gives its row id",
        R"({"op": "insert", "table": "pairs", "data": {"a": "y", "b": 2, "note": null, "data": "text"}})",
        uR"({"success":true,"insertId":2,"message":"Row inserted successfully"})"_s);
    row("insert without columns", R"({"op": "insert", "table": "orders", "data": {}})",
        u"error: Invalid argument(s): The data names no column"_s);
    row("insert of an object value",
        R"({"op": "insert", "table": "pairs", "data": {"a": "y", "note": {"x": 1}}})",
        u"error: Invalid argument(s): A value must be text, a number, a boolean or null, not object"_s);
    // The JSON escape makes the name a"b, with a quote inside it. It is refused as an unknown
    // column instead of turning up as a syntax error in the statement.
    row("insert into a column that does not exist",
        R"({"op": "insert", "table": "pairs", "data": {"a\"b": 1}})",
        u"error: Invalid argument(s): Unknown column: a\"b"_s);
    row("insert that breaks a constraint writes nothing",
        R"({"op": "insert", "table": "orders", "data": {"id": "o8"}})",
        u"error: Exception: NOT NULL constraint failed: orders.order_id"_s);
    // No "where" at all means the whole table, hence 7 rows; compare the delete with an empty
    // condition, which fails.
    row("update without a condition changes every row",
        R"({"op": "update", "table": "orders", "data": {"status": "delivered", "is_completed": true}})",
        uR"({"success":true,"rowsAffected":7,"message":"Rows updated successfully"})"_s);
    // The placeholders of SET come first in the statement, so "ready" is bound before "preparing"
    // and "o1". The condition matches o4 to o7 and o1, which makes five.
    row("update binds the values before the condition's arguments",
        R"({"op": "update", "table": "orders", "data": {"status": "ready"}, "where": "status = ? OR id = ?",
            "whereArgs": ["preparing", "o1"]})",
        uR"({"success":true,"rowsAffected":5,"message":"Rows updated successfully"})"_s);
    row("update of an unknown table", R"({"op": "update", "table": "order", "data": {"status": "x"}})",
        u"error: Invalid argument(s): Unknown table: order"_s);
    row("delete with a condition", R"({"op": "delete", "table": "orders", "where": "status = ?",
            "whereArgs": ["ready"]})",
        uR"({"success":true,"rowsAffected":3,"message":"Rows deleted successfully"})"_s, 4);
    row("delete without a condition deletes every row", R"({"op": "delete", "table": "orders"})",
        uR"({"success":true,"rowsAffected":7,"message":"Rows deleted successfully"})"_s, 0);
    // An empty text is still a condition, so it leaves an empty pair of parentheses that SQLite
    // rejects. Treating it like an absent condition would delete all seven orders.
    row("delete with a malformed condition deletes nothing",
        R"({"op": "delete", "table": "orders", "where": ""})",
        u"error: Exception: near \")\": syntax error"_s);
}

void TestSqliteApiService::answersAndRefusesOperations() {
    QFETCH(QByteArray, request);
    QFETCH(QString, outcome);
    QFETCH(qint64, ordersAfter);
    runCoroutine([&]() -> QCoro::Task<> {
        const auto actual = co_await outcomeOf(*_service, parseJson(request));
        CO_COMPARE(actual, outcome);
        const auto db = co_await database();
        // Counted on the connection directly and not through the service, so an answer that
        // misreports its effect is still caught.
        const SqlValue count = co_await queryValue(db, u"SELECT COUNT(*) FROM orders"_s);
        CO_COMPARE(count.integer(), std::optional(ordersAfter));
    });
}

void TestSqliteApiService::refusesWritesThroughQuery_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("user version") << u"PRAGMA user_version=0"_s << u"PRAGMA user_version = 0"_s;
    QTest::newRow("foreign keys") << u"PRAGMA foreign_keys=ON"_s << u"PRAGMA foreign_keys = ON"_s;
    QTest::newRow("synchronous") << u"PRAGMA synchronous=OFF"_s << u"PRAGMA synchronous = OFF"_s;
    QTest::newRow("journal mode") << u"PRAGMA journal_mode=WAL"_s << u"PRAGMA journal_mode = WAL"_s;
    QTest::newRow("writable schema") << u"PRAGMA writable_schema=1"_s << u"PRAGMA writable_schema = 1"_s;
    QTest::newRow("lower-case assignment") << u"pragma USER_VERSION = 5"_s << u"PRAGMA USER_VERSION = 5"_s;
    QTest::newRow("schema-qualified assignment")
        << u"PRAGMA main.user_version = 5"_s << u"PRAGMA user_version = 5"_s;
    QTest::newRow("a pragma that writes without an argument") << u"PRAGMA optimize"_s << u"PRAGMA optimize"_s;
    QTest::newRow("a pragma run as a table when stepped")
        << u"SELECT * FROM pragma_optimize"_s << u"PRAGMA optimize"_s;
    QTest::newRow("attach") << u"ATTACH ':memory:' AS other"_s << u"ATTACH"_s;
    QTest::newRow("detach") << u"DETACH main"_s << u"DETACH"_s;
}

void TestSqliteApiService::refusesWritesThroughQuery() {
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    runCoroutine([&]() -> QCoro::Task<> {
        const DatabaseConnection db = co_await database();
        // Five settings are joined into one text, so one comparison notices a change in any of
        // them. The length of the database list reveals an ATTACH or DETACH that went through.
        const auto stateQuery = u"SELECT (SELECT user_version FROM pragma_user_version) || ' ' || "
                                u"(SELECT foreign_keys FROM pragma_foreign_keys) || ' ' || "
                                u"(SELECT synchronous FROM pragma_synchronous) || ' ' || "
                                u"(SELECT journal_mode FROM pragma_journal_mode) || ' ' || "
                                u"(SELECT COUNT(*) FROM pragma_database_list)"_s;
        const SqlValue before = co_await queryValue(db, stateQuery);
        const Json request = {{"op", "query"}, {"sql", toJson(sql)}};
        const QString outcome = co_await outcomeOf(*_service, request);
        // The message is checked as well as the state, because an assignment of the value already
        // in force would leave the state equal even if it had run.
        CO_COMPARE(outcome, u"error: Exception: Not allowed in a read-only query: "_s + refusal);
        const auto stateAfter = co_await queryValue(db, stateQuery);
        CO_COMPARE(stateAfter, before);
        // The authorizer is gone once the operation has finished: the program's own pragmas still run.
        co_await queryRows(db, u"PRAGMA user_version = 6"_s);
    });
}

void TestSqliteApiService::readsThroughQuery_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("rows");

    // One item has metadata with two members, so the join gives two rows. json_each delivers the
    // JSON true as the integer 1.
    QTest::newRow("json_each over a column")
        << u"SELECT items.id, json_each.key, json_each.value FROM items, json_each(items.metadata)"_s
        << uR"([{"id":"o1-1","key":"size","value":"L"},{"id":"o1-1","key":"hot","value":1}])"_s;
    QTest::newRow("pragma_table_info as a table")
        << u"SELECT name FROM pragma_table_info('pairs') WHERE pk > 0"_s
        << uR"([{"name":"a"},{"name":"b"}])"_s;
    QTest::newRow("a lower-case select")
        << u"select count(*) as n from orders where status = 'ready'"_s << uR"([{"n":3}])"_s;
    // The raw form keeps SQLite's numbers, such as notnull 0 and pk 2, where getTableInfo converts
    // them to booleans.
    QTest::newRow("PRAGMA table_info")
        << u"PRAGMA table_info(pairs)"_s
        << uR"([{"cid":0,"name":"a","type":"TEXT","notnull":0,"dflt_value":null,"pk":1},)"
           uR"({"cid":1,"name":"b","type":"INTEGER","notnull":0,"dflt_value":null,"pk":2},)"
           uR"({"cid":2,"name":"note","type":"TEXT","notnull":0,"dflt_value":null,"pk":0},)"
           uR"({"cid":3,"name":"data","type":"BLOB","notnull":0,"dflt_value":null,"pk":0}])"_s;
    // The last statement of refusesWritesThroughQuery writes the same number, so the two have to
    // be kept alike.
    QTest::newRow("a reading pragma") << u"PRAGMA user_version"_s << uR"([{"user_version":6}])"_s;
    QTest::newRow("an integrity check") << u"PRAGMA quick_check"_s << uR"([{"quick_check":"ok"}])"_s;
    QTest::newRow("a common table expression")
        << u"WITH ready AS (SELECT id FROM orders WHERE status = 'ready') SELECT COUNT(*) AS n FROM ready"_s
        << uR"([{"n":3}])"_s;
}

void TestSqliteApiService::readsThroughQuery() {
    QFETCH(QString, sql);
    QFETCH(QString, rows);
    runCoroutine([&]() -> QCoro::Task<> {
        const Json request = {{"op", "query"}, {"sql", toJson(sql)}};
        const auto actual = co_await outcomeOf(*_service, request);
        CO_COMPARE(actual, rows);
    });
}

void TestSqliteApiService::writesWaitForTheSharedQueueReadsDoNot() {
    runCoroutine([&]() -> QCoro::Task<> {
        // An entry ahead of the service's adds a row once its gate opens. The service's update, handed
        // in while the entry waits, changes that row too, so it ran after the entry; its read, handed in
        // at the same time, has already answered without it.
        const auto gate = std::make_shared<Completion<void>>();
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
        // frame, so addRow is a named local that outlasts the work. It holds shared pointers,
        // which keep the gate and the database alive as well.
        const auto addRow = [gate, dbService = _dbService]() -> QCoro::Task<> {
            co_await *gate;
            const auto db = co_await dbService->database();
            co_await queryRows(db, u"INSERT INTO pairs (a, b) VALUES ('y', 2)"_s);
        };
        auto added = _dbQueue->run(addRow);
        // Without a condition the update touches each row of pairs, so its count tells when it
        // ran: 1 before the entry's insert, 2 after it.
        auto updated = _service->executeUpdate(u"pairs"_s, {{"note", "z"}});
        // This is awaited while the gate is still closed. If reads went through the queue, the
        // test would wait here for ever.
        const QByteArray rows = co_await _service->executeQuery(u"SELECT a FROM pairs"_s);
        CO_COMPARE(rows, QByteArray(R"([{"a":"x"}])"));
        // The gate has to open before the two awaits below, since both tasks depend on it.
        gate->resolve();
        co_await std::move(added);
        const auto updateAnswer = co_await std::move(updated);
        CO_COMPARE(updateAnswer.at("rowsAffected").get<qint64>(), qint64(2));
    });
}

void TestSqliteApiService::keepsWithinItsLimits_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("outcome");

    // The recursion has no end condition, and count(*) must see its last row before it can answer,
    // so only an interruption ends it.
    const QByteArray endless =
        "(SELECT count(*) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n) SELECT i FROM n))";
    QTest::newRow("an endless query")
        << R"({"op": "query", "sql": "SELECT )" + endless + R"("})" << u"error: Exception: interrupted"_s;
    // The same endless expression inside a condition shows that the time limit also covers
    // getTableData, and the next row that it covers a write.
    QTest::newRow("an endless condition of the rows")
        << R"({"op": "data", "table": "orders", "where": ")" + endless + R"( > 0"})"
        << u"error: Exception: interrupted"_s;
    QTest::newRow("an endless condition of an update")
        << R"({"op": "update", "table": "orders", "data": {"status": "x"}, "where": ")" + endless +
               R"( > 0"})"
        << u"error: Exception: interrupted"_s;
    QTest::newRow("rows as many as the limit")
        << QByteArray(
               R"({"op": "query", "sql": "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n )"
               R"(WHERE i < 10) SELECT i FROM n"})")
        << uR"([{"i":1},{"i":2},{"i":3},{"i":4},{"i":5},{"i":6},{"i":7},{"i":8},{"i":9},{"i":10}])"_s;
    // Together with the row before, this fixes the border: 10 rows pass and 11 fail. The answer is
    // refused as a whole, not cut to the first ten.
    QTest::newRow("one row more than the limit")
        << QByteArray(
               R"({"op": "query", "sql": "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n )"
               R"(WHERE i < 11) SELECT i FROM n"})")
        << u"error: Exception: The answer exceeds the limit of 10 rows"_s;
    // Seven rows stay under the limit of 10, and one blob of 600000 bytes is below 1048576. Two
    // already make 1200000, so it is the size of the whole answer that counts.
    QTest::newRow("rows of more bytes than the limit")
        << QByteArray(R"({"op": "query", "sql": "SELECT zeroblob(600000) FROM orders"})")
        << u"error: Exception: The answer exceeds the limit of 1 MB"_s;
    // The answer would be one short number, but the value built on the way exceeds 1048576 bytes,
    // and SQLite's own length limit rejects it. The raw string needs the delimiter j because its
    // text contains a parenthesis followed by a quote.
    QTest::newRow("one value of more bytes than the limit")
        << QByteArray(R"j({"op": "query", "sql": "SELECT length(zeroblob(2000000))"})j")
        << u"error: Exception: string or blob too big"_s;
}

// With the limits small, each is reached quickly; nothing is written, and the connection's own limits
// come back afterwards.
void TestSqliteApiService::keepsWithinItsLimits() {
    QFETCH(QByteArray, request);
    QFETCH(QString, outcome);
    // A second service on the same database and queue, so the small limits apply to its operations
    // while the fixture's service keeps its own.
    SqliteApiService limited(
        _dbService, _dbQueue,
        {.timeLimit = std::chrono::milliseconds(300), .maxRows = 10, .maxBytes = 1024 * 1024});
    runCoroutine([&]() -> QCoro::Task<> {
        const auto actual = co_await outcomeOf(limited, parseJson(request));
        CO_COMPARE(actual, outcome);
        const DatabaseConnection db = co_await database();
        // The endless update would have set the status to 'x', so a count of 0 shows that the
        // interruption left no part of it behind.
        const auto markedOrders =
            co_await queryValue(db, u"SELECT COUNT(*) FROM orders WHERE status = 'x'"_s);
        CO_COMPARE(markedOrders.integer(), std::optional<qint64>(0));
        // The very size refused under the small limit is accepted here, which shows that the
        // connection's length limit was put back after the operation.
        const auto blobLength = co_await queryValue(db, u"SELECT length(zeroblob(2000000))"_s);
        CO_COMPARE(blobLength.integer(), std::optional<qint64>(2000000));
    });
}

KORDAL_TEST_MAIN(TestSqliteApiService)
#include "tst_sqlite_api_service.moc"
