/*
 * Checks where the routing codes of an item come from and how they turn into printer names. The
 * catalogue database is preferred, item_routes.json is used when the catalogue gives nothing, and
 * each code is then replaced by the name of a printer that carries it. A service remembers which
 * source its routes were loaded from, and that decides whether later look-ups ask the catalogue
 * again. The helpers fill these sources inside a temporary home, and cleanup() closes the
 * databases before the home goes. Log lines are compared as well, since an empty result alone does
 * not show why nothing was found.
 */
#include "database/item_database_service.h"
#include "database/printer_database_service.h"
#include "services/routing/item_routing_service.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/sql_fixture.h"
#include "support/statement_trace.h"
#include "support/temporary_home.h"
#include "support/test_main.h"
#include "utils/paths.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QString routingFile(const QString &name) {
    return Paths::join(Paths::documents(), {u"pos_import"_s, u"routing"_s, name});
}

// A failed QVERIFY here leaves this helper only; the test is marked as failed but runs on. The
// folder has to be made first, as a new home does not have it. The file is closed when the
// function returns, so its text is on disk before a service reads it.
void writeRoutesFile(const QString &text) {
    QVERIFY(QDir().mkpath(QFileInfo(routingFile(u"item_routes.json"_s)).path()));
    QFile file(routingFile(u"item_routes.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// The list may mix strings and numbers, which lets a test store codes that are not text.
Json catalogueItem(const QString &id, Json routingList) {
    return {{"itemId", id.toStdString()}, {"routingList", std::move(routingList)}};
}

// The list is taken by value, so it lives in the coroutine's frame for as long as the import is
// suspended. The importing service is gone afterwards: the tests rely on other instances finding
// what it stored.
QCoro::Task<> importCatalogue(QList<Json> items) {
    ItemDatabaseService catalogue;
    co_await catalogue.batchInsertItems(std::move(items));
}

// Grill carries P1; Bar carries nothing that the tests ask for.
QCoro::Task<> importPrinters() {
    PrinterDatabaseService printers;
    const QList<Json> list = {{{"_id", "1"}, {"name", "Grill"}, {"routingList", {"P1"}}},
                              {{"_id", "2"}, {"name", "Bar"}, {"routingList", {"B1"}}}};
    co_await printers.batchInsertPrinters(list);
}

// Closes the catalogue and printers connections of this test's Documents folder, when they were opened.
QCoro::Task<> closeConnections() {
    // The file's presence is the sign that the database was opened. Asking for the connection
    // without this check would open a database just to close it again.
    if (QFile::exists(routingFile(u"items_routing.db"_s)))
        co_await (co_await ItemDatabaseService().database()).close();
    if (QFile::exists(routingFile(u"printers.db"_s)))
        co_await (co_await PrinterDatabaseService().database()).close();
}

const auto routesOf1234 = uR"({"items": [{"itemId": "1234", "routingList": ["P1", "P2"]}]})"_s;

} // namespace

class TestItemRoutingService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findsCodesInEachSource_data();
    void findsCodesInEachSource();
    void normalisesItemCodes_data();
    void normalisesItemCodes();
    void emptyCodeReadsNoSource();
    void namesComeFromPrintersInNameOrder();
    void readsRoutesFileEntries_data();
    void readsRoutesFileEntries();
    void triesAgainWhenNothingLoaded();
    void asksCatalogueFirstOnceLoadedFromIt();
    void neverAsksCatalogueOnceLoadedFromFile();
    void lookUpsShareOneLoad();
    void lookUpOutlivesItsService();

private:
    // Made anew for each test, so no routes file or database is carried over to the next one.
    std::optional<TemporaryHome> _home;
};

void TestItemRoutingService::init() {
    _home.emplace();
}

// The connections are closed while the home still exists; otherwise they would hold files in a
// folder that is being removed.
void TestItemRoutingService::cleanup() {
    runCoroutine([]() -> QCoro::Task<> { co_await closeConnections(); });
    _home.reset();
}

// "P1" belongs to the printer Grill and becomes its name. No printer carries "P2", so the code
// itself stands in the list of names.
void TestItemRoutingService::findsCodesInEachSource_data() {
    QTest::addColumn<bool>("inCatalogue");
    QTest::addColumn<bool>("inFile");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("lines");

    const QStringList codes = {u"P1"_s, u"P2"_s};
    const QStringList names = {u"Grill"_s, u"P2"_s};
    const QString noRoutes = u"getItemRoutingList: No routes loaded"_s;
    QTest::newRow("catalogue") << true << false << codes << names << QStringList();
    // The catalogue wins over the file.
    QTest::newRow("catalogue and file") << true << true << codes << names << QStringList();
    QTest::newRow("file only") << false << true << codes << names << QStringList();
    // The line is expected twice because two services look the item up, one for codes and one for
    // names, and each finds nothing to load.
    QTest::newRow("neither") << false << false << QStringList() << QStringList()
                             << QStringList{noRoutes, noRoutes};
}

void TestItemRoutingService::findsCodesInEachSource() {
    QFETCH(bool, inCatalogue);
    QFETCH(bool, inFile);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, lines);

    // When the catalogue has the item too, the file gives it the code "F1" instead. A result of
    // "P1" and "P2" then shows that the file was not used.
    if (inFile)
        writeRoutesFile(inCatalogue ? uR"({"items": [{"itemId": "1234", "routingList": ["F1"]}]})"_s
                                    : routesOf1234);
    runCoroutine([&]() -> QCoro::Task<> {
        co_await importPrinters();
        if (inCatalogue) {
            const QList<Json> items = {catalogueItem(u"1234"_s, {"P1", "P2"}), catalogueItem(u"99"_s, {"X"})};
            co_await importCatalogue(items);
        }
        // Capturing starts after the imports, so whatever they may log does not get into the
        // comparison.
        ConsoleCapture console;
        ItemRoutingService listing;
        const auto foundCodes = co_await listing.getItemRoutingList(u"1234"_s);
        CO_COMPARE(foundCodes, codes);
        // A second service, so that the names also start from a first load and not from routes the
        // other one has already read.
        ItemRoutingService naming;
        const auto foundNames = co_await naming.getItemRoutingNames(u"1234"_s);
        CO_COMPARE(foundNames, names);
        CO_COMPARE(console.lines(), lines);
    });
}

