/*
 * Runs a printer store backed by SQLite through its coroutine interface and checks the schema,
 * import rules, filters and failure behaviour. A fresh home is set up before a test function or
 * data row and dropped after it, so the database file starts out absent unless the test writes
 * one. Inside runCoroutine a test builds its own service, drives it, compares what comes back and
 * finally closes the connection. Some tests go round the service and use SQL on its connection, to
 * inspect the schema or to plant rows and triggers that an import could not produce. Console
 * output is captured where the service reports a failure by logging instead of throwing.
 */
#include "database/printer_database_service.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/sql_fixture.h"
#include "support/temporary_home.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Must name the same file the service opens: one test plants a ready-made database here and
// expects the service to find its row.
QString printersPath() {
    return Paths::join(Paths::documents(), {u"pos_import"_s, u"routing"_s, u"printers.db"_s});
}

// Leaving out the routing list gives an empty JSON array, not null. An empty id still yields an
// "_id" key, which is a different case from an object without that key.
Json printer(const char *id, const char *name, Json routingList = Json::array()) {
    return {{"_id", id}, {"name", name}, {"routingList", std::move(routingList)}};
}

// Keeps the order of the input, so comparing the result also checks how the service sorted its
// rows.
QStringList namesOf(const QList<Json> &printers) {
    QStringList names;
    for (const Json &printer : printers)
        names << toQString(printer.at("name"));
    return names;
}

// Turns whole objects into text, so a comparison covers key order and value types as well as
// values: 7 and "7" differ here.
QStringList dumped(const QList<Json> &printers) {
    QStringList texts;
    for (const Json &printer : printers)
        texts << dumpJsonText(printer);
    return texts;
}

// Returns the error text of a failed import, or an empty string when the import succeeds. Only
// KordalError is turned into text; another exception type passes through to the caller. The list
// is taken by value so that the coroutine owns it, while the service is a reference and must
// outlive the awaited task.
QCoro::Task<QString> importFailure(PrinterDatabaseService &service, QList<Json> printers) {
    try {
        co_await service.batchInsertPrinters(std::move(printers));
    } catch (const KordalError &error) {
        co_return error.text();
    }
    co_return QString();
}

// For tests that hold no connection of their own. It asks the service for its connection and
// closes that, so it has to run while the service still exists.
QCoro::Task<> closePrinters(PrinterDatabaseService &service) {
    const DatabaseConnection db = co_await service.database();
    co_await db.close();
}

} // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which it calls around a test
// function and again around each data row. A slot ending in _data fills the table for the slot of
// the same name without that suffix.
class TestPrinterDatabaseService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createsSchemaInWalMode();
    void stampsOtherVersionWithoutSteps();
    void importSkipsPrintersWithoutIdAndReplaces();
    void importRules_data();
    void importRules();
    void failedImportStoresNothing_data();
    void failedImportStoresNothing();
    void undecodableRoutingListReadsEmpty();
    void filters_data();
    void filters();
    void failedReadsGiveEmptyAnswers();

private:
    // Optional so that init can build a new home and cleanup can destroy it at a fixed moment,
    // rather than when the test object dies.
    std::optional<TemporaryHome> _home;
};

void TestPrinterDatabaseService::init() {
    _home.emplace();
}

void TestPrinterDatabaseService::cleanup() {
    _home.reset();
}

