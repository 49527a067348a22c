/*
 * Tests how Hebrew names from the item catalogue and from stored orders are collected and merged
 * into the Hebrew translation file. A test starts with both databases emptied and a new working
 * folder, puts rows in through the store helpers, then either collects them or runs the whole sync
 * and checks the returned count, the file and the console lines. Key migration and the adding of
 * missing texts are also tested alone, on documents held in memory. The services, the folder and
 * the console capture live for one test, so no test relies on what another left behind.
 */
#include "database/database_service.h"
#include "database/item_database_service.h"
#include "database/sqlite_connection.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/sql_fixture.h"
#include "support/statement_trace.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/ai_translation_service.h"
#include "translation/hebrew_arb_sync.h"
#include "translation/hebrew_text_collection.h"
#include "utils/paths.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row to store. A null name or null metadata stands for a value the order never had, which the
// collecting code has to cope with.
struct StoredRow {
    QString itemCode;
    QString name;
    QString metadata;
};

// Rows of the orders database's items table, written straight into it.
QCoro::Task<> storeItems(DatabaseConnection connection, QList<StoredRow> rows) {
    // The callable holds its own copy of the rows and stays in the coroutine frame until the
    // awaited run has ended, so what it reads cannot go away before the work is done.
    const auto work = [rows](SqliteConnection &sqlite) {
        // One transaction around the loop saves a commit for each row and keeps the rows from
        // counting as stored until all of them are in.
        sqlite.execute(u"BEGIN"_s);
        SqliteStatement insert = sqlite.prepare(
            u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, price, created_at, "
            "metadata) VALUES (?, 'order-1', ?, ?, ?, 1, 0, '2026-01-01T10:00:00.000', ?)"_s);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const StoredRow &row = rows[i];
            // Row i gets the id "row-i" and the item number i, so the order of the list is also
            // the order within order-1. Null metadata is bound as an empty SqlValue instead of as
            // text.
            insert.bindAll({u"row-"_s + QString::number(i), i, row.itemCode, row.name,
                            row.metadata.isNull() ? SqlValue() : SqlValue(row.metadata)});
            insert.run();
            // SQLite accepts new values only on a statement that has been reset, so the next turn
            // of the loop depends on this call.
            insert.reset();
        }
        sqlite.execute(u"COMMIT"_s);
    };
    co_await connection.run(work);
}

// Gives each item as "id=name/description". An item without a description ends in a bare slash, as
// in "B2=צ'יפס/".
QStringList itemsOf(const HebrewTextCollection &collection) {
    QStringList items;
    for (const CollectedItem &item : collection.items())
        items.append(item.id + u'=' + item.name + u'/' + item.description);
    return items;
}

Json parsed(const char *text) {
    return parseJson(QByteArray(text));
}

ArbDocument documentOf(const QString &json) {
    return ArbDocumentCodec::parse(json.toUtf8());
}

// The compact text shows the members in document order, so comparing two of these texts also
// checks where a key stands and not just its value.
QString textOf(const ArbDocument &document) {
    return QString::fromUtf8(ArbDocumentCodec::writeCompact(document));
}

// The folder that the orders database is opened in. One test puts a plain file at this path to
// make the opening fail, so the path has to match the one the service uses.
QString ordersFolder() {
    return QDir(Paths::documents()).filePath(u"ruk_orders_central"_s);
}

} // namespace

class TestArbDatabaseSync : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void normalisesIdsAndStripsPrefixes_data();
    void normalisesIdsAndStripsPrefixes();

    void collectsCatalogueThenStoredItems();
    void readsCataloguePagesUntilAShortOne_data();
    void readsCataloguePagesUntilAShortOne();
    void keepsCatalogueWhenOrdersDatabaseFails();
    void keepsStoredItemsWhenCatalogueFails();

    void migratesTaKeys_data();
    void migratesTaKeys();
    void addsMissingTextsByCategory_data();
    void addsMissingTextsByCategory();

    void writesNothingForEmptyDatabasesAndNoFile();
    void writesAddedTextsIndented();
    void leavesFileWhenOnlyDuplicateTaKeyWasDropped();
    void addsRawQuestionKeyAgainAtEveryPass();
    void refusesFileItCannotReadStrictly_data();
    void refusesFileItCannotReadStrictly();

