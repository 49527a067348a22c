/*
 * Sends requests to the SQLite tool endpoints of a running API server, compares status and body,
 * and then looks at the database itself. init sets up a server with seven known orders before each
 * data row and cleanup takes it down, so a row that deletes every order can't affect the next. The
 * table of requests covers reading, querying and changing rows along with the refusals. Two
 * further tests look for credentials in the database files and keep an endless query running while
 * other requests are answered.
 */
#include "api_server_fixture.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/sql_fixture.h"
#include "support/test_main.h"

#include "database/database_tools_guard.h"
#include "preferences/credential_protector.h"
#include "preferences/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Seven orders o1 to o7 (o1 to o3 ready) and a table with a two-column key.
const QString fixtureScript[] = {
    u"DROP TABLE IF EXISTS pairs"_s,
    u"CREATE TABLE pairs (a TEXT, b INTEGER, PRIMARY KEY (a, b))"_s,
    u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7) "
    u"INSERT INTO orders (id, order_id, invoice_id, amount, method, status, created_at, updated_at) "
    u"SELECT 'o' || i, 'order-' || i, 'inv-' || i, 11.0 + i, 'cash', "
    u"CASE WHEN i <= 3 THEN 'ready' ELSE 'preparing' END, '2026-01-0' || i, '2026-01-0' || i FROM n"_s,
};

// Several rows end in this text; each puts the beginning of its own endpoint's error in front of
// it.
const QByteArray refusedName =
    R"(Invalid argument(s): Invalid table name: only letters, digits and underscore allowed)";

} // namespace

// Both fields are made anew for each data row, and tests reach the database either through the
// server or directly through the fixture's dbService.
class TestSqliteHandlers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answersRequests_data();
    void answersRequests();
    void storesCredentialsProtected_data();
    void storesCredentialsProtected();
    void longQueryHoldsUpNoOtherRequest();

private:
    qint64 orderCount() const;

    // Declared before the fixture and therefore destroyed after it, in the same order that cleanup
    // uses.
    std::unique_ptr<ConsoleCapture> _console;
    std::unique_ptr<ApiServerFixture> _fixture;
};

// Qt Test calls this before every data row, not just once per test. A statement that fails ends
// init through QVERIFY.
void TestSqliteHandlers::init() {
    // The server's and the reset's console lines are no part of what these tests check.
    _console = std::make_unique<ConsoleCapture>();
    _fixture = std::make_unique<ApiServerFixture>();
    const DatabaseConnection db = waitForConnection(*_fixture->dbService);
    // The statements depend on their order: pairs is dropped before it is created, so the script
    // works whether or not the table exists.
    for (const QString &statement : fixtureScript)
        QVERIFY(awaitOrFail(queryRows(db, statement)));
}

void TestSqliteHandlers::cleanup() {
    // The server goes first, so that whatever it prints while stopping is still captured.
    _fixture.reset();
    _console.reset();
}

// Reads the count directly from the database, not through the endpoints under test. A failed
// query, a missing value or a value that is no integer gives -1, which matches no expected count.
qint64 TestSqliteHandlers::orderCount() const {
    const DatabaseConnection db = waitForConnection(*_fixture->dbService);
    return awaitOrFail(queryValue(db, u"SELECT COUNT(*) FROM orders"_s))
        .value_or(SqlValue())
        .integer()
        .value_or(-1);
}