void TestPrinterDatabaseService::createsSchemaInWalMode() {
    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService service;
        // The first call on a new service is a read, so this also shows that reading alone creates
        // the database. A count of 0 is also what a failed read returns, so the schema checks
        // below carry the proof.
        const auto printerCount = co_await service.getPrinterCount();
        CO_COMPARE(printerCount, qint64(0));
        const DatabaseConnection db = co_await service.database();
        QStringList columns;
        // The word notnull is an SQLite keyword and needs the quotes. The default is reduced to a
        // flag: 1 means the column has none.
        const QString tableInfo = u"SELECT name, type, \"notnull\", dflt_value IS NULL, pk FROM "
                                  u"pragma_table_info('printers')"_s;
        for (const SqlRow &row : co_await queryRows(db, tableInfo)) {
            // Joins name, type and three digits: not-null flag, no-default flag, key position.
            // "_id TEXT 011" thus reads as nullable, without default, first column of the primary
            // key; SQLite does not report NOT NULL for a TEXT primary key unless it is declared.
            columns << u"%1 %2 %3%4%5"_s.arg(*row.values().at(0).text(), *row.values().at(1).text())
                           .arg(*row.values().at(2).integer())
                           .arg(*row.values().at(3).integer())
                           .arg(*row.values().at(4).integer());
        }
        const QStringList expected = {u"_id TEXT 011"_s,          u"customer_id TEXT 010"_s,
                                      u"branch_id TEXT 010"_s,    u"name TEXT 010"_s,
                                      u"isKitchen INTEGER 010"_s, u"url TEXT 010"_s,
                                      u"drawer TEXT 010"_s,       u"routingList TEXT 010"_s,
                                      u"connector_id TEXT 010"_s, u"valid INTEGER 010"_s};
        CO_COMPARE(columns, expected);
        QStringList indexes;
        // The index SQLite builds by itself for the TEXT primary key has a NULL sql entry, so the
        // condition leaves it out. Sorting by name fixes the order for the comparison.
        const QString indexSql = u"SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                 u"ORDER BY name"_s;
        for (const SqlRow &row : co_await queryRows(db, indexSql))
            indexes << *row.values().at(0).text();
        const QStringList expectedIndexes = {u"CREATE INDEX idx_branch_id ON printers(branch_id)"_s,
                                             u"CREATE INDEX idx_customer_id ON printers(customer_id)"_s,
                                             u"CREATE INDEX idx_valid ON printers(valid)"_s};
        CO_COMPARE(indexes, expectedIndexes);
        const auto userVersion = co_await queryValue(db, u"PRAGMA user_version"_s);
        CO_COMPARE(userVersion, SqlValue(1));
        const auto journalMode = co_await queryValue(db, u"PRAGMA journal_mode"_s);
        CO_COMPARE(journalMode, SqlValue(u"wal"_s));
        co_await db.close();
    });
}

// A file that already carries another version, here 4, is only restamped to 1. Its table keeps its
// three columns and its row, and the journal mode stays at SQLite's default "delete", so WAL is
// set up with a new database and not on this path.
void TestPrinterDatabaseService::stampsOtherVersionWithoutSteps() {
    writeSqlFixture(printersPath(),
                    u"CREATE TABLE printers (_id TEXT PRIMARY KEY, name TEXT, routingList TEXT);\n"
                    u"INSERT INTO printers VALUES ('p', 'Bar', '[\"B1\"]');\n"
                    u"PRAGMA user_version = 4;\n"_s);
    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        const auto userVersion = co_await queryValue(db, u"PRAGMA user_version"_s);
        CO_COMPARE(userVersion, SqlValue(1));
        const auto journalMode = co_await queryValue(db, u"PRAGMA journal_mode"_s);
        CO_COMPARE(journalMode, SqlValue(u"delete"_s));
        const auto printerCount = co_await service.getPrinterCount();
        CO_COMPARE(printerCount, qint64(1));
        co_await db.close();
    });
}

void TestPrinterDatabaseService::importSkipsPrintersWithoutIdAndReplaces() {
    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService service;
        // Four go in and two are stored: the entry with no "_id" and the one with an empty "_id"
        // are skipped without failing the import.
        const QList<Json> three = {printer("p1", "Kitchen", {"K1"}),
                                   {{"name", "No id"}},
                                   printer("p2", "Bar"),
                                   printer("", "Empty id")};
        co_await service.batchInsertPrinters(three);
        const auto printerCount = co_await service.getPrinterCount();
        CO_COMPARE(printerCount, qint64(2));
        // The second import names only p1. Its row is replaced by id, while p2 stays, so an import
        // merges into the table instead of clearing it first. Names come back sorted, hence Bar
        // before Grill.
        const QList<Json> renamed = {printer("p1", "Grill")};
        co_await service.batchInsertPrinters(renamed);
        const QStringList names = {u"Bar"_s, u"Grill"_s};
        const auto allPrinters = co_await service.getAllPrinters();
        CO_COMPARE(namesOf(allPrinters), names);
        co_await closePrinters(service);
    });
}