private:
    // Each call makes a new translation service over the same two databases. Two syncs in one test
    // therefore share only what is in the databases and in the file.
    std::shared_ptr<AiTranslationService> service() const {
        return AiTranslationService::create(_catalogue, _orders);
    }
    // QVERIFY leaves the enclosing function with a plain return, so the two store helpers have to
    // return void.
    void storeCatalogue(QList<Json> rows) const { QVERIFY(awaitOrFail(_catalogue->batchInsertItems(rows))); }
    void storeOrderItems(QList<StoredRow> rows) const {
        QVERIFY(awaitOrFail(storeItems(waitForConnection(*_orders), rows)));
    }
    // Runs one whole sync and gives the number of texts it reports. A sync that fails gives -1,
    // which no expected count can equal.
    int sync() const { return awaitOrFail(service()->syncHebrewArbWithDatabase()).value_or(-1); }

    // Stands in as the working directory, so the relative path of the Hebrew file leads into a
    // folder that belongs to this test alone.
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    // Both databases are shared with the translation services made by service(), so rows stored
    // through these pointers are the rows those services read.
    std::shared_ptr<ItemDatabaseService> _catalogue;
    std::shared_ptr<DatabaseService> _orders;
    // Holds the console lines written since init() ended. The tests read it because several
    // failures are reported there and nowhere in the result.
    std::unique_ptr<ConsoleCapture> _console;
};

void TestArbDatabaseSync::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    // The folder exists before any sync, so a test that finds no Hebrew file knows that none was
    // written, and not that there was no place for it.
    _folder->makeFolder(u"lib/l10n/items"_s);
    _catalogue = std::make_shared<ItemDatabaseService>();
    _orders = std::make_shared<DatabaseService>();
    // The row counts and key lists in the tests are exact, so rows already in the catalogue or in
    // the orders database would break them.
    QVERIFY(awaitOrFail(queryRows(waitForConnection(*_catalogue), u"DELETE FROM item_routings"_s)));
    QVERIFY(awaitOrFail(_orders->resetDatabase()));
    // Made last, so that whatever the setup prints does not mix with the lines a test looks for.
    _console = std::make_unique<ConsoleCapture>();
}

// Undoes init() in reverse: the capture ends first, then the databases are let go, and the working
// folder goes last because it was there before them.
void TestArbDatabaseSync::cleanup() {
    _console.reset();
    _orders.reset();
    _catalogue.reset();
    _folder.reset();
}

// The "helper" column picks the function under test. The id rows show that the prefix "item" is
// matched by case, while the suffix may be "_TA" or "_ta".
void TestArbDatabaseSync::normalisesIdsAndStripsPrefixes_data() {
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const QString id = u"id"_s;
    const QString symbols = u"symbols"_s;
    const QString hebrew = u"hebrew"_s;
    QTest::newRow("id with item_") << id << u"item_A7"_s << u"A7"_s;
    QTest::newRow("id with item") << id << u"itemA7"_s << u"A7"_s;
    QTest::newRow("id with _TA") << id << u"A7_TA"_s << u"A7"_s;
    // Both ends are cut in one call: "item_12_ta" loses "item_" and "_ta", which leaves "12".
    QTest::newRow("id with item_ and _ta") << id << u"item_12_ta"_s << u"12"_s;
    QTest::newRow("id with capital Item kept") << id << u"Item_5"_s << u"Item_5"_s;
    // There is no check for a word boundary after "item", so the plain word "items" is cut down to
    // "s".
    QTest::newRow("id items loses item") << id << u"items"_s << u"s"_s;
    QTest::newRow("id TA without underscore kept") << id << u"A7TA"_s << u"A7TA"_s;
    QTest::newRow("symbols none: colon") << symbols << u"ללא: בצל"_s << u"בצל"_s;
    QTest::newRow("symbols none") << symbols << u"ללא בצל"_s << u"בצל"_s;
    QTest::newRow("symbols plus colon") << symbols << u"+: גבינה"_s << u"גבינה"_s;
    // The "none" word is taken off first, leaving "+ רוטב", and then the plus sign, leaving
    // "רוטב". The word for "with" in the next row is no symbol prefix and stays.
    QTest::newRow("symbols none then plus") << symbols << u"ללא + רוטב"_s << u"רוטב"_s;
    QTest::newRow("symbols word prefix kept") << symbols << u"עם רוטב"_s << u"עם רוטב"_s;
    QTest::newRow("hebrew with") << hebrew << u"עם רוטב"_s << u"רוטב"_s;
    // Prefixes are tried once each in a fixed order. "With" comes before "much", so both go here.
    // In the next row "with" has had its turn before "on the side" is removed, so it stays in the
    // result.
    QTest::newRow("hebrew with and much, in order") << hebrew << u"עם הרבה רוטב"_s << u"רוטב"_s;
    QTest::newRow("hebrew on the side then with, once each") << hebrew << u"בצד עם רוטב"_s << u"עם רוטב"_s;
    QTest::newRow("hebrew symbol then word") << hebrew << u"+ בלי מלח"_s << u"מלח"_s;
    // A word prefix counts only with the space behind it. Without that rule, words that merely
    // begin with the same letters would be cut.
    QTest::newRow("hebrew prefix without its space kept") << hebrew << u"עםרוטב"_s << u"עםרוטב"_s;
}