void TestSqliteHandlers::answersRequests_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("ordersAfter");

    // ordersAfter defaults to 7, the full set, so each refused request also proves that no order
    // was lost. Only rows that add or delete orders need to name another count.
    const auto row = [](const char *name, const char *method, const char *target, const char *body,
                        int status, const QByteArray &answer, qint64 ordersAfter = 7) {
        QTest::newRow(name) << QByteArray(method) << QByteArray(target) << QByteArray(body) << status
                            << answer << ordersAfter;
    };
    // Puts the error into the JSON text without escaping it, so a message with quotation marks
    // must be passed with its backslashes already in place, as the orderBy row does.
    const auto failure = [](const QByteArray &error) {
        return R"({"success":false,"error":")" + error + "\"}";
    };

    row("tables of a fresh database in name order", "GET", "/api/sqlite/tables", "", 200,
        R"({"success":true,"data":{"tables":["items","orders","pairs","settings"]}})");
    // Only a answers pk true: SQLite numbers the key columns 1 and 2, and just the first number
    // gives true here. The index was made by SQLite for the key and so has no SQL text of its own.
    row("table info with a two-column key", "GET", "/api/sqlite/tables/pairs", "", 200,
        R"({"success":true,"data":{"tableName":"pairs","columns":[)"
        R"({"cid":0,"name":"a","type":"TEXT","notnull":false,"dflt_value":null,"pk":true},)"
        R"({"cid":1,"name":"b","type":"INTEGER","notnull":false,"dflt_value":null,"pk":false}],)"
        R"("indexes":[{"name":"sqlite_autoindex_pairs_1","sql":null}],"rowCount":0}})");
    // SQLite itself ignores letter case in table names, but this endpoint doesn't: Orders is
    // unknown although orders exists.
    row("table info of orders written Orders", "GET", "/api/sqlite/tables/Orders", "", 500,
        failure("Error getting table info: Invalid argument(s): Unknown table: Orders"));
    row("table name with a hyphen", "GET", "/api/sqlite/tables/or-ders", "", 500,
        failure("Error getting table info: " + refusedName));
    row("table name with a dot", "GET", "/api/sqlite/tables/main.orders/data", "", 500,
        failure("Error getting table data: " + refusedName));
    // %65 is the letter e, so decoding would give the valid name orders. The refusal shows that
    // the name is checked undecoded, where the percent sign isn't allowed.
    row("table name escaped in the path stays as sent", "GET", "/api/sqlite/tables/ord%65rs/data", "", 500,
        failure("Error getting table data: " + refusedName));
    // The condition decodes to status = ? and the bare word ready isn't a JSON array, so it is
    // bound whole as the single text argument.
    row("whereArgs of a bare word is the one argument", "GET",
        "/api/sqlite/tables/orders/data?columns=id&where=status%20%3D%20%3F&whereArgs=ready", "", 200,
        R"({"success":true,"data":{"success":true,"data":[{"id":"o1"},{"id":"o2"},{"id":"o3"}],)"
        R"("totalCount":3,"limit":null,"offset":null}})");
    // The arguments decode to [16,"o6"]. Amounts are 11 + i, so o6 (17) and o7 (18) exceed 16, and
    // the second argument removes o6. Swapped or wrongly typed arguments would give another
    // result.
    row("whereArgs of a number and a text binds both in order", "GET",
        "/api/sqlite/tables/orders/data?columns=id&where=amount%20%3E%20%3F%20AND%20id%20%3C%3E%20%3F"
        "&whereArgs=%5B16%2C%22o6%22%5D",
        "", 200,
        R"({"success":true,"data":{"success":true,"data":[{"id":"o7"}],"totalCount":1,"limit":null,)"
        R"("offset":null}})");
    row("a limit that is no integer gives every row and echoes null", "GET",
        "/api/sqlite/tables/pairs/data?limit=abc", "", 200,
        R"({"success":true,"data":{"success":true,"data":[],"totalCount":0,"limit":null,"offset":null}})");
    // SQLite's grammar has OFFSET only after a LIMIT, so an offset alone is a case of its own.
    // totalCount stays 7 because it counts the rows before the offset applies.
    row("an offset of 5 without a limit gives the rows after the fifth", "GET",
        "/api/sqlite/tables/orders/data?columns=id&orderBy=id&offset=5", "", 200,
        R"({"success":true,"data":{"success":true,"data":[{"id":"o6"},{"id":"o7"}],"totalCount":7,)"
        R"("limit":null,"offset":5}})");
    // The blank after the comma isn't taken as part of the column name. The limit cuts the rows to
    // one, but totalCount still reports all 7.
    row("columns as two names with a comma and a blank", "GET",
        "/api/sqlite/tables/orders/data?columns=id,%20status&orderBy=id%20DESC&limit=1", "", 200,
        R"({"success":true,"data":{"success":true,"data":[{"id":"o7","status":"preparing"}],"totalCount":7,)"
        R"("limit":1,"offset":null}})");
    row("an ordering term of another form", "GET", "/api/sqlite/tables/orders/data?orderBy=id%20sideways", "",
        500,
        failure(R"(Error getting table data: Invalid argument(s): Invalid orderBy term \"id sideways\": )"
                R"(expected a column name, optionally followed by ASC or DESC)"));
    row("a query in lower case", "POST", "/api/sqlite/query", R"({"sql": "select id from orders where id = ?",
        "args": ["o2"]})",
        200, R"({"success":true,"data":{"data":[{"id":"o2"}]}})");
    // The closing semicolon must not get in the way of the limit and offset. Skipping six of the
    // seven sorted rows leaves o7.
    row("a query with a limit and an offset", "POST", "/api/sqlite/query",
        R"({"sql": "SELECT id FROM orders ORDER BY id;", "limit": 1, "offset": 6})", 200,
        R"({"success":true,"data":{"data":[{"id":"o7"}]}})");
    // The first word decides, so this is refused with 400 although it would only read. A recursive
    // query has to stand inside a SELECT, as in the row limit case further down.
    row("a query beginning with WITH", "POST", "/api/sqlite/query",
        R"({"sql": "WITH x AS (SELECT 1) SELECT * FROM x"})", 400,
        failure("Only SELECT and PRAGMA queries are allowed in /api/sqlite/query"));
    // The raw string has a longer delimiter because the SQL ends in a parenthesis followed by a
    // quotation mark, which would close a plain raw string early.
    row("a query beginning with INSERT", "POST", "/api/sqlite/query",
        R"json({"sql": "INSERT INTO pairs VALUES ('a', 1)"})json", 400,
        failure("Only SELECT and PRAGMA queries are allowed in /api/sqlite/query"));
    row("a query beginning with DELETE", "POST", "/api/sqlite/query", R"({"sql": "DELETE FROM orders"})", 400,
        failure("Only SELECT and PRAGMA queries are allowed in /api/sqlite/query"));
    row("a query without SQL", "POST", "/api/sqlite/query", R"({"sql": null})", 400,
        failure("Missing SQL query"));
    row("a pragma that writes", "POST", "/api/sqlite/query", R"({"sql": "PRAGMA user_version=0"})", 500,
        failure(
            "Error executing query: Exception: Not allowed in a read-only query: PRAGMA user_version = 0"));
    // The first word is SELECT, so the refusal comes from the rule of one statement per query. The
    // order count of 7 confirms that the DELETE didn't run.
    row("a select followed by a delete", "POST", "/api/sqlite/query",
        R"({"sql": "SELECT 1; DELETE FROM orders"})", 500,
        failure("Error executing query: Exception: Only one SQL statement may run; text follows the first "
                "statement"));
    row("fts3_tokenizer with one argument in a query", "POST", "/api/sqlite/query",
        R"j({"sql": "SELECT fts3_tokenizer('simple')"})j", 500,
        failure("Error executing query: Exception: Not allowed in a read-only query: fts3_tokenizer()"));
    // The name is written in mixed case to show that the refusal doesn't depend on spelling; the
    // error gives it in lower case.
    row("fts3_tokenizer with two arguments in a query", "POST", "/api/sqlite/query",
        R"j({"sql": "SELECT FTS3_Tokenizer('porter', x'0102030405060708')"})j", 500,
        failure("Error executing query: Exception: Not allowed in a read-only query: fts3_tokenizer()"));
    row("load_extension in a query", "POST", "/api/sqlite/query",
        R"j({"sql": "SELECT load_extension('x')"})j", 500,
        failure("Error executing query: Exception: Not allowed in a read-only query: load_extension()"));
    // Conditions sent to the table endpoints are SQL too, so the function is refused there as
    // well, under a different message from that of the read-only query.
    row("fts3_tokenizer in the where of the rows", "GET",
        "/api/sqlite/tables/orders/data?where=fts3_tokenizer('simple')%20IS%20NOT%20NULL", "", 500,
        failure("Error getting table data: Exception: Not allowed in the database tools: fts3_tokenizer()"));
    row("fts3_tokenizer with two arguments in the where of an update", "PUT",
        "/api/sqlite/tables/orders/update",
        R"({"data": {"status": "x"}, "where": "fts3_tokenizer('simple', x'0102030405060708') IS NULL"})", 500,
        failure("Error updating rows: Exception: Not allowed in the database tools: fts3_tokenizer()"));
    row("fts3_tokenizer in the where of a delete", "DELETE", "/api/sqlite/tables/orders/delete",
        R"({"where": "length(fts3_tokenizer('porter')) > 0"})", 500,
        failure("Error deleting rows: Exception: Not allowed in the database tools: fts3_tokenizer()"));
    // The recursion yields 100001 rows, one more than the limit. The answer is an error, not a
    // list cut short at 100000.
    row("a query of more rows than an answer may hold", "POST", "/api/sqlite/query",
        R"j({"sql": "SELECT i FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100001) SELECT i FROM n)"})j",
        500, failure("Error executing query: Exception: The answer exceeds the limit of 100000 rows"));
    // 67108865 is 64 * 1024 * 1024 + 1, one byte over 64 MiB. The message is SQLite's own for a
    // value that is too large.
    row("a query of a value larger than an answer may hold", "POST", "/api/sqlite/query",
        R"j({"sql": "SELECT zeroblob(67108865)"})j", 500,
        failure("Error executing query: Exception: string or blob too big"));
    // The raw string keeps the escape as written, so the NUL arises only when the JSON is parsed.
    // SQLite stops reading SQL at a NUL, so the text behind it has to be noticed separately.
    row("text after a NUL in a query", "POST", "/api/sqlite/query",
        R"({"sql": "SELECT 1\u0000; DELETE FROM orders"})", 500,
        failure("Error executing query: Exception: Only one SQL statement may run; text follows the first "
                "statement"));
    // Cut at the NUL, the condition would be id = 'o1' and delete one order. The expected count of
    // 7 shows that the whole request is refused instead.
    row("text after a NUL in a condition", "DELETE", "/api/sqlite/tables/orders/delete",
        R"({"where": "id = 'o1'\u0000 OR 1"})", 500,
        failure("Error deleting rows: Exception: Only one SQL statement may run; text follows the first "
                "statement"));
    row("query arguments that are no array", "POST", "/api/sqlite/query", R"({"sql": "SELECT 1", "args": 1})",
        500, failure(R"(Error executing query: FormatException: \"args\" is not an array)"));
    // pairs starts out empty, so its first row gets the rowid 1, even though the table's key
    // consists of other columns. The boolean is accepted for the integer column.
    row("a successful insert answers 201", "POST", "/api/sqlite/tables/pairs/insert",
        R"({"data": {"a": "x", "b": true}})", 201,
        R"({"success":true,"data":{"success":true,"insertId":1,"message":"Row inserted successfully"}})");
    // An empty object counts as data given and fails later with 500, while a missing object, in
    // the next row, is turned away with 400.
    row("insert of an empty data object", "POST", "/api/sqlite/tables/orders/insert", R"({"data": {}})", 500,
        failure("Error inserting row: Invalid argument(s): The data names no column"));
    row("insert without data", "POST", "/api/sqlite/tables/orders/insert", "{}", 400,
        failure("Missing data"));
    row("insert of an array value", "POST", "/api/sqlite/tables/pairs/insert", R"({"data": {"a": [1]}})", 500,
        failure(
            "Error inserting row: Invalid argument(s): A value must be text, a number, a boolean or null, "
            "not array"));
    // All seven rows change, yet the number of orders stays 7, so the default count applies.
    row("update without where changes every row", "PUT", "/api/sqlite/tables/orders/update",
        R"({"data": {"status": "delivered"}})", 200,
        R"({"success":true,"data":{"success":true,"rowsAffected":7,"message":"Rows updated successfully"}})");
    row("update with a where that is no text", "PUT", "/api/sqlite/tables/orders/update",
        R"({"data": {"status": "delivered"}, "where": 1})", 500,
        failure(R"(Error updating rows: FormatException: \"where\" is not text)"));
    // A body that is a valid object without a condition means every row, hence 0 orders
    // afterwards. Compare the request without a body below, which must delete nothing.
    row("delete with the body {} deletes every row", "DELETE", "/api/sqlite/tables/orders/delete", "{}", 200,
        R"({"success":true,"data":{"success":true,"rowsAffected":7,"message":"Rows deleted successfully"}})",
        0);
    // o1 to o3 are ready, so three of the seven go and four remain.
    row("delete with a condition", "DELETE", "/api/sqlite/tables/orders/delete",
        R"({"where": "status = ?", "whereArgs": ["ready"]})", 200,
        R"({"success":true,"data":{"success":true,"rowsAffected":3,"message":"Rows deleted successfully"}})",
        4);
    // An empty body is not JSON, and the failure must come before any row is touched. The star
    // marks the text as a beginning only; the comparison drops it together with the closing
    // quotation mark and brace, three characters in all.
    row("delete without a body deletes nothing", "DELETE", "/api/sqlite/tables/orders/delete", "", 500,
        failure("Error deleting rows: FormatException: ") + "*");
    // A bare word is accepted as an argument in the address of a GET request, but in a JSON body
    // whereArgs must be an array.
    row("delete with whereArgs that are no array deletes nothing", "DELETE",
        "/api/sqlite/tables/orders/delete", R"({"where": "id = ?", "whereArgs": "o1"})", 500,
        failure(R"(Error deleting rows: FormatException: \"whereArgs\" is not an array)"));
}