void TestPrinterDatabaseService::importRules_data() {
    QTest::addColumn<QString>("handedIn");
    QTest::addColumn<QString>("givenOut");

    QTest::newRow("every field") << uR"({"_id": "p1", "customer_id": "c", "branch_id": "b", "name": "Grill",
                                        "isKitchen": true, "url": "tcp://10.0.0.5", "drawer": "d1",
                                        "routingList": ["K1", 2], "connector_id": "x", "valid": true})"_s
                                 << uR"({"_id":"p1","customer_id":"c","branch_id":"b","name":"Grill",)"
                                    uR"("isKitchen":true,"url":"tcp://10.0.0.5","drawer":"d1",)"
                                    uR"("routingList":["K1",2],"connector_id":"x","valid":true})"_s;
    // Missing fields do not share one default: plain text fields become "", drawer and
    // connector_id become null, flags become false and the routing list becomes [].
    QTest::newRow("only an id")
        << uR"({"_id": "p2"})"_s
        << uR"({"_id":"p2","customer_id":"","branch_id":"","name":"","isKitchen":false,)"
           uR"("url":"","drawer":null,"routingList":[],"connector_id":null,"valid":false})"_s;
    // Only a JSON true sets a flag. The number 1 and the text "true" both read back as false.
    QTest::newRow("flags as number and text")
        << uR"({"_id": "p3", "isKitchen": 1, "valid": "true"})"_s
        << uR"({"_id":"p3","customer_id":"","branch_id":"","name":"","isKitchen":false,)"
           uR"("url":"","drawer":null,"routingList":[],"connector_id":null,"valid":false})"_s;
    // Scalars in text fields are stored as their text, so the id 7 becomes "7" and a connector_id
    // of false becomes "false". A null routing list counts as empty, whereas a text or an object
    // there makes the import fail.
    QTest::newRow("numbers as text and null routing list")
        << uR"({"_id": 7, "customer_id": 42, "name": "Pass", "drawer": 3, "routingList": null, "connector_id": false})"_s
        << uR"({"_id":"7","customer_id":"42","branch_id":"","name":"Pass","isKitchen":false,)"
           uR"("url":"","drawer":"3","routingList":[],"connector_id":"false","valid":false})"_s;
}

void TestPrinterDatabaseService::importRules() {
    QFETCH(QString, handedIn);
    QFETCH(QString, givenOut);

    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService service;
        const QList<Json> printers = {parseJson(handedIn)};
        co_await service.batchInsertPrinters(printers);
        // A list of one also checks that the import left exactly one row.
        const QStringList expected = {givenOut};
        const auto allPrinters = co_await service.getAllPrinters();
        CO_COMPARE(dumped(allPrinters), expected);
        co_await closePrinters(service);
    });
}

// The faulty printer is always handed in second, between two good ones. The rows cover a value
// refused for its shape, with the printer's id in the message, and an error raised by the database
// itself.
void TestPrinterDatabaseService::failedImportStoresNothing_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("error");

    QTest::newRow("routing list as text") << uR"({"_id": "p2", "routingList": "K1"})"_s
                                          << u"FormatException: Printer p2: \"routingList\" is not a list"_s;
    QTest::newRow("routing list as an object")
        << uR"({"_id": "p2", "routingList": {"id": "K1"}})"_s
        << u"FormatException: Printer p2: \"routingList\" is not a list"_s;
    QTest::newRow("a database failure") << uR"({"_id": "bad"})"_s << u"Exception: refused"_s;
}