void TestArbDatabaseSync::normalisesIdsAndStripsPrefixes() {
    QFETCH(QString, helper);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // Any value other than "id" or "symbols" falls through to the Hebrew prefix helper, so a
    // misspelt helper name in a new row would test the wrong function.
    if (helper == u"id"_s)
        QCOMPARE(AiTranslationService::_normalizeIdToKey(input), expected);
    else if (helper == u"symbols"_s)
        QCOMPARE(AiTranslationService::_stripModifierSymbolPrefixes(input), expected);
    else
        QCOMPARE(AiTranslationService::_stripHebrewPrefixes(input), expected);
}

// Feeds both sources with overlapping and malformed entries and checks the merged lists in order.
// Item B2 is in both sources and keeps its catalogue name. C3 and E5 have no name and give no
// item.
void TestArbDatabaseSync::collectsCatalogueThenStoredItems() {
    // The last three modifiers differ on purpose: a code alone serves as both name and id, a name
    // without an id or code is dropped, and an entry that is no map is skipped.
    storeCatalogue({parsed(R"({"itemId": "A1", "itemName": "המבורגר", "description": "בקר",
        "modifiers": [{"Name": "ללא: בצל", "_id": "m1"}, {"name": " + גבינה ", "id": "m2"}, {"Code": "C3"},
                      {"Name": "no id"}, "not a map"],
        "mandatoryQuestions": [{"name": "בחר רוטב", "_id": "q1",
                                "aligned_items": [{"name": "עם קטשופ", "_id": "s1"}, {"name": " מיונז "}]}],
        "optionalQuestions": [{"name": "תוספת"}],
        "ingredients": [{"name": "עגבניה", "id": "i1"}, {"name": " חסה "}]})"),
                    parsed(R"({"itemId": "B2", "itemName": "צ'יפס",
        "modifiers": [{"Name": "בצל", "_id": "m9"}], "ingredients": {"name": "not a list"}})"),
                    parsed(R"({"itemId": "C3", "itemName": ""})")});
    // Stored metadata spells its question lists with underscores, unlike the catalogue rows. D4
    // holds broken JSON: it still gives its item, and the parse error goes to the console.
    storeOrderItems({{u"A9"_s, u"שניצל"_s, uR"({"mandatory_questions": [{"name": "גודל"}],
        "optional_questions": [{"name": "רוטב", "aligned_items": [{"_id": "s5", "name": "חריף"}]}],
        "ingredients": [{"_id": "i2", "name": "לחם"}, {"_id": "i3", "name": "עגבניה"}]})"_s},
                     {u"B2"_s, u"another name"_s, QString()},
                     {u"D4"_s, u"סלט"_s, u"{not json"_s},
                     {u"E5"_s, QString(), u"[]"_s}});

    const std::optional<HebrewTextCollection> collected =
        awaitOrFail(service()->collectItemsForTranslation());
    QVERIFY(collected);
    QCOMPARE(itemsOf(*collected),
             (QStringList{u"A1=המבורגר/בקר"_s, u"B2=צ'יפס/"_s, u"A9=שניצל/"_s, u"D4=סלט/"_s}));
    // A name met again keeps its first place and takes the later id.
    QCOMPARE(pairsOf(collected->modifiers()), (QStringList{u"בצל=m9"_s, u"גבינה=m2"_s, u"C3=C3"_s}));
    // Mandatory before optional in the catalogue, optional before mandatory in stored items.
    QCOMPARE(pairsOf(collected->questions()),
             (QStringList{u"בחר רוטב=q1"_s, u"תוספת=תוספת"_s, u"רוטב=רוטב"_s, u"גודל=גודל"_s}));
    // Answers lose their "with" prefix and outer spaces. One without an id takes its own name as
    // id, as questions and ingredients do too.
    QCOMPARE(pairsOf(collected->subItems()), (QStringList{u"קטשופ=s1"_s, u"מיונז=מיונז"_s, u"חריף=s5"_s}));
    // The first ingredient came with i1 from the catalogue and again with i3 from the stored item,
    // so it stays in first place with i3. The ingredients of B2 are a map instead of a list and
    // add nothing.
    QCOMPARE(pairsOf(collected->ingredients()), (QStringList{u"עגבניה=i3"_s, u"חסה=חסה"_s, u"לחם=i2"_s}));
    QVERIFY(_console->contains(u"AiTranslationService: Error parsing metadata: FormatException: "_s));
}

