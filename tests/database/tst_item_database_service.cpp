/*
 * Drives ItemDatabaseService against a real SQLite file and checks how it creates, upgrades, fills
 * and reads the item catalogue. A test may first plant an old or broken file, then runs a
 * coroutine that acts through the service and compares rows as JSON text; several tests also
 * compare the console output line by line. Rows the service would not write itself are put in with
 * plain SQL over its own connection. That connection is shared between service objects, so a test
 * that has opened it closes it before cleanup() ends the test's home folder.
 */
#include "database/item_database_service.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/sql_fixture.h"
#include "support/statement_trace.h"
#include "support/temporary_home.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Worked out anew on each call, because the Documents folder changes with each test's temporary
// home; a cached value would point into the folder of an earlier test. Tests that plant a file
// must write it here before the service first opens its database.
QString cataloguePath() {
    return Paths::join(Paths::documents(), {u"pos_import"_s, u"routing"_s, u"items_routing.db"_s});
}

// PRAGMA table_info as "name|type|notnull|pk", in table order.
const QStringList createdColumns = {
    u"item_id|TEXT|0|1"_s,
    u"routing_list|TEXT|1|0"_s,
    u"item_name|TEXT|0|0"_s,
    u"tag|TEXT|0|0"_s,
    u"source|TEXT|0|0"_s,
    u"created_at|INTEGER|1|0"_s,
    u"item_data|TEXT|0|0"_s,
    u"description|TEXT|0|0"_s,
    u"name_en|TEXT|0|0"_s,
    u"barcode|TEXT|0|0"_s,
    u"catalog_number|TEXT|0|0"_s,
    u"cost_price|REAL|0|0"_s,
    u"item_color|TEXT|0|0"_s,
    u"tags|TEXT|0|0"_s,
    u"price_data|TEXT|0|0"_s,
    u"modifiers|TEXT|0|0"_s,
    u"customer_id|TEXT|0|0"_s,
    u"branch_id|TEXT|0|0"_s,
    u"branch_group_id|TEXT|0|0"_s,
    u"include_in_deals|INTEGER|0|0"_s,
    u"valid|INTEGER|0|0"_s,
    u"pos_generation|INTEGER|0|0"_s,
    u"last_sync_time|INTEGER|0|0"_s,
};

// Sorted by index name, since indexSql() reads them in that order. OldFile::sql() must create its
// indexes with exactly this text, because upgraded files are compared with this same list.
const QStringList createdIndexes = {
    u"CREATE INDEX idx_created_at ON item_routings(created_at)"_s,
    u"CREATE INDEX idx_item_id ON item_routings(item_id)"_s,
    u"CREATE INDEX idx_source ON item_routings(source)"_s,
    u"CREATE INDEX idx_tag ON item_routings(tag)"_s,
};

// The connection is taken by value, so the coroutine frame holds its own handle while it is
// suspended.
QCoro::Task<QStringList> tableInfo(DatabaseConnection db) {
    QStringList lines;
    const QString sql = u"SELECT name, type, \"notnull\", pk FROM pragma_table_info('item_routings')"_s;
    for (const SqlRow &row : co_await queryRows(db, sql)) {
        lines << u"%1|%2|%3|%4"_s.arg(*row.values().at(0).text(), *row.values().at(1).text())
                     .arg(*row.values().at(2).integer())
                     .arg(*row.values().at(3).integer());
    }
    co_return lines;
}

QCoro::Task<QStringList> indexSql(DatabaseConnection db) {
    QStringList indexes;
    // SQLite keeps an automatic index for the TEXT primary key, with NULL as its sql. The filter
    // leaves that one out, so the text read below is present in each row.
    const QString sql =
        u"SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"_s;
    for (const SqlRow &row : co_await queryRows(db, sql))
        indexes << *row.values().at(0).text();
    co_return indexes;
}

// What the catalogue file holds of its make.
struct CatalogueShape {
    QStringList columns;
    QStringList indexes;
    // Compared as an SqlValue, so the kind of the value counts as well as the number.
    SqlValue userVersion;
    SqlValue journalMode;
};

QCoro::Task<CatalogueShape> shapeOf(DatabaseConnection db) {
    const QStringList columns = co_await tableInfo(db);
    const QStringList indexes = co_await indexSql(db);
    const SqlValue userVersion = co_await queryValue(db, u"PRAGMA user_version"_s);
    const SqlValue journalMode = co_await queryValue(db, u"PRAGMA journal_mode"_s);
    co_return CatalogueShape{columns, indexes, userVersion, journalMode};
}

// A catalogue file as an earlier installation left it: the first six columns (and `extraColumns`),
// one row, and `version` as its user version.
struct OldFile {
    // Versions below 2 lack the three later indexes. The value is also stamped into the file, and
    // with it decides what an opening service still has to do.
    int version = 2;
    // Spliced in directly after the created_at column, so a text that is not empty must begin with
    // a comma, as in ", barcode TEXT".
    QString extraColumns = {};
    // Runs after the row is inserted and before the version is stamped. It may therefore rework
    // the filled table, and its statements must end with a semicolon.
    QString extraSql = {};

    QString sql() const {
        QString script = u"CREATE TABLE item_routings (item_id TEXT PRIMARY KEY, routing_list TEXT NOT NULL, "
                         u"item_name TEXT, tag TEXT, source TEXT, created_at INTEGER NOT NULL%1);\n"
                         u"CREATE INDEX idx_item_id ON item_routings(item_id);\n"_s.arg(extraColumns);
        // A version 1 file has idx_item_id alone, which leaves the other three for the upgrade to
        // create.
        if (version >= 2) {
            script += u"CREATE INDEX idx_tag ON item_routings(tag);\n"
                      u"CREATE INDEX idx_source ON item_routings(source);\n"
                      u"CREATE INDEX idx_created_at ON item_routings(created_at);\n"_s;
        }
        script += u"INSERT INTO item_routings (item_id, routing_list, item_name, tag, source, created_at) "
                  u"VALUES ('old-1', 'K1,K2', 'Old soup', 'soups', 'pos', 1700000000000);\n"_s;
        return script + extraSql + u"PRAGMA user_version = %1;\n"_s.arg(version);
    }
};