void TestPrinterDatabaseService::failedImportStoresNothing() {
    QFETCH(QString, second);
    QFETCH(QString, error);

    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        // RAISE(ABORT) undoes only the statement that fired the trigger and leaves earlier
        // statements of a transaction in place. An empty table afterwards therefore shows that the
        // import gave up p1 as well, not just the refused row.
        co_await queryRows(db, u"CREATE TRIGGER refuse BEFORE INSERT ON printers WHEN NEW._id = 'bad' "
                               u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        const QList<Json> printers = {printer("p1", "Grill"), parseJson(second), printer("p3", "Bar")};
        // An import that wrongly succeeds gives an empty string here and so fails the comparison.
        const auto failure = co_await importFailure(service, printers);
        CO_COMPARE(failure, error);
        const auto printerCount = co_await service.getPrinterCount();
        CO_COMPARE(printerCount, qint64(0));
        co_await db.close();
    });
}

// Reading is more lenient than importing: a stored routing list that cannot be used becomes [] and
// the printer is still returned.
void TestPrinterDatabaseService::undecodableRoutingListReadsEmpty() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService service;
        const DatabaseConnection db = co_await service.database();
        // Plain SQL gets past the import checks. Row a holds broken JSON, b holds valid JSON of
        // the wrong kind, c holds NULL. The flags 1, NULL and 2 read back as true, false and
        // false, so only a stored 1 counts as true.
        co_await queryRows(
            db, u"INSERT INTO printers (_id, name, routingList, isKitchen) VALUES "
                u"('a', 'A', 'not json', 1), ('b', 'B', '{\"K1\": 1}', NULL), ('c', 'C', NULL, 2)"_s);
        QStringList shown;
        for (const Json &printer : co_await service.getAllPrinters())
            shown << dumpJsonText(printer.at("routingList")) + u' ' + dumpJsonText(printer.at("isKitchen"));
        const QStringList expected = {u"[] true"_s, u"[] false"_s, u"[] false"_s};
        CO_COMPARE(shown, expected);
        co_await db.close();
    });
    // Two lines for three rows: the NULL list of c is taken as empty without a message.
    const QStringList lines = console.lines();
    QCOMPARE(lines.size(), 2);
    // Only the start is compared, because the rest of the message comes from the JSON parser. The
    // next line is compared in full.
    QVERIFY2(
        lines.at(0).startsWith(u"PrinterDatabaseService: Error parsing routingList: FormatException: "_s),
        qPrintable(lines.at(0)));
    QCOMPARE(
        lines.at(1),
        u"PrinterDatabaseService: Error parsing routingList: FormatException: Expected a JSON list, got object"_s);
}

// Expected names are in sorted order. Pass has no customer or branch, which import stores as "",
// and that is what the blank and empty rows probe.
void TestPrinterDatabaseService::filters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("every printer by name")
        << u"all"_s << QString() << QStringList{u"Bar"_s, u"Fryer"_s, u"Grill"_s, u"Pass"_s};
    QTest::newRow("valid printers") << u"valid"_s << QString() << QStringList{u"Fryer"_s, u"Grill"_s};
    QTest::newRow("customer") << u"customer"_s << u"42"_s << QStringList{u"Bar"_s, u"Grill"_s};
    QTest::newRow("customer with blanks around")
        << u"customer"_s << u" 42 "_s << QStringList{u"Bar"_s, u"Grill"_s};
    // Three blanks are trimmed to "" and then match Pass, whose stored customer is "". A truly
    // empty argument, in the next row, finds nothing, so the emptiness check applies to the
    // argument before trimming.
    QTest::newRow("customer of blanks only") << u"customer"_s << u"   "_s << QStringList{u"Pass"_s};
    QTest::newRow("empty customer") << u"customer"_s << QString() << QStringList();
    QTest::newRow("branch") << u"branch"_s << u"b2"_s << QStringList{u"Fryer"_s};
    // Pass also has "" as its branch, yet an empty argument does not select it.
    QTest::newRow("empty branch") << u"branch"_s << QString() << QStringList();
}