void TestSqliteHandlers::answersRequests() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(qint64, ordersAfter);

    const RawHttpResponse response = _fixture->send(method, target, body);
    QCOMPARE(response.statusCode, status);
    // An answer ending in "*" gives only the beginning of the error text (the parser's own words follow).
    if (answer.endsWith("\"}*"))
        QVERIFY2(response.body.startsWith(answer.chopped(3)), response.body.constData());
    else
        QCOMPARE(response.body, answer);
    // The count is checked for refused requests too, since an error answer alone doesn't prove
    // that nothing was changed.
    QCOMPARE(orderCount(), ordersAfter);
    // The server must still answer after the request, whatever came of it.
    QCOMPARE(_fixture->send("GET", "/api/health").statusCode, 200);
}

void TestSqliteHandlers::storesCredentialsProtected_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("key");

    const QByteArray updated =
        R"({"success":true,"data":{"success":true,"rowsAffected":1,"message":"Rows updated successfully"}})";
    // The test puts two rows into settings before it sends the request, so this one becomes the
    // third, and insertId is 3.
    QTest::newRow("insert of a credential row")
        << QByteArray("POST") << QByteArray("/api/sqlite/tables/settings/insert")
        << QByteArray(R"({"data": {"key": "api_server_auth_secret", "value": "plain-secret-1", )"
                      R"("updated_at": "2026-01-01"}})")
        << 201
        << QByteArray(
               R"({"success":true,"data":{"success":true,"insertId":3,"message":"Row inserted successfully"}})")
        << u"api_server_auth_secret"_s;
    // The credential key appears only as an argument of the condition, not in the data. The column
    // is written Value to check that letter case in its name doesn't let the text through
    // unprotected.
    QTest::newRow("update of a credential row by its key")
        << QByteArray("PUT") << QByteArray("/api/sqlite/tables/settings/update")
        << QByteArray(
               R"({"data": {"Value": "plain-secret-1"}, "where": "key = ?", "whereArgs": ["external_api_key"]})")
        << 200 << updated << u"external_api_key"_s;
    // The row matched is the ordinary one, but the update renames it to a credential key, so its
    // value must be protected under the new key.
    QTest::newRow("update naming the credential key in its data")
        << QByteArray("PUT") << QByteArray("/api/sqlite/tables/settings/update")
        << QByteArray(
               R"({"data": {"key": "openai_api_key", "value": "plain-secret-1"}, "where": "key = 'plain'"})")
        << 200 << updated << u"openai_api_key"_s;
}