// An empty name leaves the key out altogether, so the service meets a missing itemName and not an
// empty one.
Json item(const QString &id, const QString &name = {}) {
    Json value = {{"itemId", id.toStdString()}};
    if (!name.isEmpty())
        value["itemName"] = name.toStdString();
    return value;
}

// Keeps the order of the page, so one comparison checks which rows came, how many there are and
// how they are sorted.
QStringList idsOf(const QList<Json> &page) {
    QStringList ids;
    for (const Json &row : page)
        ids << toQString(row.at("itemId"));
    return ids;
}

// The row's values under the keys of `expected`, in its order, as JSON text.
QString subsetText(const Json &row, const Json &expected) {
    // Only the keys of `expected` matter here, which is why some callers pass placeholders such as
    // "" or 0 as values. A key the row lacks shows as "(missing)" and so cannot pass for a null
    // value.
    Json subset = Json::object();
    for (const auto &[key, value] : expected.items())
        subset[key] = row.contains(key) ? row.at(key) : Json("(missing)");
    // Comparing text is stricter than comparing JSON values: 3 and 3.0 are equal as numbers but
    // differ as text, and the order of keys counts too.
    return dumpJsonText(subset);
}

// The conversion uses the time zone of the machine, so the expected text has to be computed at run
// time and cannot be a fixed literal.
QString localTimeText(qint64 milliseconds) {
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

// Closes the connection that all services share, not one private to `service`. If none is open,
// database() opens one first, so this suits tests whose catalogue can be opened.
QCoro::Task<> closeCatalogue(ItemDatabaseService &service) {
    const DatabaseConnection db = co_await service.database();
    co_await db.close();
}

// Turns the outcome of an import into a text that can be compared: an empty string means success,
// otherwise it is the message of the KordalError. Exceptions of other types pass through to the
// caller. The items are taken by value, so they can be moved on into the service.
QCoro::Task<QString> importFailure(ItemDatabaseService &service, QList<Json> items) {
    try {
        co_await service.batchInsertItems(std::move(items));
    } catch (const KordalError &error) {
        co_return error.text();
    }
    co_return QString();
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, and init() and cleanup() run around each row of it, so a row starts without the
// catalogue file of the row before.
class TestItemDatabaseService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createsSchemaInWalMode();
    void upgradesOlderFiles_data();
    void upgradesOlderFiles();
    void failedColumnAdditionKeepsOldVersion();
    void reportsIndexFailureAndUpgrades();
    void importRules_data();
    void importRules();
    void importRollsBackOnDatabaseFailure();
    void replacesRowsByItemId();
    void pageGivesEveryKeyInOrder();
    void pageFallsBackOnUndecodableColumns();
    void ordersOnlyByKnownColumns_data();
    void ordersOnlyByKnownColumns();
    void bindsLimitAndOffset();
    void emptyCatalogue();
    void routingListOfOneItem_data();
    void routingListOfOneItem();
    void failedOpenEmptiesReadsAndFailsImport();
    void servicesShareOneConnection();
    void operationOutlivesItsService();

private:
    // Every test has a Documents folder of its own.
    std::optional<TemporaryHome> _home;
};

// Must come before anything asks for Paths::documents(); Qt Test calls it ahead of each test
// function and data row.
void TestItemDatabaseService::init() {
    _home.emplace();
}

// Qt Test calls this after a failed test as well, so the temporary home ends here and does not
// wait for the next init().
void TestItemDatabaseService::cleanup() {
    _home.reset();
}

void TestItemDatabaseService::createsSchemaInWalMode() {
    // Capturing starts before the service exists, so messages from its construction and from the
    // opening are caught too.
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        // Constructing the service leaves the disk alone; the file appears with the first call of
        // database(), as the check after that call shows.
        CO_VERIFY(!QFile::exists(cataloguePath()));
        const DatabaseConnection db = co_await service.database();
        CO_VERIFY(QFile::exists(cataloguePath()));
        const CatalogueShape shape = co_await shapeOf(db);
        CO_COMPARE(shape.columns, createdColumns);
        CO_COMPARE(shape.indexes, createdIndexes);
        // A new file gets the current version at once, so the next opening does not take it for an
        // old one.
        CO_COMPARE(shape.userVersion, SqlValue(3));
        CO_COMPARE(shape.journalMode, SqlValue(u"wal"_s));
        co_await db.close();
    });
    QCOMPARE(console.lines(), QStringList());
}

// Each row describes an old file by its version and extra columns, and gives the columns expected
// after opening. The version alone does not settle what is missing: files stamped 3 are checked
// and completed as well.
void TestItemDatabaseService::upgradesOlderFiles_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("extraColumns");
    QTest::addColumn<QStringList>("expectedColumns");

    // ALTER TABLE ADD COLUMN appends at the end of a table. An upgraded file therefore lists its
    // old columns first and the added ones after them; when just the first six were there, the
    // result equals a newly created table.
    QStringList firstSix = createdColumns.mid(0, 6);
    QStringList added = createdColumns.mid(6);
    QStringList withoutBarcode = added;
    // Removes the whole line, type and flags included, so this text must stay equal to the barcode
    // entry in createdColumns.
    withoutBarcode.removeAll(u"barcode|TEXT|0|0"_s);

    QTest::newRow("version 1") << 1 << QString() << createdColumns;
    QTest::newRow("version 2") << 2 << QString() << createdColumns;
    // The column an earlier upgrade had added stays where it is; the others follow in list order.
    QTest::newRow("version 2 with barcode already added")
        << 2 << u", barcode TEXT"_s << firstSix + QStringList{u"barcode|TEXT|0|0"_s} + withoutBarcode;
    // SQLite compares column names without regard to case, so adding barcode beside BARCODE would
    // fail as a duplicate. The upgrade has to see it as present, and the column keeps its old
    // spelling.
    QTest::newRow("version 2 with BARCODE in capitals")
        << 2 << u", BARCODE TEXT"_s << firstSix + QStringList{u"BARCODE|TEXT|0|0"_s} + withoutBarcode;
    // An earlier installation stamped 3 although its upgrade stopped at the first existing column.
    QTest::newRow("version 3 with the columns after barcode missing")
        << 3 << u", item_data TEXT, description TEXT, name_en TEXT, barcode TEXT"_s << createdColumns;
    QTest::newRow("version 3 with no column of version 3") << 3 << QString() << createdColumns;
}