// A page holds 1000 rows, and reading goes on until a page comes back with fewer. With 1000 rows
// the first page is full, so only a second, empty page shows that the end is reached.
void TestArbDatabaseSync::readsCataloguePagesUntilAShortOne_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::newRow("999 rows: one page") << 999 << 1;
    QTest::newRow("exactly 1000 rows: a second, empty page") << 1000 << 2;
    QTest::newRow("1001 rows: two pages") << 1001 << 2;
}

void TestArbDatabaseSync::readsCataloguePagesUntilAShortOne() {
    QFETCH(int, rows);
    QFETCH(int, pages);
    QList<Json> catalogue;
    for (int i = 0; i < rows; ++i) {
        Json row = Json::object();
        // Every row has its own id and its own Hebrew name, so none can merge with another and the
        // item count must equal the row count.
        row["itemId"] = "id" + std::to_string(i);
        row["itemName"] = "מנה " + std::to_string(i);
        catalogue.append(std::move(row));
    }
    storeCatalogue(catalogue);
    // The trace starts after the rows are stored and stops before the checks, so it sees only the
    // statements of the collecting run.
    StatementTrace trace(waitForConnection(*_catalogue));
    QVERIFY(awaitOrFail(trace.start()));
    const std::optional<HebrewTextCollection> collected =
        awaitOrFail(service()->collectItemsForTranslation());
    QVERIFY(awaitOrFail(trace.stop()));
    QVERIFY(collected);
    QCOMPARE(collected->items().size(), rows);
    QCOMPARE(trace.count(u"FROM item_routings"_s), pages);
}

