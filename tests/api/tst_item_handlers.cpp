/*
 * Drives the /api/items endpoint over HTTP and checks the status, the exact answer and what ends
 * up in the catalogue. For each data row, init() starts a fresh fixture and empties item_routings,
 * then the test sends its requests through that fixture. The import test reads the table back
 * through storedItems(), which uses its own ItemDatabaseService and so does not depend on what the
 * server claims. The paging test fills the table through the import endpoint first. Both compare
 * against exact contents or totals, so they need the table to be empty when a row starts.
 */
#include "api_server_fixture.h"
#include "database/item_database_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/sql_fixture.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The stored catalogue as "itemId: itemData" lines, in item id order.
QStringList storedItems() {
    // value_or() returns the list by value, so the loop keeps it alive although the awaited result
    // is a temporary. A missing result reads as an empty list.
    ItemDatabaseService catalogue;
    QStringList lines;
    for (const Json &item : awaitOrFail(catalogue.getItemsPaginated(-1)).value_or(QList<Json>()))
        lines.append(toQString(item["itemId"]) + u": "_s + dumpJsonText(item["itemData"]));
    return lines;
}

// The number is padded to three digits so that text order equals number order: 1 gives i001 and
// 120 gives i120. Beyond 999 this breaks, because i1000 sorts before i999.
QByteArray itemsBody(int count) {
    Json items = Json::array();
    for (int number = 1; number <= count; ++number)
        items.push_back(Json{{"itemId", u"i%1"_s.arg(qlonglong(number), 3, 10, QChar(u'0')).toStdString()},
                             {"itemName", "Pita"}});
    return dumpJson({{"items", items}});
}

} // namespace

class TestItemHandlers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, not once per test function, so rows
    // cannot see each other's items.
    void init();
    void cleanup();
    void importsItems_data();
    void importsItems();
    void readsPages_data();
    void readsPages();

private:
    // Declared before _fixture, so that the fixture is also destroyed first when the members are
    // torn down without cleanup().
    std::unique_ptr<ConsoleCapture> _console;
    std::unique_ptr<ApiServerFixture> _fixture;
};

void TestItemHandlers::init() {
    // The server's and the catalogue's console lines are no part of what these tests check.
    _console = std::make_unique<ConsoleCapture>();
    // Created after the capture, so that lines printed while the server starts are caught too.
    _fixture = std::make_unique<ApiServerFixture>();
    ItemDatabaseService catalogue;
    QVERIFY(awaitOrFail(queryRows(waitForConnection(catalogue), u"DELETE FROM item_routings"_s)));
}

void TestItemHandlers::cleanup() {
    // The server goes before the capture, so that whatever it prints while stopping is still
    // caught.
    _fixture.reset();
    _console.reset();
}

// Answers are compared byte for byte, so key order and escaping in these literals matter.
void TestItemHandlers::importsItems_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("stored");

    // The first element is stored under its Code. The nameless object and the bare 5 have no
    // identifier and are skipped without an error, which leaves a count of 1.
    QTest::newRow("an element with only a code, one without any identifier")
        << QByteArray(R"({"items": [{"Code": "C7", "name": "Falafel"}, {"name": "nameless"}, 5]})") << 200
        << QByteArray(R"({"success":true,"data":{"message":"Items imported successfully","count":1}})")
        << QStringList({uR"(C7: {"Code":"C7","name":"Falafel"})"_s});
    // The number 42 becomes the text id "42", while the stored data keeps it as a number. A null
    // itemId counts as absent, so the second element takes its id from _id.
    QTest::newRow("an itemId as a number and a null itemId before an _id")
        << QByteArray(R"({"items": [{"itemId": 42}, {"itemId": null, "_id": "x1"}]})") << 200
        << QByteArray(R"({"success":true,"data":{"message":"Items imported successfully","count":2}})")
        << QStringList({uR"(42: {"itemId":42})"_s, uR"(x1: {"itemId":null,"_id":"x1"})"_s});
    QTest::newRow("an empty body") << QByteArray() << 400
                                   << QByteArray(R"({"success":false,"error":"Request body is required"})")
                                   << QStringList();
    QTest::newRow("an empty list") << QByteArray(R"({"items": []})") << 400
                                   << QByteArray(R"({"success":false,"error":"Items array is required"})")
                                   << QStringList();
    QTest::newRow("no list") << QByteArray(R"({"products": [{"itemId": "a"}]})") << 400
                             << QByteArray(R"({"success":false,"error":"Items array is required"})")
                             << QStringList();
    // A missing or empty list is answered with 400, but a list key of the wrong type is answered
    // with 500, as is a body that is not an object.
    QTest::newRow("a list key holding an object")
        << QByteArray(R"({"items": {"itemId": "a"}})") << 500
        << QByteArray(
               R"({"success":false,"error":"Error importing items: FormatException: \"items\" is not an array"})")
        << QStringList();
    QTest::newRow("a body that is no object")
        << QByteArray(R"([{"itemId": "a"}])") << 500
        << QByteArray(
               R"({"success":false,"error":"Error importing items: FormatException: The request body is not a JSON object"})")
        << QStringList();
    // Item a is valid and comes first, yet it must not be stored either: the import takes effect
    // as a whole or not at all.
    QTest::newRow("one bad element stores nothing of the import")
        << QByteArray(R"({"items": [{"itemId": "a"}, {"itemId": "b", "routingList": "K1"}]})") << 500
        << QByteArray(
               R"({"success":false,"error":"Error importing items: FormatException: Item b: \"routingList\" is not an array"})")
        << QStringList();
}