void TestItemDatabaseService::upgradesOlderFiles() {
    QFETCH(int, version);
    QFETCH(QString, extraColumns);
    QFETCH(QStringList, expectedColumns);

    // The old file must be in place before the service opens the database, otherwise a new one
    // would be created and no upgrade would run.
    writeSqlFixture(cataloguePath(), OldFile{version, extraColumns}.sql());
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        const CatalogueShape shape = co_await shapeOf(db);
        CO_COMPARE(shape.columns, expectedColumns);
        CO_COMPARE(shape.indexes, createdIndexes);
        CO_COMPARE(shape.userVersion, SqlValue(3));
        // Files below version 3 are switched to WAL during the upgrade. A file already stamped 3
        // has its columns completed but keeps the journal mode it was written with, here SQLite's
        // default "delete".
        CO_COMPARE(shape.journalMode, SqlValue(version < 3 ? u"wal"_s : u"delete"_s));
        // The old row is kept, and an import writing every column succeeds.
        const QList<Json> items = {item(u"new-1"_s, u"Fresh salad"_s)};
        co_await service.batchInsertItems(items);
        const QList<Json> page = co_await service.getItemsPaginated(10);
        // Without an order column the page is sorted by item_id, so "new-1" comes before "old-1"
        // and the old row is at position 1 below.
        CO_COMPARE(idsOf(page), QStringList({u"new-1"_s, u"old-1"_s}));
        // The added columns hold NULL in the old row. They come out as the defaults of their kind:
        // an empty text, null for the item data and false for the flag, while the stored time and
        // the codes 'K1,K2' are unchanged.
        CO_COMPARE(
            subsetText(page.at(1), {{"itemName", "Old soup"},
                                    {"routingList", {"K1", "K2"}},
                                    {"createdAtMs", 1700000000000},
                                    {"description", ""},
                                    {"itemData", nullptr},
                                    {"valid", false}}),
            u"{\"itemName\":\"Old soup\",\"routingList\":[\"K1\",\"K2\"],\"createdAtMs\":1700000000000,"
            u"\"description\":\"\",\"itemData\":null,\"valid\":false}"_s);
        co_await db.close();
    });
    // An upgrade that works prints nothing, even when it had to skip columns that were already
    // there.
    QCOMPARE(console.lines(), QStringList());
    // Each open checks again; a repaired file needs nothing more.
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        const auto columns = co_await tableInfo(db);
        CO_COMPARE(columns, expectedColumns);
        co_await db.close();
    });
}

void TestItemDatabaseService::failedColumnAdditionKeepsOldVersion() {
    // A view cannot take a column, so the first addition fails for real.
    const QString asView = u"ALTER TABLE item_routings RENAME TO stored;\n"
                           u"CREATE VIEW item_routings AS SELECT * FROM stored;\n"_s;
    // The version is left at its default of 2, which is the number the last check expects to find
    // again.
    writeSqlFixture(cataloguePath(), OldFile{.extraSql = asView}.sql());
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        QString failure;
        try {
            co_await service.database();
        } catch (const KordalError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"Exception: Cannot add a column to a view"_s);
        const QList<Json> items = {item(u"x"_s)};
        // The import passes the opening error on to its caller, with the same text that database()
        // gave.
        const auto importMessage = co_await importFailure(service, items);
        CO_COMPARE(importMessage, failure);
        // A read behaves differently from an import: it reports the error on the console and gives
        // 0.
        const auto itemCount = co_await service.getItemCount();
        CO_COMPARE(itemCount, qint64(0));
    });
    const QString addingFailed =
        u"ItemDatabaseService: Error adding new columns during upgrade: Exception: Cannot add a column to a view"_s;
    // A failed opening is not remembered. database(), the import and the count each try again,
    // which gives three equal lines; the fourth is getItemCount() reporting the error it kept from
    // its caller.
    QCOMPARE(console.lines(),
             QStringList({addingFailed, addingFailed, addingFailed,
                          u"ItemDatabaseService: Error getting item count: Exception: Cannot add "
                          u"a column to a view"_s}));
    // The file keeps its version, so the next open tries the upgrade again.
    SqliteConnection file = SqliteConnection::open(cataloguePath());
    // Read through a separate connection, because the service has none open after its failures.
    QCOMPARE(file.userVersion(), 2);
}

void TestItemDatabaseService::reportsIndexFailureAndUpgrades() {
    // Tables and indexes share one set of names in SQLite, so a table called idx_source makes the
    // creation of the index of that name fail. Version 1 is needed because a version 2 file would
    // already have that index.
    writeSqlFixture(cataloguePath(),
                    OldFile{.version = 1, .extraSql = u"CREATE TABLE idx_source (x);\n"_s}.sql());
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        const auto columns = co_await tableInfo(db);
        CO_COMPARE(columns, createdColumns);
        const auto userVersion = co_await queryValue(db, u"PRAGMA user_version"_s);
        // A missing index does not stop the upgrade: the columns are complete and the version
        // still goes to 3. A failed column addition, by contrast, keeps the old version.
        CO_COMPARE(userVersion, SqlValue(3));
        // The guard ends at the failing index: idx_tag was made before it, idx_created_at is not.
        const QStringList indexesMade = {u"CREATE INDEX idx_item_id ON item_routings(item_id)"_s,
                                         u"CREATE INDEX idx_tag ON item_routings(tag)"_s};
        const auto indexes = co_await indexSql(db);
        CO_COMPARE(indexes, indexesMade);
        co_await db.close();
    });
    QCOMPARE(console.lines(), QStringList({u"ItemDatabaseService: Error creating indexes during upgrade: "
                                           u"Exception: there is already a table named idx_source"_s}));
}