void TestPrinterDatabaseService::filters() {
    QFETCH(QString, filter);
    QFETCH(QString, argument);
    QFETCH(QStringList, names);

    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService service;
        // Insertion order, Grill, Pass, Bar, Fryer, differs from name order, so a missing sort
        // would show up in the results.
        const QList<Json> printers = {
            parseJson(
                uR"({"_id": "1", "name": "Grill", "customer_id": "42", "branch_id": "b1", "valid": true})"_s),
            parseJson(uR"({"_id": "2", "name": "Pass"})"_s),
            parseJson(uR"({"_id": "3", "name": "Bar", "customer_id": "42", "branch_id": "b1"})"_s),
            parseJson(
                uR"({"_id": "4", "name": "Fryer", "customer_id": "7", "branch_id": "b2", "valid": true})"_s),
        };
        co_await service.batchInsertPrinters(printers);
        QList<Json> found;
        // A filter word other than the first three falls through to the branch lookup.
        if (filter == u"all")
            found = co_await service.getAllPrinters();
        else if (filter == u"valid")
            found = co_await service.getValidPrinters();
        else if (filter == u"customer")
            found = co_await service.getPrintersByCustomer(argument);
        else
            found = co_await service.getPrintersByBranch(argument);
        CO_COMPARE(namesOf(found), names);
        // Confirms that all four printers were stored, so a short result comes from the filter and
        // not from a skipped import.
        const auto printerCount = co_await service.getPrinterCount();
        CO_COMPARE(printerCount, qint64(4));
        co_await closePrinters(service);
    });
}

void TestPrinterDatabaseService::failedReadsGiveEmptyAnswers() {
    // An ordinary file takes the place of the folder the database path runs through, so the folder
    // below it cannot be created. The documents folder must exist first, or the file itself could
    // not be opened for writing.
    const QString blocked = Paths::join(Paths::documents(), {u"pos_import"_s});
    QVERIFY(QDir().mkpath(Paths::documents()));
    QFile blocker(blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The message names the database's parent folder, ending in pos_import/routing, not the
    // blocking file above it.
    const QString failure = u"Exception: Could not create the folder "_s + QFileInfo(printersPath()).path();
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        PrinterDatabaseService service;
        // The five reads swallow the error, log it and answer with an empty list or 0. The import
        // further down throws the same error to its caller instead, since a lost write must not
        // pass for success.
        const auto allPrinters = co_await service.getAllPrinters();
        CO_COMPARE(allPrinters.size(), qsizetype(0));
        const auto countWhileFailing = co_await service.getPrinterCount();
        CO_COMPARE(countWhileFailing, qint64(0));
        const auto validPrinters = co_await service.getValidPrinters();
        CO_COMPARE(validPrinters.size(), qsizetype(0));
        const auto printersByCustomer = co_await service.getPrintersByCustomer(u"42"_s);
        CO_COMPARE(printersByCustomer.size(), qsizetype(0));
        const auto printersByBranch = co_await service.getPrintersByBranch(u"b1"_s);
        CO_COMPARE(printersByBranch.size(), qsizetype(0));
        const QList<Json> printers = {printer("p1", "Grill")};
        const auto importMessage = co_await importFailure(service, printers);
        CO_COMPARE(importMessage, failure);
        // With the blocker gone, the same service object imports and counts normally, so a failed
        // opening is not remembered and the next call tries again.
        CO_VERIFY(QFile::remove(blocked));
        co_await service.batchInsertPrinters(printers);
        const auto countAfterRetry = co_await service.getPrinterCount();
        CO_COMPARE(countAfterRetry, qint64(1));
        co_await closePrinters(service);
    });
    // Five lines, in the order of the reads above. The failed import adds none, as its error went
    // to the caller.
    QCOMPARE(console.lines(),
             QStringList({u"PrinterDatabaseService: Error getting all printers: "_s + failure,
                          u"PrinterDatabaseService: Error getting printer count: "_s + failure,
                          u"PrinterDatabaseService: Error getting valid printers: "_s + failure,
                          u"PrinterDatabaseService: Error getting printers by customer: "_s + failure,
                          u"PrinterDatabaseService: Error getting printers by branch: "_s + failure}));
}

// The class with Q_OBJECT is declared in this .cpp, so the generated moc code has to be included
// at the end, after the full class definition.
KORDAL_TEST_MAIN(TestPrinterDatabaseService)
#include "tst_printer_database_service.moc"