void TestItemHandlers::importsItems() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, stored);

    const RawHttpResponse response = _fixture->send("POST", "/api/items", body);
    QCOMPARE(response.statusCode, status);
    QCOMPARE(response.body, answer);
    QCOMPARE(storedItems(), stored);
}

void TestItemHandlers::readsPages_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("firstItem");
    QTest::addColumn<QByteArray>("counts");

    // With 120 items stored, count is the size of the page and total the size of the table, so the
    // two differ here.
    QTest::newRow("a limit that is no integer gives pages of 100")
        << QByteArray("/api/items?limit=abc") << u"i001"_s
        << QByteArray(R"("count":100,"total":120,"offset":0,"limit":100)");
    // The offset is the number of items skipped: 110 passes over i001 to i110, and the page starts
    // at i111.
    QTest::newRow("an offset and a limit") << QByteArray("/api/items?offset=110&limit=5") << u"i111"_s
                                           << QByteArray(R"("count":5,"total":120,"offset":110,"limit":5)");
    // Only the exact text "false" reverses the order. FALSE still starts at i001, while the next
    // row starts at i120.
    QTest::newRow("ascending false in capitals sorts ascending")
        << QByteArray("/api/items?ascending=FALSE&limit=1") << u"i001"_s
        << QByteArray(R"("count":1,"total":120,"offset":0,"limit":1)");
    QTest::newRow("ascending false sorts descending")
        << QByteArray("/api/items?ascending=false&limit=1&orderBy=item_id") << u"i120"_s
        << QByteArray(R"("count":1,"total":120,"offset":0,"limit":1)");
    // %3B is an encoded semicolon. The unknown ordering is dropped without an error, but
    // ascending=false still applies, so i120 comes first.
    QTest::newRow("an ordering that is no column sorts in the default order")
        << QByteArray("/api/items?orderBy=item_name%3BDROP&ascending=false&limit=1") << u"i120"_s
        << QByteArray(R"("count":1,"total":120,"offset":0,"limit":1)");
}

void TestItemHandlers::readsPages() {
    QFETCH(QByteArray, target);
    QFETCH(QString, firstItem);
    QFETCH(QByteArray, counts);

    QCOMPARE(_fixture->send("POST", "/api/items", itemsBody(120)).statusCode, 200);
    const RawHttpResponse response = _fixture->send("GET", target);
    QCOMPARE(response.statusCode, 200);
    const Json answer = parseJson(response.body);
    QCOMPARE(toQString(answer["data"]["items"][0]["itemId"]), firstItem);
    // The counts come last in the data object, so the two braces close that object and the answer.
    // Matching the end avoids spelling out up to 100 items, and a failure prints the last 80
    // bytes.
    QVERIFY2(response.body.endsWith(counts + "}}"), response.body.right(80).constData());
}

KORDAL_TEST_MAIN(TestItemHandlers)
#include "tst_item_handlers.moc"