void TestArbDatabaseSync::keepsCatalogueWhenOrdersDatabaseFails() {
    storeCatalogue({parsed(R"({"itemId": "A1", "itemName": "המבורגר"})")});
    // The database is closed before its folder is deleted, so the next use has to open it again
    // and runs into the file that now has the folder's name.
    QVERIFY(awaitOrFail(_orders->close()));
    QVERIFY(QDir(ordersFolder()).removeRecursively());
    QFile blocker(ordersFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const std::optional<HebrewTextCollection> collected =
        awaitOrFail(service()->collectItemsForTranslation());
    // The blocking file is removed before the first check. A failing check returns at once and
    // would otherwise leave the file in the way of the tests that follow.
    QVERIFY(QFile::remove(ordersFolder()));
    QVERIFY(collected);
    QCOMPARE(itemsOf(*collected), QStringList{u"A1=המבורגר/"_s});
    QVERIFY(_console->contains(u"AiTranslationService: Error collecting from orders table: "_s));
    QVERIFY(_console->contains(u"AiTranslationService: Error collecting items from orders: "_s));
}

void TestArbDatabaseSync::keepsStoredItemsWhenCatalogueFails() {
    storeOrderItems({{u"A9"_s, u"שניצל"_s, QString()}});
    // An open connection would go on working without the folder, so it is closed to force a new
    // opening.
    QVERIFY(awaitOrFail(waitForConnection(*_catalogue).close()));
    // The catalogue's folder is a file: the catalogue cannot be opened.
    const QString folder = QDir(Paths::documents()).filePath(u"pos_import/routing"_s);
    const QString away = folder + u".away"_s;
    // The folder is moved aside and not deleted, so that the catalogue files in it can be put back
    // when the run is over.
    QVERIFY(QDir().rename(folder, away));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const std::optional<HebrewTextCollection> collected =
        awaitOrFail(service()->collectItemsForTranslation());
    // The blocker has to go first, since the folder cannot take back its name while a file holds
    // it. Both steps come before the checks, for the same reason as in the orders test.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().rename(away, folder));
    QVERIFY(collected);
    QCOMPARE(itemsOf(*collected), QStringList{u"A9=שניצל/"_s});
    QVERIFY(_console->contains(u"ItemDatabaseService: Error getting paginated items: "_s));
}

// The "moved" column counts renamed keys only, so a dropped duplicate gives 0. An empty "line"
// means that no console line is checked.
void TestArbDatabaseSync::migratesTaKeys_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("moved");
    QTest::addColumn<QString>("line");
    // The moved text is appended under its new key, so "item123" ends up behind "item1" although
    // its old key stood in front of it.
    QTest::newRow("_TA key alone moves to its base")
        << uR"({"@@locale":"he","item123_TA":"חמש","item1":"אחת"})"_s
        << uR"({"@@locale":"he","item1":"אחת","item123":"חמש"})"_s << 1
        << u"AiTranslationService: Migrating item123_TA to item123 (removing _TA)"_s;
    // When both keys exist the text of the base key wins, and that of the _TA key is lost.
    QTest::newRow("_TA key beside its base is dropped")
        << uR"({"item123":"אחת","item123_TA":"שתיים"})"_s << uR"({"item123":"אחת"})"_s << 0
        << u"AiTranslationService: Removing duplicate _TA key: item123_TA (keeping item123)"_s;
    QTest::newRow("lower-case _ta moves")
        << uR"({"subitem5_ta":"רוטב"})"_s << uR"({"subitem5":"רוטב"})"_s << 1
        << u"AiTranslationService: Migrating subitem5_ta to subitem5 (removing _TA)"_s;
    QTest::newRow("metadata key stays")
        << uR"({"@note_ta":"x"})"_s << uR"({"@note_ta":"x"})"_s << 0 << QString();
}

void TestArbDatabaseSync::migratesTaKeys() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, moved);
    QFETCH(QString, line);
    ArbDocument document = documentOf(before);
    QCOMPARE(HebrewArbSync::migrateTaKeys(document), moved);
    QCOMPARE(textOf(document), after);
    if (!line.isEmpty())
        QVERIFY2(_console->lines().contains(line), qPrintable(_console->lines().join(u'\n')));
}

