/*
 * Checks how an item on a ticket is matched to printer names, either from the text stored with the
 * ticket's item row or by way of the item's routing codes in the catalogue and the printers that
 * list those codes. initTestCase() fills printers, catalogue and item rows once, and the later
 * tests share them through ItemCardServices::shared(). Order therefore matters: one test expects
 * exactly four printers, another adds 500, and the last closes the catalogue. Database work runs
 * in coroutines passed to runCoroutine(), which compare with CO_COMPARE because QCOMPARE leaves by
 * a plain return, which a coroutine may not contain.
 */
#include "database/database_service.h"
#include "services/routing/item_card_services.h"
#include "services/routing/item_printer_names.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/sql_fixture.h"
#include "support/temporary_home.h"
#include "support/test_main.h"
#include "utils/paths.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

// Lets the test table carry this type; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Name and value pairs in braces become an object, while a list of plain strings such as {"G1",
// "K1"} becomes the array of codes.
Json catalogueItem(const char *id, Json routingList) {
    return {{"itemId", id}, {"routingList", std::move(routingList)}};
}

// Bar, Grill and Grill 2 in name order; one printer without a name carries N1; Grill carries a code
// with blanks around it; Bar's list holds a number, null, an object and a blank.
QList<Json> fixturePrinters() {
    // G1 is listed by both Grill and Grill 2, and the first in name order wins, so G1 means Grill
    // and only G2 leads to Grill 2.
    return {{{"_id", "1"}, {"name", "Grill"}, {"routingList", {"G1", " K1 "}}},
            {{"_id", "2"}, {"name", ""}, {"routingList", {"N1"}}},
            {{"_id", "3"}, {"name", "Bar"}, {"routingList", {5, nullptr, {{"id", "B9"}}, " ", "B1"}}},
            {{"_id", "4"}, {"name", "Grill 2"}, {"routingList", {"G1", "G2"}}}};
}

// Item 300 has a code that no printer lists, and 400 has the text "5" against the number 5 in
// Bar's list. Item "TA" has a code on purpose: a lookup of "TA" that returned Grill would show
// that the suffix had not been removed.
QList<Json> fixtureCatalogue() {
    return {catalogueItem("100", {"G1", "K1"}), catalogueItem("200", {"N1"}),  catalogueItem("300", {"ZZ"}),
            catalogueItem("400", {"5"}),        catalogueItem("500", {"B1"}),  catalogueItem("600", {"G2"}),
            catalogueItem("700", {"G1"}),       catalogueItem("xTAx", {"G1"}), catalogueItem("TA", {"G1"})};
}

// The parameters are taken by value because the coroutine can suspend, and references to the
// caller's temporaries might not outlive that.
QCoro::Task<> storeItemRow(QString orderId, QString itemCode, std::optional<QString> routingName) {
    const DatabaseConnection db = co_await DatabaseService().database();
    // The row id joins both keys, as in "T1_100". An empty optional is stored as null, which is
    // distinct from an empty text.
    const QList<SqlValue> values{orderId + u"_"_s + itemCode, orderId, itemCode, routingName};
    co_await queryRows(
        db,
        u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, price, "
        u"created_at, routing_name) VALUES (?, ?, 1, ?, 'x', 1, 1, '2026-03-05T12:00:00.000', ?)"_s,
        values);
}

} // namespace

class TestItemPrinterNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cardNamesComeFromStoreOrCatalogue_data();
    void cardNamesComeFromStoreOrCatalogue();
    void resolveWritesItsProgress();
    void ticketTextNeverBecomesSql();
    void overviewListsEveryItemInOrder();
    // Qt Test runs the slots in the order declared here. The last two change the shared services,
    // so a test that needs the original four printers or the open catalogue belongs before them.
    void manyPrintersResolveInOrder();
    void unreadableCatalogueGivesNoPrinters();
};

void TestItemPrinterNames::initTestCase() {
    runCoroutine([]() -> QCoro::Task<> {
        const std::shared_ptr<ItemCardServices> services = ItemCardServices::shared();
        co_await services->printers.batchInsertPrinters(fixturePrinters());
        co_await services->catalogue.batchInsertItems(fixtureCatalogue());
        co_await storeItemRow(u"T1"_s, u"100"_s, u" Grill , ,Bar,, "_s);
        co_await storeItemRow(u"T1"_s, u"700"_s, u",, ,"_s);
        // QString() makes an optional that holds an empty text, while std::nullopt below holds
        // nothing. The two must come back as different values, though both send the lookup to the
        // catalogue.
        co_await storeItemRow(u"T1"_s, u"600"_s, QString());
        co_await storeItemRow(u"T1"_s, u"400"_s, std::nullopt);
        // Belongs to another ticket: if the lookup ignored the ticket key, item 300 would answer
        // "Stored" for T1 or for an empty key.
        co_await storeItemRow(u"T2"_s, u"300"_s, u"Stored"_s);
    });
}