void TestItemRoutingService::normalisesItemCodes_data() {
    QTest::addColumn<QString>("itemCode");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("lines");

    const QString removed = u"ItemRoutingService: Removed \"%1\" suffix from itemId: %2 -> %3"_s;
    QTest::newRow("_TA suffix") << u"1234_TA"_s << QStringList{u"P1"_s}
                                << QStringList{removed.arg(u"_TA", u"1234_TA", u"1234")};
    QTest::newRow("TA suffix") << u"1234TA"_s << QStringList{u"P1"_s}
                               << QStringList{removed.arg(u"TA", u"1234TA", u"1234")};
    // The suffix is cut by its letters alone: "PITA" loses its ending like any other code and is
    // looked up as "PI", which the routes file lists with "P3".
    QTest::newRow("TA ending a word")
        << u"PITA"_s << QStringList{u"P3"_s} << QStringList{removed.arg(u"TA", u"PITA", u"PI")};
    QTest::newRow("lower-case ta is kept") << u"1234ta"_s << QStringList{u"P4"_s} << QStringList();
    // Blanks are trimmed without a log line; only a removed suffix is reported.
    QTest::newRow("blanks around") << u" 1234 "_s << QStringList{u"P1"_s} << QStringList();
}

void TestItemRoutingService::normalisesItemCodes() {
    QFETCH(QString, itemCode);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, lines);

    // From the file, so that only the routing service's own normalisation is at work.
    writeRoutesFile(
        uR"({"items": [{"itemId": "1234", "routingList": ["P1"]}, {"itemId": "PI", "routingList": ["P3"]},
                                   {"itemId": "1234ta", "routingList": ["P4"]}]})"_s);
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemRoutingService service;
        const auto foundCodes = co_await service.getItemRoutingList(itemCode);
        CO_COMPARE(foundCodes, codes);
    });
    QCOMPARE(console.lines(), lines);
}