// Each row has one catalogue entry, the file before the run, and the one pair that should be
// added. The rows without a pair show which other spellings of a key count as already present.
void TestArbDatabaseSync::addsMissingTextsByCategory_data() {
    QTest::addColumn<QString>("catalogueRow");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("added"); // "key=text", empty when nothing is added
    QTest::addColumn<QString>("line");

    const QString item = uR"({"itemId": "%1", "itemName": "%2"})"_s;
    // The templates take the id as %1 and the name as %2. The empty itemId keeps the row itself
    // from giving an item, so only the nested entry can be added.
    const QString modifier = uR"({"itemId": "", "modifiers": [{"Name": "%2", "_id": "%1"}]})"_s;
    const QString ingredient =
        uR"({"itemId": "", "itemData": {"ingredients": [{"name": "%2", "_id": "%1"}]}})"_s;
    // A question has no id here, so its name serves as the id and %1 is the name.
    const QString question = uR"({"itemId": "", "itemData": {"mandatoryQuestions": [{"name": "%1"}]}})"_s;
    // The question around the answer is named in Latin letters and adds nothing itself, so the
    // count stays at one.
    const QString answer = uR"({"itemId": "", "itemData": {"mandatoryQuestions": [{"name": "Sauce",
        "aligned_items": [{"name": "%2", "_id": "%1"}]}]}})"_s;
    const QString burger = u"המבורגר"_s;
    const QString added = u"AiTranslationService: Added missing "_s;

    // The id "item_A7" is first cut to "A7" and then gets the prefix "item" again, which gives
    // "itemA7". The console line still shows the id as it was stored.
    QTest::newRow("item id item_A7 under itemA7")
        << item.arg(u"item_A7"_s, burger) << u"{}"_s << u"itemA7="_s + burger
        << added + u"item: itemA7 = המבורגר (original ID: item_A7, normalized)"_s;
    QTest::newRow("item present bare as A7")
        << item.arg(u"item_A7"_s, burger) << uR"({"A7": "x"})"_s << QString() << QString();
    QTest::newRow("item present as item_A7")
        << item.arg(u"A7_TA"_s, burger) << uR"({"item_A7": "x"})"_s << QString() << QString();
    // An id that begins with a digit is not looked up bare, so "4711" in the file does not count
    // and "item4711" is added. The next row shows that "item_4711" does count.
    QTest::newRow("item id beginning with a digit not found bare")
        << item.arg(u"4711"_s, burger) << uR"({"4711": "x"})"_s << u"item4711="_s + burger
        << added + u"item: item4711 = המבורגר (original ID: 4711, normalized)"_s;
    QTest::newRow("item id beginning with a digit present as item_4711")
        << item.arg(u"4711"_s, burger) << uR"({"item_4711": "x"})"_s << QString() << QString();
    QTest::newRow("item name without Hebrew")
        << item.arg(u"A7"_s, u"Burger"_s) << u"{}"_s << QString() << QString();
    // Item keys are made valid, so the space in "A 7" becomes an underscore. Modifier keys skip
    // that step, and "m 1" keeps its space in the next row.
    QTest::newRow("item key checked") << item.arg(u"A 7"_s, burger) << u"{}"_s << u"itemA_7="_s + burger
                                      << added + u"item: itemA_7 = המבורגר (original ID: A 7, normalized)"_s;
    QTest::newRow("modifier key written unchecked")
        << modifier.arg(u"m 1"_s, u"בצל"_s) << u"{}"_s << u"modifierm 1=בצל"_s
        << added + u"modifier: modifierm 1 = בצל"_s;
    // Modifiers and answers stand in for each other: a "subitem" key satisfies a modifier here,
    // and a "modifier_" key satisfies an answer in the last row.
    QTest::newRow("modifier present as subitem")
        << modifier.arg(u"m1"_s, u"בצל"_s) << uR"({"subitemm1": "x"})"_s << QString() << QString();
    QTest::newRow("ingredient under its id")
        << ingredient.arg(u"i1"_s, u"חסה"_s) << u"{}"_s << u"ingredienti1=חסה"_s
        << added + u"ingredient: ingredienti1 = חסה"_s;
    QTest::newRow("ingredient present as ingredient_i1")
        << ingredient.arg(u"i1"_s, u"חסה"_s) << uR"({"ingredient_i1": "x"})"_s << QString() << QString();
    // Only the key is changed: the space becomes an underscore and the colon goes, while the text
    // is written as it came.
    QTest::newRow("question keeps its Hebrew letters, loses its colon")
        << question.arg(u"בחר רוטב:"_s) << u"{}"_s << u"questionבחר_רוטב=בחר רוטב:"_s
        << added + u"question: questionבחר_רוטב = בחר רוטב:"_s;
    QTest::newRow("question present as question_")
        << question.arg(u"גודל"_s) << uR"({"question_גודל": "x"})"_s << QString() << QString();
    QTest::newRow("answer under subitem and its id")
        << answer.arg(u"5"_s, u"עם רוטב"_s) << u"{}"_s << u"subitem5=רוטב"_s
        << added + u"sub-item: subitem5 = רוטב"_s;
    QTest::newRow("answer present as modifier_5")
        << answer.arg(u"5"_s, u"רוטב"_s) << uR"({"modifier_5": "x"})"_s << QString() << QString();
}

void TestArbDatabaseSync::addsMissingTextsByCategory() {
    QFETCH(QString, catalogueRow);
    QFETCH(QString, file);
    QFETCH(QString, added);
    QFETCH(QString, line);
    HebrewTextCollection collection;
    collection.addCatalogueRow(parseJson(catalogueRow));
    ArbDocument document = documentOf(file);
    const ArbDocument before = document;
    const int count = HebrewArbSync::addMissing(document, collection);
    // Without an expected pair the document must be the same as before, key order included, and
    // the "line" column is not used.
    if (added.isEmpty()) {
        QCOMPARE(count, 0);
        QCOMPARE(textOf(document), textOf(before));
        return;
    }
    QCOMPARE(count, 1);
    const QStringList pairs = pairsOf(ArbDocumentCodec::textEntries(document));
    // New texts are appended, so the added pair must be the last one.
    QCOMPARE(pairs.last(), added);
    QVERIFY2(_console->lines().contains(line), qPrintable(_console->lines().join(u'\n')));
}