void TestItemPrinterNames::cardNamesComeFromStoreOrCatalogue_data() {
    QTest::addColumn<QString>("ticketKey");
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<std::optional<QString>>("routingName");
    QTest::addColumn<QStringList>("names");

    using Stored = std::optional<QString>;
    // The stored text is returned untouched, while the names are split at commas, trimmed and
    // cleared of empty pieces.
    QTest::newRow("stored name with blanks and empty pieces")
        << u"T1"_s << u"100"_s << Stored(u" Grill , ,Bar,, "_s) << QStringList{u"Grill"_s, u"Bar"_s};
    // The stored text is not empty, so the catalogue is not asked.
    QTest::newRow("stored name of commas only") << u"T1"_s << u"700"_s << Stored(u",, ,"_s) << QStringList();
    QTest::newRow("stored empty name falls back")
        << u"T1"_s << u"600"_s << Stored(QString()) << QStringList{u"Grill 2"_s};
    QTest::newRow("stored null falls back") << u"T1"_s << u"400"_s << Stored() << QStringList{u"Bar"_s};
    // Codes G1 and K1 both lead to Grill, and the name is listed once per code, not merged.
    QTest::newRow("no stored row, two codes to one printer")
        << u"T9"_s << u"100"_s << Stored() << QStringList{u"Grill"_s, u"Grill"_s};
    // ZZ is on no printer's list, so the code itself stands in as the name.
    QTest::newRow("empty ticket key reads no stored row")
        << QString() << u"300"_s << Stored() << QStringList{u"ZZ"_s};
    QTest::newRow("stored row of another ticket") << u"T1"_s << u"300"_s << Stored() << QStringList{u"ZZ"_s};
    // N1 does match a printer, but one without a name, so the code is used instead of an empty
    // text.
    QTest::newRow("code only a nameless printer lists")
        << QString() << u"200"_s << Stored() << QStringList{u"N1"_s};
    QTest::newRow("code as a number in a printer's list")
        << QString() << u"400"_s << Stored() << QStringList{u"Bar"_s};
    // The suffix goes before the catalogue is asked: 500_TA becomes 500, whose code B1 belongs to
    // Bar.
    QTest::newRow("_TA removed") << QString() << u"500_TA"_s << Stored() << QStringList{u"Bar"_s};
    QTest::newRow("TA removed") << QString() << u"600TA"_s << Stored() << QStringList{u"Grill 2"_s};
    // The suffix is matched by case, so 600ta stays as it is and is an unknown item.
    QTest::newRow("ta kept") << QString() << u"600ta"_s << Stored() << QStringList();
    QTest::newRow("TA alone is the empty id") << QString() << u"TA"_s << Stored() << QStringList();
    QTest::newRow("_TA alone is the empty id") << QString() << u"_TA"_s << Stored() << QStringList();
    QTest::newRow("TA inside is kept") << QString() << u"xTAx"_s << Stored() << QStringList{u"Grill"_s};
    QTest::newRow("unknown item") << QString() << u"999"_s << Stored() << QStringList();
}

void TestItemPrinterNames::cardNamesComeFromStoreOrCatalogue() {
    QFETCH(QString, ticketKey);
    QFETCH(QString, itemId);
    QFETCH(std::optional<QString>, routingName);
    QFETCH(QStringList, names);
    // The lambda captures locals by reference, which needs runCoroutine() to finish the task
    // before it returns.
    runCoroutine([&]() -> QCoro::Task<> {
        const ItemPrinters found =
            co_await ItemPrinterNames::forItemCard(ItemCardServices::shared(), ticketKey, itemId);
        CO_COMPARE(found.routingName, routingName);
        CO_COMPARE(found.printerNames, names);
    });
}

void TestItemPrinterNames::resolveWritesItsProgress() {
    runCoroutine([]() -> QCoro::Task<> {
        ConsoleCapture console;
        const QStringList names = co_await ItemPrinterNames::resolve(ItemCardServices::shared(), u"300_TA"_s);
        CO_COMPARE(names, QStringList{u"ZZ"_s});
        QStringList progress;
        for (const QString &line : console.lines()) {
            // Other output may be captured as well, so only lines with this prefix are compared.
            if (line.startsWith(u"_getRoutingNames: "_s))
                progress.append(line);
        }
        // The count of 4 includes the nameless printer and holds only while no test has added more
        // printers.
        CO_COMPARE(progress,
                   (QStringList{
                       u"_getRoutingNames: Removed \"_TA\" suffix from itemId: 300_TA -> 300"_s,
                       u"_getRoutingNames: Routing codes for item 300: [ZZ]"_s,
                       u"_getRoutingNames: Loaded 4 printers"_s,
                       u"_getRoutingNames: Looking up routing code: ZZ"_s,
                       u"_getRoutingNames: Printer not found for routing code: ZZ, using code as name"_s,
                       u"_getRoutingNames: Printer names for item 300: [ZZ]"_s,
                   }));
    });
}