// Each row is one item as posted, followed by either the values a page must show for it or the
// error the import must give. With both left empty, the item has to be passed over without an
// error.
void TestItemDatabaseService::importRules_data() {
    QTest::addColumn<QString>("item");
    // Page values under some keys, as JSON; empty when the item is passed over.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");

    // Names and codes are trimmed and codes left blank are dropped, so three entries become K1 and
    // K2. routingListStr is the same list joined with commas.
    QTest::newRow("itemId, trimmed name and codes")
        << uR"({"itemId": "A1", "itemName": "  Falafel  ", "routingList": ["K1", " K2 ", ""]})"_s
        << uR"({"itemId": "A1", "itemName": "Falafel", "routingList": ["K1", "K2"], "routingListStr": "K1,K2"})"_s
        << QString();
    // Keys are tried in a fixed order: _id stands in when itemId is missing, and name wins over
    // Name.
    QTest::newRow("_id when itemId is missing")
        << uR"({"_id": "B2", "name": "Hummus", "Name": "other"})"_s
        << uR"({"itemId": "B2", "itemName": "Hummus"})"_s << QString();
    QTest::newRow("id given as a number") << uR"({"id": 1234, "Name": "Soup"})"_s
                                          << uR"({"itemId": "1234", "itemName": "Soup"})"_s << QString();
    QTest::newRow("Code when no other id")
        << uR"({"Code": "C3", "itemName": 42})"_s << uR"({"itemId": "C3", "itemName": "42"})"_s << QString();
    QTest::newRow("null itemId counts as missing")
        << uR"({"itemId": null, "_id": "D4"})"_s << uR"({"itemId": "D4", "itemName": ""})"_s << QString();
    // Traced entry by entry: " 7 " is trimmed to 7, the object without an id gives nothing, the
    // number 8 becomes the text 8, and null and the blank text are dropped. That leaves "7,8".
    QTest::newRow("routing objects give their id")
        << uR"({"itemId": "F6", "routingList": [{"id": " 7 "}, {"name": "no id"}, 8, null, " "]})"_s
        << uR"({"routingList": ["7", "8"], "routingListStr": "7,8"})"_s << QString();
    // When originalItem is present it supplies the descriptive values and is stored as itemData,
    // so the description is "inner text" and not "outer". Tag and source still come from the outer
    // item. Numbers become text in text columns (729 gives "729"), and fractions are cut towards
    // zero: 7.9 gives 7 and -3.5 gives -3, where rounding down would give -4.
    QTest::newRow("descriptive values from originalItem")
        << uR"({"itemId": "G7", "tag": "grill", "source": "pos", "description": "outer",
                "originalItem": {"Code": "G7", "tag": "inner", "description": "inner text", "NameEn": "Shakshuka",
                                 "barcode": 729, "catalog_number": "C-1", "cost_price": 12.5, "item_color": "#f00",
                                 "tags": ["hot"], "price": {"ta": 3}, "modifiers": [{"m": 1}], "customer_id": 42,
                                 "branch_id": "b", "branch_group_id": "g", "include_in_deals": true, "valid": true,
                                 "pos_generation": 7.9, "last_sync_time": -3.5}})"_s
        << uR"({"tag": "grill", "source": "pos", "itemData": {"Code": "G7", "tag": "inner",
                "description": "inner text", "NameEn": "Shakshuka", "barcode": 729, "catalog_number": "C-1",
                "cost_price": 12.5, "item_color": "#f00", "tags": ["hot"], "price": {"ta": 3},
                "modifiers": [{"m": 1}], "customer_id": 42, "branch_id": "b", "branch_group_id": "g",
                "include_in_deals": true, "valid": true, "pos_generation": 7.9, "last_sync_time": -3.5},
                "description": "inner text", "nameEn": "Shakshuka", "barcode": "729", "catalogNumber": "C-1",
                "costPrice": 12.5, "itemColor": "#f00", "tags": ["hot"], "priceData": {"ta": 3},
                "modifiers": [{"m": 1}], "customerId": "42", "branchId": "b", "branchGroupId": "g",
                "includeInDeals": true, "valid": true, "posGeneration": 7, "lastSyncTime": -3})"_s
        << QString();
    // Without originalItem the item itself plays that part and is stored whole. Of two spellings
    // the camel-case one wins, so lastSyncTime 5 beats last_sync_time 6. The price 3 reads back as
    // 3.0 from its REAL column but stays 3 inside itemData.
    QTest::newRow("descriptive values from the item itself")
        << uR"({"itemId": "H8", "description": "own", "nameEn": "first", "NameEn": "second",
                "catalogNumber": "X", "catalog_number": "Y", "costPrice": 3, "lastSyncTime": 5, "last_sync_time": 6})"_s
        << uR"({"itemData": {"itemId": "H8", "description": "own", "nameEn": "first", "NameEn": "second",
                "catalogNumber": "X", "catalog_number": "Y", "costPrice": 3, "lastSyncTime": 5, "last_sync_time": 6},
                "description": "own", "nameEn": "first", "catalogNumber": "X", "costPrice": 3.0, "lastSyncTime": 5})"_s
        << QString();
    // An absent value never drops its key from the page: texts become empty, lists become [],
    // numbers 0 and flags false, while priceData becomes null.
    QTest::newRow("absent values give their defaults")
        << uR"({"itemId": "I9"})"_s
        << uR"({"routingList": [], "routingListStr": "", "itemName": "", "tag": "", "source": "",
                "itemData": {"itemId": "I9"}, "description": "", "nameEn": "", "barcode": "", "catalogNumber": "",
                "costPrice": 0.0, "itemColor": "", "tags": [], "priceData": null, "modifiers": [], "customerId": "",
                "branchId": "", "branchGroupId": "", "includeInDeals": false, "valid": false, "posGeneration": 0,
                "lastSyncTime": 0})"_s
        << QString();
    // Neither the number 1 nor the text "true" counts as true.
    QTest::newRow("flags only for JSON true")
        << uR"({"itemId": "J", "valid": 1, "includeInDeals": "true"})"_s
        << uR"({"valid": false, "includeInDeals": false})"_s << QString();
    // Differs from the rule for the other double spellings: a false under the first key does not
    // settle the matter, and a true under either key is enough.
    QTest::newRow("either deals key set to true")
        << uR"({"itemId": "K", "includeInDeals": false, "include_in_deals": true})"_s
        << uR"({"includeInDeals": true})"_s << QString();
    // An itemId that is present but empty ends the search for an id. Compare the null itemId
    // above, which does move on to _id.
    QTest::newRow("empty itemId skips the item even with _id")
        << uR"({"itemId": "", "_id": "E5"})"_s << QString() << QString();
    QTest::newRow("no id at all") << uR"({"name": "nameless"})"_s << QString() << QString();
    QTest::newRow("not an object") << uR"("just text")"_s << QString() << QString();
    QTest::newRow("a skipped item is not checked")
        << uR"({"itemId": "", "routingList": "K1"})"_s << QString() << QString();

    // From here on the rows expect a failure. The message names the item by its id and the key by
    // the spelling that was posted, so cost_price and costPrice give different texts.
    QTest::newRow("routingList not an array")
        << uR"({"itemId": "L", "routingList": "K1"})"_s << QString()
        << u"FormatException: Item L: \"routingList\" is not an array"_s;
    QTest::newRow("originalItem not an object")
        << uR"({"itemId": "M", "originalItem": ["x"]})"_s << QString()
        << u"FormatException: Item M: \"originalItem\" is not an object"_s;
    QTest::newRow("costPrice as text") << uR"({"itemId": "N", "costPrice": "12"})"_s << QString()
                                       << u"FormatException: Item N: \"costPrice\" is not a number"_s;
    QTest::newRow("cost_price as text") << uR"({"itemId": "O", "cost_price": "12"})"_s << QString()
                                        << u"FormatException: Item O: \"cost_price\" is not a number"_s;
    QTest::newRow("pos_generation as a flag")
        << uR"({"itemId": "P", "pos_generation": true})"_s << QString()
        << u"FormatException: Item P: \"pos_generation\" is not a number"_s;
    QTest::newRow("lastSyncTime as text") << uR"({"itemId": "Q", "lastSyncTime": "1"})"_s << QString()
                                          << u"FormatException: Item Q: \"lastSyncTime\" is not a number"_s;
    QTest::newRow("last_sync_time as an object")
        << uR"({"itemId": "R", "last_sync_time": {}})"_s << QString()
        << u"FormatException: Item R: \"last_sync_time\" is not a number"_s;
    // The outer costPrice of 1 is valid but not looked at, since originalItem takes over the
    // descriptive values; its "x" is what fails.
    QTest::newRow("numbers are checked in originalItem")
        << uR"({"itemId": "S", "costPrice": 1, "originalItem": {"costPrice": "x"}})"_s << QString()
        << u"FormatException: Item S: \"costPrice\" is not a number"_s;
}