// Whoever writes a credential into the settings table, it reaches the file protected; other rows keep
// their plain values.
void TestSqliteHandlers::storesCredentialsProtected() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, key);

    const DatabaseConnection db = waitForConnection(*_fixture->dbService);
    // These rows are written directly, not through the server. One is a credential for the update
    // case; the other holds the same plain text as an ordinary setting, to show that only
    // credentials are changed.
    QVERIFY(
        awaitOrFail(queryRows(db, u"INSERT INTO settings (key, value, updated_at) VALUES "
                                  u"('external_api_key', 'old', 'x'), ('plain', 'plain-secret-1', 'x')"_s)));
    const RawHttpResponse response = _fixture->send(method, target, body);
    QCOMPARE(response.statusCode, status);
    QCOMPARE(response.body, answer);

    const auto storedValue =
        awaitOrFail(queryValue(db, u"SELECT value FROM settings WHERE key = ?"_s, {key}));
    QVERIFY(storedValue);
    const QString stored = storedValue->text().value_or(QString());
    QVERIFY2(CredentialProtector::isProtected(stored), qPrintable(stored));
    // Looking protected isn't enough: the stored text must also give back the value sent when
    // revealed under the same key.
    QCOMPARE(PreferenceStore::instance().credentials().reveal(key, stored), u"plain-secret-1"_s);
    // The database is closed before its files are read, so that the bytes counted below are those
    // left on disk once it is no longer in use.
    QVERIFY(awaitOrFail(_fixture->dbService->close()));
    QDir folder = QFileInfo(db.path()).dir();
    qsizetype plainCopies = 0;
    // The pattern also takes in files SQLite keeps beside the database, such as a write-ahead log,
    // since a plain copy there would count as well.
    for (const QString &name : folder.entryList({u"orders.db*"_s}, QDir::Files)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        plainCopies += file.readAll().count("plain-secret-1");
    }
    // Only the row that is no credential holds it in the clear.
    QCOMPARE(plainCopies, key == u"openai_api_key" ? 0 : 1);
}