void TestArbDatabaseSync::writesNothingForEmptyDatabasesAndNoFile() {
    QCOMPARE(sync(), 0);
    QVERIFY(!QFile::exists(_folder->path(hebrewFile)));
    QVERIFY(!_console->contains(u"new items to Hebrew ARB file"_s));
}

void TestArbDatabaseSync::writesAddedTextsIndented() {
    // Key "a b" becomes "a_b" when it is read and collides with the real "a_b", so it is the one
    // key filtered out, and the text "2" stays.
    _folder->writeFile(hebrewFile, R"({"@@locale": "he", "item1_TA": "אחת", "a b": "1", "a_b": "2"})");
    storeCatalogue({parsed(
        R"({"itemId": "item_2", "itemName": "שתיים", "modifiers": [{"Name": "בצל", "_id": "m1"}]})")});
    storeOrderItems({{u"item1"_s, u"אחת"_s, uR"({"ingredients": [{"_id": "i1", "name": "מלח"}]})"_s}});
    // The four are one moved key, item1_TA to item1, and three new texts: item2, modifierm1 and
    // ingredienti1. The stored item "item1" adds nothing, because migration has already put its
    // key in the document.
    QCOMPARE(sync(), 4);
    QCOMPARE(_folder->readFile(hebrewFile), QByteArray(R"({
  "@@locale": "he",
  "a_b": "2",
  "item1": "אחת",
  "item2": "שתיים",
  "modifierm1": "בצל",
  "ingredienti1": "מלח"
})"));
    for (const QString &line : {u"AiTranslationService: Filtered out 1 invalid keys from Hebrew ARB file"_s,
                                u"AiTranslationService: Added 4 new items to Hebrew ARB file"_s})
        QVERIFY2(_console->lines().contains(line), qPrintable(line));
}

void TestArbDatabaseSync::leavesFileWhenOnlyDuplicateTaKeyWasDropped() {
    const QByteArray before = R"({"item123": "אחת", "item123_TA": "שתיים"})";
    _folder->writeFile(hebrewFile, before);
    // A dropped duplicate is not counted, and with a count of 0 the file is not written. The _TA
    // key therefore stays on disk, byte for byte.
    QCOMPARE(sync(), 0);
    QCOMPARE(_folder->readFile(hebrewFile), before);
}

// The question's key keeps its Hebrew letters; the next read normalises it, so every pass finds the
// question missing and writes it again.
void TestArbDatabaseSync::addsRawQuestionKeyAgainAtEveryPass() {
    // The empty item name keeps the row itself from being added, so the question accounts for the
    // whole count in both passes.
    storeCatalogue({parsed(R"({"itemId": "Q", "itemName": "", "mandatoryQuestions": [{"name": "גודל"}]})")});
    QCOMPARE(sync(), 1);
    QVERIFY(_folder->readFile(hebrewFile).contains("\"questionגודל\": \"גודל\""));
    QCOMPARE(sync(), 1);
}

void TestArbDatabaseSync::refusesFileItCannotReadStrictly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");
    // The byte D7 opens a two-byte UTF-8 sequence, but a quote follows it, so the text cannot be
    // decoded strictly.
    QTest::newRow("not UTF-8") << QByteArray("{\"item1\": \"\xd7\"}") << u"FormatException: Invalid UTF-8"_s;
    QTest::newRow("not an object") << QByteArray("[\"אחת\"]")
                                   << u"FormatException: The translation file does not hold a JSON object"_s;
    QTest::newRow("not JSON") << QByteArray("{\"item1\": ") << u"FormatException: "_s;
}

void TestArbDatabaseSync::refusesFileItCannotReadStrictly() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    _folder->writeFile(hebrewFile, bytes);
    // There is an item waiting to be added, so an unchanged file proves that the sync stopped at
    // the error and not that it had nothing to write.
    storeCatalogue({parsed(R"({"itemId": "A1", "itemName": "המבורגר"})")});
    const QString seen = awaitOrFail(failureOf(service()->syncHebrewArbWithDatabase())).value_or(QString());
    QVERIFY2(seen.startsWith(failure), qPrintable(seen));
    QVERIFY(_console->lines().contains(u"AiTranslationService: Error syncing Hebrew ARB with database: "_s +
                                       seen));
    QCOMPARE(_folder->readFile(hebrewFile), bytes);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
KORDAL_TEST_MAIN(TestArbDatabaseSync)
#include "tst_arb_database_sync.moc"