// The ticket key and the item code are bound values: text that looks like SQL matches nothing and
// changes nothing.
void TestItemPrinterNames::ticketTextNeverBecomesSql() {
    runCoroutine([]() -> QCoro::Task<> {
        const std::shared_ptr<ItemCardServices> services = ItemCardServices::shared();
        const std::optional<QString> stored =
            co_await ItemPrinterNames::storedRoutingName(services, u"T1' OR '1'='1"_s, u"100' --"_s);
        CO_COMPARE(stored, std::optional<QString>());
        const DatabaseConnection db = co_await services->orders.database();
        const SqlValue rows = co_await queryValue(db, u"SELECT COUNT(*) FROM items"_s);
        // These are the five rows stored by initTestCase(); a test that adds item rows earlier has
        // to change this number.
        CO_COMPARE(rows.integer(), std::optional<qint64>(5));
    });
}

void TestItemPrinterNames::overviewListsEveryItemInOrder() {
    // Items that resolve to nothing, such as 999 and TA, must keep their place with an empty list.
    // The names shown are those of the ticket's items.
    const QList<RukItem> items{
        RukItem{.id = u"100"_s, .name = u"חומוס"_s}, RukItem{.id = u"999"_s, .name = u"לא ידוע"_s},
        RukItem{.id = u"500_TA"_s, .name = u"בירה"_s}, RukItem{.id = u"TA"_s, .name = u"TA"_s}};
    runCoroutine([&]() -> QCoro::Task<> {
        const QList<RoutingOverviewEntry> entries =
            co_await ItemPrinterNames::forRoutingOverview(ItemCardServices::shared(), items);
        CO_COMPARE(entries, (QList<RoutingOverviewEntry>{{u"חומוס"_s, {u"Grill"_s, u"Grill"_s}},
                                                         {u"לא ידוע"_s, {}},
                                                         {u"בירה"_s, {u"Bar"_s}},
                                                         {u"TA"_s, {}}}));
    });
}

void TestItemPrinterNames::manyPrintersResolveInOrder() {
    QList<Json> printers;
    for (int i = 0; i < 500; ++i) {
        // Counting from 1000 keeps the ids equally long, so text order matches number order from
        // p1000 to p1499.
        const std::string id = "p" + std::to_string(1000 + i);
        // Every tenth printer has no name; all list M1, so the first named one in name order wins.
        const std::string name = i % 10 == 0 ? std::string() : "Station " + id;
        printers.append(Json{{"_id", id}, {"name", name}, {"routingList", {"M1"}}});
    }
    runCoroutine([&]() -> QCoro::Task<> {
        const std::shared_ptr<ItemCardServices> services = ItemCardServices::shared();
        co_await services->printers.batchInsertPrinters(printers);
        const QList<Json> catalogue{catalogueItem("800", {"M1", "G1"})};
        co_await services->catalogue.batchInsertItems(catalogue);
        const QStringList names = co_await ItemPrinterNames::resolve(services, u"800"_s);
        // p1000 has no name (0 % 10 == 0), so M1 goes to Station p1001. The result follows the
        // order of the codes, not of the names, and G1 still finds Grill, so the second insert
        // kept the earlier printers.
        CO_COMPARE(names, (QStringList{u"Station p1001"_s, u"Grill"_s}));
    });
}

// A catalogue that cannot be opened answers no codes: the item has no printers.
void TestItemPrinterNames::unreadableCatalogueGivesNoPrinters() {
    // The inner co_await gets the connection and the outer one waits for it to close, so the
    // lookup below has to open the catalogue again.
    runCoroutine([]() -> QCoro::Task<> {
        co_await (co_await ItemCardServices::shared()->catalogue.database()).close();
    });
    // Stays in scope to the end of the test and is created before the path below is worked out.
    TemporaryHome elsewhere;
    const QString routing = Paths::join(Paths::documents(), {u"pos_import"_s, u"routing"_s});
    QVERIFY(QDir().mkpath(QFileInfo(routing).path()));
    // Only the parent directory is created; a plain file then occupies the path itself, so no
    // directory can be made there.
    QFile blocker(routing);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    runCoroutine([]() -> QCoro::Task<> {
        const QList<RukItem> items{RukItem{.id = u"100"_s, .name = u"חומוס"_s}};
        const QList<RoutingOverviewEntry> entries =
            co_await ItemPrinterNames::forRoutingOverview(ItemCardServices::shared(), items);
        // With a readable catalogue item 100 would give Grill twice; here its entry remains, with
        // no names, and the failure does not reach the caller.
        CO_COMPARE(entries, (QList<RoutingOverviewEntry>{{u"חומוס"_s, {}}}));
    });
}

KORDAL_TEST_MAIN(TestItemPrinterNames)
#include "tst_item_printer_names.moc"