void TestItemDatabaseService::importRules() {
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QFETCH(QString, error);

    runCoroutine([&]() -> QCoro::Task<> {
        // One service does both the import and the read, so the page comes from the same catalogue
        // the items went into.
        ItemDatabaseService service;
        // A good item first: a failing item takes the whole call with it.
        const QList<Json> items = {::item(u"0-first"_s), parseJson(item)};
        const auto failure = co_await importFailure(service, items);
        CO_COMPARE(failure, error);
        const QList<Json> page = co_await service.getItemsPaginated(10);
        // Three outcomes are told apart: an error leaves the catalogue empty, even of the good
        // first item; a skipped item leaves the good one alone; otherwise both rows are there.
        if (!error.isEmpty()) {
            CO_COMPARE(page.size(), qsizetype(0));
        } else if (expected.isEmpty()) {
            CO_COMPARE(idsOf(page), QStringList({u"0-first"_s}));
        } else {
            CO_COMPARE(page.size(), qsizetype(2));
            const Json wanted = parseJson(expected);
            // The expected text is parsed and written out again, so its spacing and line breaks do
            // not matter, while the order of keys and the form of numbers do.
            CO_COMPARE(subsetText(page.at(1), wanted), dumpJsonText(wanted));
        }
        co_await closeCatalogue(service);
    });
}

void TestItemDatabaseService::importRollsBackOnDatabaseFailure() {
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        // ABORT undoes just the statement that raised it, not those before it in the same
        // transaction. Item 'a' is accepted before 'bad' is refused, so the count of 0 below shows
        // that the service rolls back the whole call.
        co_await queryRows(db,
                           u"CREATE TRIGGER refuse BEFORE INSERT ON item_routings WHEN NEW.item_id = 'bad' "
                           u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        const QList<Json> items = {item(u"a"_s), item(u"bad"_s), item(u"c"_s)};
        const auto failure = co_await importFailure(service, items);
        CO_COMPARE(failure, u"Exception: refused"_s);
        const auto itemCount = co_await service.getItemCount();
        CO_COMPARE(itemCount, qint64(0));
        co_await db.close();
    });
}

void TestItemDatabaseService::replacesRowsByItemId() {
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        // The same id appears twice in one call. This is not an error: the later item wins, so 'a'
        // ends up with the name "second" and the page has two rows.
        const QList<Json> twice = {item(u"a"_s, u"first"_s), item(u"b"_s), item(u"a"_s, u"second"_s)};
        co_await service.batchInsertItems(twice);
        QList<Json> page = co_await service.getItemsPaginated(10);
        CO_COMPARE(idsOf(page), QStringList({u"a"_s, u"b"_s}));
        CO_COMPARE(toQString(page.at(0).at("itemName")), u"second"_s);
        // Every item of one call has the same time.
        CO_COMPARE(dumpJsonText(page.at(0).at("createdAtMs")), dumpJsonText(page.at(1).at("createdAtMs")));
        const DatabaseConnection db = co_await service.database();
        // Marks both rows with a time and a barcode that the import would not write, so the next
        // check can tell a rewritten row from one left alone.
        co_await queryRows(db, u"UPDATE item_routings SET created_at = 1, barcode = 'kept?'"_s);
        const QList<Json> again = {item(u"a"_s, u"third"_s)};
        co_await service.batchInsertItems(again);
        page = co_await service.getItemsPaginated(10);
        // Replaced whole: the time and every column; the item not posted again stays.
        CO_COMPARE(subsetText(page.at(0), {{"itemName", ""}, {"barcode", ""}}),
                   uR"({"itemName":"third","barcode":""})"_s);
        // The replaced row has a new time of import; a row that was merely updated in place could
        // still show the 1 set above.
        CO_VERIFY(page.at(0).at("createdAtMs").get<qint64>() > 1);
        CO_COMPARE(subsetText(page.at(1), {{"itemId", ""}, {"createdAtMs", 0}, {"barcode", ""}}),
                   uR"({"itemId":"b","createdAtMs":1,"barcode":"kept?"})"_s);
        co_await db.close();
    });
}