// The file's one entry has no item id. If an empty code were looked up at all, it could be taken
// to match that entry, so it has to be turned away before a source is read.
void TestItemRoutingService::emptyCodeReadsNoSource() {
    writeRoutesFile(uR"({"items": [{"routingList": ["P1"]}]})"_s);
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemRoutingService service;
        const auto foundCodes = co_await service.getItemRoutingList(QString());
        CO_COMPARE(foundCodes, QStringList());
        const auto foundNames = co_await service.getItemRoutingNames(QString());
        CO_COMPARE(foundNames, QStringList());
    });
    // The look-up of names logs the same line as the one for codes, because it gets its codes that
    // way.
    QCOMPARE(console.lines(),
             QStringList({u"getItemRoutingList: Empty itemId"_s, u"getItemRoutingList: Empty itemId"_s}));
    // Neither database was opened.
    QVERIFY(!QFile::exists(routingFile(u"items_routing.db"_s)));
    // The printers stay unopened too: without codes there is nothing to name.
    QVERIFY(!QFile::exists(routingFile(u"printers.db"_s)));
}

// Three printers carry "K1", and Zeta was stored first, yet Alpha is used because it comes first
// by name. Alpha's " K2 " matches after trimming, and the number 4 matches Beta's 4 once both are
// read as text. "K9" has no printer and stays a code.
void TestItemRoutingService::namesComeFromPrintersInNameOrder() {
    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService printers;
        const QList<Json> list = {
            parseJson(uR"({"_id": "1", "name": "Zeta", "routingList": ["K1"]})"_s),
            parseJson(uR"({"_id": "2", "name": "Alpha", "routingList": ["K1", " K2 "]})"_s),
            parseJson(uR"({"_id": "3", "name": "", "routingList": ["K3"]})"_s),
            parseJson(uR"({"_id": "4", "routingList": ["K3"]})"_s),
            parseJson(uR"({"_id": "5", "name": "Beta", "routingList": [4, "K1"]})"_s),
        };
        co_await printers.batchInsertPrinters(list);
        const QList<Json> items = {catalogueItem(u"A"_s, {"K1", "K2", "K3", "K1", 4, "K9"})};
        co_await importCatalogue(items);
        ItemRoutingService service;
        // Repeats stay; a printer without a name never matches, so K3 stays a code.
        const QStringList names = {u"Alpha"_s, u"Alpha"_s, u"K3"_s, u"Alpha"_s, u"Beta"_s, u"K9"_s};
        const auto namesOnFirstLoad = co_await service.getItemRoutingNames(u"A"_s);
        CO_COMPARE(namesOnFirstLoad, names);
        // Once loaded, the catalogue is asked by code.
        const auto namesByCode = co_await service.getItemRoutingNames(u"A"_s);
        // The second look-up takes another path than the first, so both paths have to read the
        // stored codes alike, the repeat and the number included.
        CO_COMPARE(namesByCode, names);
    });
}

// Every row looks up item "7". Rows without log lines found an entry with a list; the others
// differ in how far the reading got: no usable file, a file without a list of items, or a list
// without the item.
void TestItemRoutingService::readsRoutesFileEntries_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("lines");

    const QStringList none;
    // " 7 " is trimmed to "7" and the number 8 becomes "8". The object without an id, the blank
    // text and the null give no code and are dropped, without spoiling the rest of the list.
    QTest::newRow("object codes by their id")
        << uR"({"items": [{"itemId": "7", "routingList": [{"id": " 7 "}, {"name": "x"}, 8, " ", null]}]})"_s
        << QStringList{u"7"_s, u"8"_s} << none;
    QTest::newRow("item id as a number with blanks")
        << uR"({"items": [{"itemId": 7, "routingList": ["A"]}]})"_s << QStringList{u"A"_s} << none;
    QTest::newRow("item id as text with blanks")
        << uR"({"items": [{"itemId": " 7 ", "routingList": ["B"]}]})"_s << QStringList{u"B"_s} << none;
    QTest::newRow("entry without a list is passed over")
        << uR"({"items": [{"itemId": "7", "routingList": "K1"}, {"itemId": "7", "routingList": ["K2"]}]})"_s
        << QStringList{u"K2"_s} << none;
    // An empty list is an answer: the item is known and goes nowhere. The search stops there, and
    // nothing is logged as missing.
    QTest::newRow("first entry with a list wins even when empty")
        << uR"({"items": [{"itemId": "7", "routingList": []}, {"itemId": "7", "routingList": ["K2"]}]})"_s
        << QStringList() << none;
    QTest::newRow("entries that are no objects")
        << uR"({"items": ["7", 7, {"itemId": "7", "routingList": ["K3"]}]})"_s << QStringList{u"K3"_s}
        << none;
    QTest::newRow("item not in the file")
        << uR"({"items": [{"itemId": "8", "routingList": ["K"]}]})"_s << none
        << QStringList{u"getItemRoutingList: Item 7 not found in routes"_s};
    const QStringList noItems = {u"getItemRoutingList: No items in routes or items is not a List"_s};
    QTest::newRow("items not a list") << uR"({"items": {"itemId": "7"}})"_s << none << noItems;
    QTest::newRow("no items") << u"{}"_s << none << noItems;
    const QStringList noRoutes = {u"getItemRoutingList: No routes loaded"_s};
    // A top level that is no object is treated like a file that cannot be read, hence "No routes
    // loaded" and not the line about items.
    QTest::newRow("top level a list") << uR"([{"itemId": "7", "routingList": ["K"]}])"_s << none << noRoutes;
    QTest::newRow("not JSON") << uR"({"items": [)"_s << none << noRoutes;
    QTest::newRow("not UTF-8") << QString::fromLatin1("{\"items\": [{\"itemId\": \"7\xff\"}]}") << none
                               << noRoutes;
}