// The tools' reads run beside the shared worker: health, status and order intake answer while a
// query runs, until its time limit ends it.
void TestSqliteHandlers::longQueryHoldsUpNoOtherRequest() {
    // The query gets a connection of its own, written to without waiting for the answer, so the
    // requests below run while it is still being worked on.
    const auto querying = _fixture->connect();
    // The recursion has no end condition and count(*) needs every row, so the query can't finish
    // by itself; only the time limit stops it.
    querying->write(ApiServerFixture::requestBytes(
        "POST", "/api/sqlite/query",
        R"j({"sql": "SELECT count(*) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n)"})j"));
    QCOMPARE(_fixture->send("GET", "/api/health").statusCode, 200);
    QCOMPARE(_fixture->send("GET", "/api/status").statusCode, 200);
    QFile order(QStringLiteral(KORDAL_TEST_DATA_DIR "/../../models/data/newer_order.json"));
    QVERIFY(order.open(QIODevice::ReadOnly));
    QCOMPARE(_fixture->send("POST", "/api/orders", order.readAll()).statusCode, 201);
    // Seven orders from the fixture and the one just posted: the new order is really stored while
    // the query runs, not merely acknowledged.
    QCOMPARE(orderCount(), 8);
    // This gives the checks above their meaning: had the query already been answered, they would
    // not show that requests run beside it.
    QCOMPARE(querying->completeResponses(), 0);

    // Taken from the default limits, so the wait follows if they change. The ten extra seconds
    // leave room for the query to stop and the answer to arrive.
    const auto timeLimit = DatabaseToolsLimits().timeLimit;
    QVERIFY(querying->waitForResponses(1, timeLimit + std::chrono::seconds(10)));
    QCOMPARE(querying->responses().first().statusCode, 500);
    // The word interrupted is SQLite's own message for a statement stopped from outside, which
    // tells this ending apart from a refusal or a row limit.
    QCOMPARE(querying->responses().first().body,
             R"({"success":false,"error":"Error executing query: Exception: interrupted"})");
}

KORDAL_TEST_MAIN(TestSqliteHandlers)
#include "tst_sqlite_handlers.moc"