void TestItemDatabaseService::pageGivesEveryKeyInOrder() {
    // Ends in 123 milliseconds, so a time cut to whole seconds would show in both createdAt and
    // createdAtMs.
    constexpr qint64 createdAt = 1700000000123;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const QList<Json> items = {parseJson(
            uR"({"itemId": 5, "itemName": "Toast", "routingList": ["K1", {"id": "K2"}], "tag": "t", "source": "s",
                 "description": "d", "nameEn": "n", "barcode": "b", "catalogNumber": "c", "costPrice": 1.25,
                 "item_color": "red", "tags": ["x"], "price": {"ta": 1}, "modifiers": [], "customer_id": "cu",
                 "branch_id": "br", "branch_group_id": "bg", "includeInDeals": true, "valid": true,
                 "pos_generation": 2, "lastSyncTime": 3})"_s)};
        co_await service.batchInsertItems(items);
        const DatabaseConnection db = co_await service.database();
        const QList<SqlValue> time = {createdAt};
        // The import stamps the current time, which no fixed text could match, so the row is given
        // a known one afterwards.
        co_await queryRows(db, u"UPDATE item_routings SET created_at = ?"_s, time);
        const QList<Json> page = co_await service.getItemsPaginated(1);
        CO_COMPARE(page.size(), qsizetype(1));
        // Compares the complete row, so a key that is added, dropped, renamed or moved fails the
        // test. itemData keeps the item as posted, with the number 5 and the key item_color, while
        // the row around it shows the text "5" and the key itemColor.
        CO_COMPARE(
            dumpJsonText(page.at(0)),
            uR"({"itemId":"5","routingList":["K1","K2"],"routingListStr":"K1,K2","itemName":"Toast","tag":"t",)"
            uR"("source":"s","createdAt":"%1","createdAtMs":1700000000123,"itemData":{"itemId":5,)"
            uR"("itemName":"Toast","routingList":["K1",{"id":"K2"}],"tag":"t","source":"s","description":"d",)"
            uR"("nameEn":"n","barcode":"b","catalogNumber":"c","costPrice":1.25,"item_color":"red","tags":["x"],)"
            uR"("price":{"ta":1},"modifiers":[],"customer_id":"cu","branch_id":"br","branch_group_id":"bg",)"
            uR"("includeInDeals":true,"valid":true,"pos_generation":2,"lastSyncTime":3},"description":"d",)"
            uR"("nameEn":"n","barcode":"b","catalogNumber":"c","costPrice":1.25,"itemColor":"red","tags":["x"],)"
            uR"("priceData":{"ta":1},"modifiers":[],"customerId":"cu","branchId":"br","branchGroupId":"bg",)"
            uR"("includeInDeals":true,"valid":true,"posGeneration":2,"lastSyncTime":3})"_s.arg(
                localTimeText(createdAt)));
        co_await db.close();
    });
}

void TestItemDatabaseService::pageFallsBackOnUndecodableColumns() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        // The import would not store such values, so they are written directly. Row a mixes broken
        // JSON with JSON of the wrong kind, b does the same with the cases spread over other
        // columns, c has empty texts and a JSON null, and d has NULL.
        co_await queryRows(
            db, u"INSERT INTO item_routings (item_id, routing_list, created_at, item_data, tags, "
                u"price_data, modifiers) VALUES ('a', 'K1, ,K2,,', 5, 'not json', '{', '[1]', '3'), "
                u"('b', '', 6, '[1, 2]', '{}', '', '[1'), ('c', '', 7, '', '', 'null', ''), "
                u"('d', '', 8, NULL, NULL, NULL, NULL)"_s);
        const QList<Json> page = co_await service.getItemsPaginated(10);
        // The nulls are placeholders; subsetText() uses just the keys and their order.
        const Json fallbacks = {{"routingList", nullptr}, {"itemName", nullptr},  {"itemData", nullptr},
                                {"tags", nullptr},        {"priceData", nullptr}, {"modifiers", nullptr},
                                {"costPrice", nullptr},   {"valid", nullptr}};
        QStringList shown;
        for (const Json &row : page)
            shown << subsetText(row, fallbacks);
        const QString empty = uR"("itemName":"","itemData":null,"tags":[],"priceData":null,"modifiers":[],)"
                              uR"("costPrice":0.0,"valid":false})"_s;
        // All four rows fall back to the same values. They differ in the routing list alone, where
        // 'K1, ,K2,,' loses its blank entries.
        CO_COMPARE(shown, QStringList({uR"({"routingList":["K1","K2"],)"_s + empty,
                                       uR"({"routingList":[],)"_s + empty, uR"({"routingList":[],)"_s + empty,
                                       uR"({"routingList":[],)"_s + empty}));
        co_await db.close();
    });
    const QStringList lines = console.lines();
    // Just item_data reports a fallback, and only when it holds text that is not a JSON object:
    // rows a and b give a line each. The empty text of c and the NULL of d are silent, as are the
    // bad tags, price_data and modifiers.
    QCOMPARE(lines.size(), 2);
    // The rest of this line is the JSON parser's own wording, so the check stops at the prefix.
    QVERIFY2(lines.at(0).startsWith(u"ItemDatabaseService: Error parsing item_data: FormatException: "_s),
             qPrintable(lines.at(0)));
    QCOMPARE(
        lines.at(1),
        u"ItemDatabaseService: Error parsing item_data: FormatException: Expected a JSON object, got array"_s);
}