void TestItemRoutingService::readsRoutesFileEntries() {
    QFETCH(QString, file);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, lines);

    // The row for bad UTF-8 is known by the character 0xFF. It must be written as Latin-1, one
    // byte per character: through toUtf8() the character would become the valid pair C3 BF, and
    // the file would no longer be broken.
    if (file.contains(QChar(0xff))) {
        QVERIFY(QDir().mkpath(QFileInfo(routingFile(u"item_routes.json"_s)).path()));
        QFile raw(routingFile(u"item_routes.json"_s));
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write(file.toLatin1());
    } else {
        writeRoutesFile(file);
    }
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemRoutingService service;
        const auto foundCodes = co_await service.getItemRoutingList(u"7"_s);
        CO_COMPARE(foundCodes, codes);
    });
    QCOMPARE(console.lines(), lines);
}

// One service is asked twice, with the file written in between. Finding nothing must not be
// remembered as a finished load, or routes that arrive later would stay unseen until a new service
// is made.
void TestItemRoutingService::triesAgainWhenNothingLoaded() {
    runCoroutine([&]() -> QCoro::Task<> {
        ItemRoutingService service;
        const auto beforeFile = co_await service.getItemRoutingList(u"1234"_s);
        CO_COMPARE(beforeFile, QStringList());
        writeRoutesFile(routesOf1234);
        const QStringList fromFile = {u"P1"_s, u"P2"_s};
        const auto afterFile = co_await service.getItemRoutingList(u"1234"_s);
        CO_COMPARE(afterFile, fromFile);
    });
}

// The service keeps a copy of the routes it loaded, but with the catalogue as their source it asks
// the database by code first and turns to the copy only when that finds nothing.
void TestItemRoutingService::asksCatalogueFirstOnceLoadedFromIt() {
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Json> first = {catalogueItem(u"A"_s, {"K1"})};
        co_await importCatalogue(first);
        ItemRoutingService service;
        const QStringList codesOfA = {u"K1"_s};
        const auto routingOfA = co_await service.getItemRoutingList(u"A"_s);
        CO_COMPARE(routingOfA, codesOfA);
        // Imported after the routes were loaded, still found.
        const QList<Json> later = {catalogueItem(u"B"_s, {"K2"})};
        co_await importCatalogue(later);
        const QStringList codesOfB = {u"K2"_s};
        const auto routingOfB = co_await service.getItemRoutingList(u"B"_s);
        CO_COMPARE(routingOfB, codesOfB);
        // Gone from the catalogue, the loaded copy still routes it.
        const DatabaseConnection db = co_await ItemDatabaseService().database();
        // The row is deleted by a direct statement, so the service is not told and its copy still
        // has the item.
        co_await queryRows(db, u"DELETE FROM item_routings WHERE item_id = 'A'"_s);
        ConsoleCapture console;
        const auto routingOfAFromCopy = co_await service.getItemRoutingList(u"A"_s);
        CO_COMPARE(routingOfAFromCopy, codesOfA);
        // This line shows that the catalogue was asked before the copy answered.
        const QStringList lines = {u"ItemDatabaseService: Item A not found in database"_s};
        CO_COMPARE(console.lines(), lines);
    });
}

