/*
 * Imports printers through POST /api/printers and lists them through GET, checking the answers and
 * what the database holds afterwards. The import rows compare the expected ids with storedIds,
 * which reads the table without going through the server, so a refused import must also leave
 * nothing behind. The filter rows import threePrinters first and then read the list. Each row
 * starts from an empty table, because init runs again before it.
 */
#include "api_server_fixture.h"
#include "database/printer_database_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/sql_fixture.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fields overlap so that the filters can be told apart: branch b1 holds p1 and p3, customer c1
// holds p1 and p2, and both together would leave p1 alone. The names rise in the same order as the
// ids, so a list by name reads p1, p2, p3.
const QByteArray threePrinters = R"({"printers": [
    {"_id": "p1", "name": "Bar", "customer_id": "c1", "branch_id": "b1", "valid": true},
    {"_id": "p2", "name": "Grill", "customer_id": "c1", "branch_id": "b2", "valid": false},
    {"_id": "p3", "name": "Oven", "customer_id": "c2", "branch_id": "b1", "valid": true}]})";

// The stored printers' ids, by name.
QStringList storedIds() {
    PrinterDatabaseService printers;
    QStringList ids;
    // A read that yields no value counts as an empty list.
    for (const Json &printer : awaitOrFail(printers.getAllPrinters()).value_or(QList<Json>()))
        ids.append(toQString(printer["_id"]));
    return ids;
}

} // namespace

class TestPrinterHandlers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importsPrinters_data();
    void importsPrinters();
    void filtersPrinters_data();
    void filtersPrinters();

private:
    std::unique_ptr<ConsoleCapture> _console;
    std::unique_ptr<ApiServerFixture> _fixture;
};

void TestPrinterHandlers::init() {
    // The server's console lines are no part of what these tests check.
    _console = std::make_unique<ConsoleCapture>();
    _fixture = std::make_unique<ApiServerFixture>();
    PrinterDatabaseService printers;
    // Printers left by an earlier row would otherwise count in storedIds and in the total.
    QVERIFY(awaitOrFail(queryRows(waitForConnection(printers), u"DELETE FROM printers"_s)));
}

void TestPrinterHandlers::cleanup() {
    // The server goes before the capture, so what it prints while stopping is still caught.
    _fixture.reset();
    _console.reset();
}

// Of the six elements in the first row three are stored: a null _id falls back to id, and the
// number 3 becomes the text "3". An empty _id does not fall back, so p5 is left out, as are the
// element without an id and the bare text "p6".
void TestPrinterHandlers::importsPrinters_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("stored");

    // A printer identified by "id" alone is stored under it, so the count says what was written.
    QTest::newRow("identified by _id, by id alone, by id with a null _id, and not at all")
        << QByteArray(R"({"printers": [{"_id": "p1", "name": "A"}, {"id": "p2", "name": "B"},
                      {"_id": null, "id": 3, "name": "C"}, {"name": "D"}, {"_id": "", "id": "p5"}, "p6"]})")
        << 200
        << QByteArray(R"({"success":true,"data":{"message":"Printers imported successfully","count":3}})")
        << QStringList({u"p1"_s, u"p2"_s, u"3"_s});
    QTest::newRow("an empty body") << QByteArray() << 400
                                   << QByteArray(R"({"success":false,"error":"Request body is required"})")
                                   << QStringList();
    QTest::newRow("an empty list") << QByteArray(R"({"printers": []})") << 400
                                   << QByteArray(R"({"success":false,"error":"Printers array is required"})")
                                   << QStringList();
    // Unlike an absent body or an empty list, which give 400, a value of the wrong type gives 500
    // with the text of the FormatException.
    QTest::newRow("a list key holding text")
        << QByteArray(R"({"printers": "p1"})") << 500
        << QByteArray(
               R"({"success":false,"error":"Error importing printers: FormatException: \"printers\" is not an array"})")
        << QStringList();
    // p1 is sound and comes first, yet it must not be stored: the import succeeds as a whole or
    // not at all.
    QTest::newRow("one bad element stores nothing of the import")
        << QByteArray(R"({"printers": [{"_id": "p1"}, {"_id": "p2", "routingList": 7}]})") << 500
        << QByteArray(R"({"success":false,"error":"Error importing printers: FormatException: )"
                      R"(Printer p2: \"routingList\" is not a list"})")
        << QStringList();
}

void TestPrinterHandlers::importsPrinters() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, stored);

    const RawHttpResponse response = _fixture->send("POST", "/api/printers", body);
    QCOMPARE(response.statusCode, status);
    QCOMPARE(response.body, answer);
    QCOMPARE(storedIds(), stored);
}

void TestPrinterHandlers::filtersPrinters_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("all") << QByteArray("/api/printers") << QStringList({u"p1"_s, u"p2"_s, u"p3"_s});
    // With both filters applied the list would be p1 alone; p3 shows that the customer is ignored
    // once a branch is given.
    QTest::newRow("by branch and customer filters by branch only")
        << QByteArray("/api/printers?branchId=b1&customerId=c1") << QStringList({u"p1"_s, u"p3"_s});
    QTest::newRow("an empty branch falls to the customer")
        << QByteArray("/api/printers?branchId=&customerId=c1") << QStringList({u"p1"_s, u"p2"_s});
    QTest::newRow("valid only") << QByteArray("/api/printers?validOnly=true")
                                << QStringList({u"p1"_s, u"p3"_s});
    // The value is compared with its case, so TRUE does not turn the filter on.
    QTest::newRow("valid only in capitals lists all")
        << QByteArray("/api/printers?validOnly=TRUE") << QStringList({u"p1"_s, u"p2"_s, u"p3"_s});
}

void TestPrinterHandlers::filtersPrinters() {
    QFETCH(QByteArray, target);
    QFETCH(QStringList, ids);

    QCOMPARE(_fixture->send("POST", "/api/printers", threePrinters).statusCode, 200);
    const RawHttpResponse response = _fixture->send("GET", target);
    QCOMPARE(response.statusCode, 200);
    const Json data = parseJson(response.body)["data"];
    QStringList listed;
    for (const Json &printer : data["printers"])
        listed.append(toQString(printer["_id"]));
    QCOMPARE(listed, ids);
    // The count follows the filter, while the total stays at the three printers stored.
    QCOMPARE(data["count"].get<qint64>(), ids.size());
    QCOMPARE(data["total"].get<qint64>(), 3);
}

KORDAL_TEST_MAIN(TestPrinterHandlers)
#include "tst_printer_handlers.moc"