// Each row pairs a requested column with the ids in the expected order and the ORDER BY text the
// database must receive. Requests that are not exactly a known column name fall back to item_id.
void TestItemDatabaseService::ordersOnlyByKnownColumns_data() {
    QTest::addColumn<std::optional<QString>>("orderBy");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("orderClause");

    const QStringList byId = {u"a"_s, u"b"_s, u"c"_s};
    const QString idAscending = u"ORDER BY \"item_id\" ASC"_s;
    QTest::newRow("no order column") << std::optional<QString>() << true << byId << idAscending;
    // The names are Cherry for a, Apple for b and Banana for c, so sorting by name gives b, c, a.
    QTest::newRow("item_name") << std::optional(u"item_name"_s) << true << QStringList{u"b"_s, u"c"_s, u"a"_s}
                               << u"ORDER BY \"item_name\" ASC"_s;
    QTest::newRow("item_name descending")
        << std::optional(u"item_name"_s) << false << QStringList{u"a"_s, u"c"_s, u"b"_s}
        << u"ORDER BY \"item_name\" DESC"_s;
    QTest::newRow("created_at descending")
        << std::optional(u"created_at"_s) << false << QStringList{u"c"_s, u"b"_s, u"a"_s}
        << u"ORDER BY \"created_at\" DESC"_s;
    // The direction still applies when no column is named: the fallback sorts by item_id, here
    // from c to a.
    QTest::newRow("item_id descending")
        << std::optional<QString>() << false << QStringList{u"c"_s, u"b"_s, u"a"_s}
        << u"ORDER BY \"item_id\" DESC"_s;
    // Names are matched with case, although SQLite itself would accept ITEM_NAME, so this request
    // falls back too.
    QTest::newRow("column name in capitals") << std::optional(u"ITEM_NAME"_s) << true << byId << idAscending;
    QTest::newRow("SQL after a column name")
        << std::optional(u"item_name; DROP TABLE item_routings"_s) << true << byId << idAscending;
    QTest::newRow("an expression") << std::optional(u"(SELECT item_name)"_s) << true << byId << idAscending;
    QTest::newRow("empty text") << std::optional(QString()) << true << byId << idAscending;
}

void TestItemDatabaseService::ordersOnlyByKnownColumns() {
    QFETCH(std::optional<QString>, orderBy);
    QFETCH(bool, ascending);
    QFETCH(QStringList, ids);
    QFETCH(QString, orderClause);

    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const QList<Json> items = {item(u"a"_s, u"Cherry"_s), item(u"b"_s, u"Apple"_s),
                                   item(u"c"_s, u"Banana"_s)};
        co_await service.batchInsertItems(items);
        const DatabaseConnection db = co_await service.database();
        // One import gives all its items the same time, which would leave nothing to sort by. The
        // code point of the id gives 97, 98 and 99 for a, b and c.
        co_await queryRows(db, u"UPDATE item_routings SET created_at = unicode(item_id)"_s);
        StatementTrace trace(db);
        // Tracing covers the page read alone; the import and the update above stay out of the
        // counts.
        co_await trace.start();
        const auto page = co_await service.getItemsPaginated(10, 0, orderBy, ascending);
        CO_COMPARE(idsOf(page), ids);
        co_await trace.stop();
        CO_COMPARE(trace.count(orderClause), qsizetype(1));
        // For a request that fell back, its text must not appear in the traced SQL at all. Missing
        // or empty requests are left out, as they have no text to look for.
        if (orderBy && !orderBy->isEmpty() && orderClause == u"ORDER BY \"item_id\" ASC"_s)
            CO_COMPARE(trace.count(*orderBy), qsizetype(0));
        // Still three rows, so the text with DROP TABLE was not carried out as SQL.
        const auto itemCount = co_await service.getItemCount();
        CO_COMPARE(itemCount, qint64(3));
        co_await db.close();
    });
}

void TestItemDatabaseService::bindsLimitAndOffset() {
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const QList<Json> items = {item(u"a"_s), item(u"b"_s), item(u"c"_s), item(u"d"_s), item(u"e"_s)};
        co_await service.batchInsertItems(items);
        const QStringList second = {u"b"_s, u"c"_s};
        // The limit comes first and the offset second: two rows after skipping a gives b and c.
        const auto twoFromSecond = co_await service.getItemsPaginated(2, 1);
        CO_COMPARE(idsOf(twoFromSecond), second);
        const QStringList rest = {u"d"_s, u"e"_s};
        // SQLite takes a negative limit as no limit, so this gives all rows after the first three.
        const auto allFromFourth = co_await service.getItemsPaginated(-1, 3);
        CO_COMPARE(idsOf(allFromFourth), rest);
        const auto noneAsked = co_await service.getItemsPaginated(0);
        CO_COMPARE(idsOf(noneAsked), QStringList());
        // An offset equal to the number of rows is no error; the page is simply empty.
        const auto pastTheEnd = co_await service.getItemsPaginated(10, 5);
        CO_COMPARE(idsOf(pastTheEnd), QStringList());
        co_await closeCatalogue(service);
    });
}

void TestItemDatabaseService::emptyCatalogue() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const auto countBefore = co_await service.getItemCount();
        CO_COMPARE(countBefore, qint64(0));
        const auto page = co_await service.getItemsPaginated(100);
        CO_COMPARE(page.size(), qsizetype(0));
        const QList<Json> none;
        // An import of nothing succeeds, adds no row and prints no message.
        co_await service.batchInsertItems(none);
        const auto countAfterEmptyImport = co_await service.getItemCount();
        CO_COMPARE(countAfterEmptyImport, qint64(0));
        co_await closeCatalogue(service);
    });
    QCOMPARE(console.lines(), QStringList());
}