// The counterpart of the test above: the catalogue is empty at the first look-up, so the routes
// come from the file and the service stays with it. Item B, imported afterwards, is not found
// although the database has it.
void TestItemRoutingService::neverAsksCatalogueOnceLoadedFromFile() {
    writeRoutesFile(routesOf1234);
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemRoutingService service;
        const QStringList fromFile = {u"P1"_s, u"P2"_s};
        const auto routingFromFile = co_await service.getItemRoutingList(u"1234"_s);
        CO_COMPARE(routingFromFile, fromFile);
        const QList<Json> later = {catalogueItem(u"B"_s, {"K2"})};
        co_await importCatalogue(later);
        const auto routingOfB = co_await service.getItemRoutingList(u"B"_s);
        CO_COMPARE(routingOfB, QStringList());
    });
    // The capture covers the whole test, so this also shows that falling back from an empty
    // catalogue to the file logs nothing.
    QCOMPARE(console.lines(), QStringList({u"getItemRoutingList: Item B not found in routes"_s}));
}

// Look-ups that start while the routes are still loading must wait for that load and not begin
// their own. With 250 items the load takes pages of 100, 100 and 50, so a second load would show
// in the statement counts.
void TestItemRoutingService::lookUpsShareOneLoad() {
    constexpr int catalogueSize = 250;
    constexpr int orderItems = 10;
    runCoroutine([&]() -> QCoro::Task<> {
        QList<Json> items;
        for (int i = 0; i < catalogueSize; ++i)
            items.append(catalogueItem(QString::number(i), {"P" + std::to_string(i % 3)}));
        co_await importCatalogue(items);
        co_await importPrinters();
        // The trace can only count the routing service's statements if that service works on this
        // same connection. It starts after the imports, which keeps their statements out of the
        // counts.
        const DatabaseConnection db = co_await ItemDatabaseService().database();
        StatementTrace trace(db);
        co_await trace.start();
        ItemRoutingService service;
        // As a save asks: every item of the order at once.
        std::vector<QCoro::Task<QStringList>> lookUps;
        // A QCoro task runs up to its first suspension as soon as it is called, so all ten
        // look-ups are under way before the first is awaited.
        for (int i = 0; i < orderItems; ++i)
            lookUps.push_back(service.getItemRoutingNames(QString::number(i * 20)));
        QStringList names;
        // Awaited in the order they were started, so the names line up with the items whichever
        // look-up finishes first.
        for (QCoro::Task<QStringList> &lookUp : lookUps)
            names += co_await std::move(lookUp);
        co_await trace.stop();
        // Item n carries "P" followed by n % 3. The items 0, 20 and 40 therefore give "P0", "P2"
        // and "P1", the last being Grill, and the pattern repeats up to item 180.
        const QStringList expected = {u"P0"_s,    u"P2"_s, u"Grill"_s, u"P0"_s,    u"P2"_s,
                                      u"Grill"_s, u"P0"_s, u"P2"_s,    u"Grill"_s, u"P0"_s};
        CO_COMPARE(names, expected);
        // One count and three pages of 100 for all ten; no look-up by code before the routes were loaded.
        CO_COMPARE(trace.count(u"COUNT(*)"_s), qsizetype(1));
        CO_COMPARE(trace.count(u"LIMIT ? OFFSET ?"_s), qsizetype(3));
        CO_COMPARE(trace.count(u"WHERE item_id = ?"_s), qsizetype(0));
    });
}

// A caller may drop the service while a look-up is waiting for a database. What the look-up still
// needs, such as the load it shares, has to be kept alive by the coroutine itself and not reached
// through the service.
void TestItemRoutingService::lookUpOutlivesItsService() {
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<Json> items = {catalogueItem(u"1234"_s, {"P1", "P2"})};
        co_await importCatalogue(items);
        co_await importPrinters();
        auto service = std::make_unique<ItemRoutingService>();
        QCoro::Task<QStringList> lookUp = service->getItemRoutingNames(u"1234"_s);
        // The look-up has already started, but its result is not fetched until after the service
        // is destroyed.
        service.reset();
        const QStringList names = {u"Grill"_s, u"P2"_s};
        const auto foundNames = co_await std::move(lookUp);
        CO_COMPARE(foundNames, names);
    });
}

KORDAL_TEST_MAIN(TestItemRoutingService)
#include "tst_item_routing_service.moc"