// Each row gives an id as a caller passes it, the codes it must yield and the exact console lines,
// which show the path taken: whether a suffix was removed, and whether the item was found.
void TestItemDatabaseService::routingListOfOneItem_data() {
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("lines");

    const QString removed = u"ItemDatabaseService: Removed \"%1\" suffix from itemId: %2 -> %3"_s;
    const QString found = u"ItemDatabaseService: Item %1 found with routing codes: %2"_s;
    // The longer suffix has to be tried first. Removing just TA from 1234_TA would leave "1234_",
    // which is not in the table. The second line still names the id as it was passed.
    QTest::newRow("_TA suffix") << u"1234_TA"_s << QStringList{u"P1"_s, u"P2"_s}
                                << QStringList{removed.arg(u"_TA", u"1234_TA", u"1234"),
                                               found.arg(u"1234_TA", u"[P1, P2]")};
    // The stored list is 'K1, ,K2,,', so this row also shows that blank codes are dropped here as
    // they are on a page.
    QTest::newRow("TA suffix") << u"5678TA"_s << QStringList{u"K1"_s, u"K2"_s}
                               << QStringList{removed.arg(u"TA", u"5678TA", u"5678"),
                                              found.arg(u"5678TA", u"[K1, K2]")};
    // The lookup uses the trimmed id 42, while the message shows the id with its blanks.
    QTest::newRow("blanks around") << u" 42 "_s << QStringList{u"X"_s}
                                   << QStringList{found.arg(u" 42 ", u"[X]")};
    // The suffix rule looks at the letters alone, so PITA is looked up as PI, even though TA
    // belongs to the word here.
    QTest::newRow("TA ending a word")
        << u"PITA"_s << QStringList{u"Y"_s}
        << QStringList{removed.arg(u"TA", u"PITA", u"PI"), found.arg(u"PITA", u"[Y]")};
    QTest::newRow("lower-case ta is kept")
        << u"1234ta"_s << QStringList{u"Z"_s} << QStringList{found.arg(u"1234ta", u"[Z]")};
    // After one removal 1234_TA is looked up and not found. A second removal would have reached
    // 1234, which the table does have.
    QTest::newRow("suffix removed once")
        << u"1234_TA_TA"_s << QStringList()
        << QStringList{removed.arg(u"_TA", u"1234_TA_TA", u"1234_TA"),
                       u"ItemDatabaseService: Item 1234_TA_TA not found in database"_s};
    // A known item without codes and an unknown item both yield an empty list; the console line is
    // what tells them apart.
    QTest::newRow("empty routing list")
        << u"empty"_s << QStringList()
        << QStringList{u"ItemDatabaseService: Item empty has empty routing_list"_s};
    QTest::newRow("unknown item") << u"nope"_s << QStringList()
                                  << QStringList{u"ItemDatabaseService: Item nope not found in database"_s};
    // An empty id yields an empty list and prints nothing, not even that the item was not found.
    QTest::newRow("empty id") << QString() << QStringList() << QStringList();
}

void TestItemDatabaseService::routingListOfOneItem() {
    QFETCH(QString, itemId);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, lines);

    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        co_await queryRows(db,
                           u"INSERT INTO item_routings (item_id, routing_list, created_at) VALUES "
                           u"('1234', 'P1,P2', 1), ('5678', 'K1, ,K2,,', 1), ('42', 'X', 1), ('PI', 'Y', 1), "
                           u"('1234ta', 'Z', 1), ('empty', '', 1)"_s);
        // Capturing starts after the opening and the inserts, so the lines belong to the lookup
        // alone.
        ConsoleCapture console;
        const auto itemRoutingList = co_await service.getItemRoutingList(itemId);
        CO_COMPARE(itemRoutingList, codes);
        CO_COMPARE(console.lines(), lines);
        co_await db.close();
    });
}

void TestItemDatabaseService::failedOpenEmptiesReadsAndFailsImport() {
    const QString blocked = Paths::join(Paths::documents(), {u"pos_import"_s});
    QVERIFY(QDir().mkpath(Paths::documents()));
    // A plain file takes the place of the folder pos_import, so the folder for the catalogue
    // cannot be created and the opening fails.
    QFile blocker(blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString failure = u"Exception: Could not create the folder "_s + QFileInfo(cataloguePath()).path();
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService service;
        // The three reads turn the failure into an empty result and a console line; the import
        // after them throws it to the caller.
        const auto page = co_await service.getItemsPaginated(10);
        CO_COMPARE(page.size(), qsizetype(0));
        const auto countWhileFailing = co_await service.getItemCount();
        CO_COMPARE(countWhileFailing, qint64(0));
        const auto itemRoutingList = co_await service.getItemRoutingList(u"7"_s);
        CO_COMPARE(itemRoutingList, QStringList());
        const QList<Json> items = {item(u"a"_s)};
        const auto importMessage = co_await importFailure(service, items);
        CO_COMPARE(importMessage, failure);
        // The next use opens again.
        CO_VERIFY(QFile::remove(blocked));
        co_await service.batchInsertItems(items);
        const auto countAfterRetry = co_await service.getItemCount();
        CO_COMPARE(countAfterRetry, qint64(1));
        co_await closeCatalogue(service);
    });
    // One line for each failed read. The failed import adds none, since its caller received the
    // error.
    QCOMPARE(console.lines(),
             QStringList({u"ItemDatabaseService: Error getting paginated items: "_s + failure,
                          u"ItemDatabaseService: Error getting item count: "_s + failure,
                          u"ItemDatabaseService: Error getting routing for 7: "_s + failure}));
}

void TestItemDatabaseService::servicesShareOneConnection() {
    runCoroutine([&]() -> QCoro::Task<> {
        ItemDatabaseService routing;
        ItemDatabaseService server;
        // Asked for in the same turn, before either open has finished.
        auto first = routing.database();
        auto second = server.database();
        const DatabaseConnection db = co_await std::move(first);
        const auto serverConnection = co_await std::move(second);
        // Equal handles mean that both services were given the same connection.
        CO_VERIFY(db == serverConnection);
        // After any owner closes it, the next use opens a new one.
        co_await db.close();
        const QList<Json> items = {item(u"a"_s)};
        co_await server.batchInsertItems(items);
        // The row written through one service is counted through the other, so both use the
        // connection that was opened again after the close.
        const auto itemCount = co_await routing.getItemCount();
        CO_COMPARE(itemCount, qint64(1));
        co_await closeCatalogue(routing);
    });
}

void TestItemDatabaseService::operationOutlivesItsService() {
    runCoroutine([&]() -> QCoro::Task<> {
        auto service = std::make_unique<ItemDatabaseService>();
        const QList<Json> items = {item(u"a"_s), item(u"b"_s)};
        // The import has started but is not yet awaited when its service is destroyed below. An
        // import must therefore not depend on the service object once it has been suspended. The
        // list of items lives in this coroutine until the import ends.
        QCoro::Task<> import = service->batchInsertItems(items);
        service.reset();
        co_await std::move(import);
        // A new service does the counting, as the first one is gone; both items must have been
        // stored.
        ItemDatabaseService reader;
        const auto itemCount = co_await reader.getItemCount();
        CO_COMPARE(itemCount, qint64(2));
        co_await closeCatalogue(reader);
    });
}

// The .moc file is included below because the class with Q_OBJECT is declared in a .cpp file, so
// its generated code has to be compiled together with it.
KORDAL_TEST_MAIN(TestItemDatabaseService)
#include "tst_item_database_service.moc"
