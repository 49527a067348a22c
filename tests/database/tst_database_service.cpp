/*
 * Tests DatabaseService on real SQLite files in a home folder that init makes and cleanup removes.
 * Fixtures begin as version 6 tables, lose the columns and tables an older file would lack, and
 * are filled with values computed from column and row number, so that checkRowsKept can compute
 * them again after an upgrade. schemaOf turns the opened database into lines to compare with the
 * golden files. A fixture must be written before the service's first request, because that request
 * opens the file and upgrades it. Failure tests damage or block the file and compare the errors
 * and console lines that follow.
 */
#include "database/database_service.h"
#include "database/sqlite_connection.h"
#include "database/storage_error.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/sql_fixture.h"
#include "support/temporary_home.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The golden schema files: the tables a new installation of version 6 created (the start of every
// fixture), and what a file holds once this version has opened it (see schemaOf).
const QString schemaFolder = QStringLiteral(KORDAL_TEST_DATA_DIR "/schema/");

// The columns each version after the first added: a file of an earlier version lacks them.
struct LaterColumn {
    // The version that introduced the column: a fixture drops it when its columnsOf is lower.
    int version;
    QString table;
    QString column;
};
// With columnsOf at 4, for example, routing_name and the three version 6 columns are dropped while
// is_restored stays. Version 2 has no entry, so columnsOf 1 and 2 give the same tables.
const LaterColumn laterColumns[] = {
    {3, u"orders"_s, u"order_ready_sms_sent_at"_s},
    {4, u"orders"_s, u"is_restored"_s},
    {5, u"items"_s, u"routing_name"_s},
    {6, u"orders"_s, u"customer_notification_mode"_s},
    {6, u"orders"_s, u"progress_ready_item_numbers"_s},
    {6, u"orders"_s, u"progress_sms_sent_at"_s},
};

// The placeholders take the status to leave out and then the row limit. NULL is tested beside each
// comparison because a comparison with NULL is not true in SQL, and such rows would otherwise be
// lost.
const QString activeOrdersQuery =
    u"SELECT * FROM orders WHERE (is_completed = 0 OR is_completed IS NULL) AND "
    u"(status IS NULL OR status != ?) ORDER BY created_at DESC LIMIT ?"_s;

const QString tableInfoQuery = u"SELECT * FROM pragma_table_info(?)"_s;

const QStringList tables = {u"orders"_s, u"items"_s, u"settings"_s};

constexpr int fixtureRows = 3;

QString ordersDatabasePath() {
    return Paths::join(Paths::documents(), {u"ruk_orders_central"_s, u"orders.db"_s});
}

// An unreadable file and an empty one both give an empty array, so a caller that compares contents
// must first check that it has some.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A golden file that cannot be read gives a line naming it, so the comparison in the test fails
// with the cause in its output. Blank lines are dropped, the one after a final line break
// included.
QStringList goldenLines(const QString &name) {
    QFile file(schemaFolder + name);
    if (!file.open(QIODevice::ReadOnly))
        return {u"cannot read "_s + file.fileName()};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// What the fixture writes into a column of a row; the upgrade must keep it.
SqlValue fixtureValue(const SqlRow &column, int row) {
    // Row 2 gets 2 in an INTEGER column, 3.0 in a REAL one and "status-2" in a text column named
    // status. The value depends on nothing but the column and the row, so it can be computed again
    // after the upgrade, and text keys differ from row to row.
    const QString type = *column.value(u"type"_s).text();
    if (type == u"INTEGER")
        return row;
    if (type == u"REAL")
        return row * 1.5;
    return *column.value(u"name"_s).text() + u'-' + QString::number(row);
}

// A column's default as PRAGMA table_info writes it ("'ILS'", "0"), as the value it gives.
SqlValue defaultOf(const SqlRow &column) {
    // Quoted text loses its first and last character: "'ILS'" has 5, so mid(1, 3) gives ILS.
    // Anything unquoted is read as a whole number, and a column without a default gives a null
    // value, as SQLite itself would fill in.
    const std::optional<QString> written = column.value(u"dflt_value"_s).text();
    if (!written)
        return {};
    if (written->startsWith(u'\''))
        return written->mid(1, written->size() - 2);
    return written->toLongLong();
}

bool holdsColumn(const QList<SqlRow> &columns, const QString &name) {
    return std::any_of(columns.begin(), columns.end(),
                       [&name](const SqlRow &column) { return column.value(u"name"_s).text() == name; });
}

// PRAGMA table_info's rows as "cid|name|type|notnull|dflt_value|pk".
QStringList tableInfoLines(const QList<SqlRow> &columns) {
    QStringList lines;
    for (const SqlRow &column : columns) {
        QStringList fields;
        // The fields keep the order of the query's columns. A column declared "id TEXT PRIMARY
        // KEY" at the start of a table becomes "0|id|TEXT|0|NULL|1"; -1 would mark a value that is
        // neither null, text nor integer.
        for (const SqlValue &value : column.values())
            fields << (value.isNull() ? u"NULL"_s
                                      : value.text().value_or(QString::number(value.integer().value_or(-1))));
        lines << fields.join(u'|');
    }
    return lines;
}

// Each table's columns (PRAGMA table_info's rows) as the fixture file holds them.
using FileTables = QHash<QString, QList<SqlRow>>;

// An orders database as an earlier installation left it: the tables and indexes of version 6 without
// the columns of the versions after `columnsOf` and without the tables in `missing`, three rows in each
// table, and `version` as its user version.
struct Fixture {
    // Kept apart from the version below so that a file can disagree with its own stamp, as one
    // with the columns of version 5 stamped 7, or with those of version 6 stamped 5.
    int columnsOf = 6;
    int version = 6;
    QStringList missing = {};
    // Runs at the end of the script, before the rows are written, so a table created here is
    // filled as well.
    QString extraSql = {};
};

// Fills rows 1 to fixtureRows of every table with the fixture's values; gives each table's columns.
FileTables fillTables(SqliteConnection &file) {
    FileTables found;
    // The tables are taken from the file itself, so those the fixture dropped are passed over and
    // those its extra SQL created are included.
    for (const SqlRow &table : file.query(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s)) {
        const QString name = *table.values().at(0).text();
        const QList<SqlRow> columns = file.query(tableInfoQuery, {name});
        QStringList names, placeholders;
        for (const SqlRow &column : columns) {
            names << *column.value(u"name"_s).text();
            placeholders << u"?"_s;
        }
        // Names and placeholders are gathered in one loop and so line up with the values below. A
        // table idx_orders_active with the single column x gives "INSERT INTO idx_orders_active
        // (x) VALUES (?)".
        const QString insert =
            u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(name, names.join(u", "_s), placeholders.join(u", "_s));
        for (int row = 1; row <= fixtureRows; ++row) {
            QList<SqlValue> values;
            for (const SqlRow &column : columns)
                values << fixtureValue(column, row);
            file.execute(insert, values);
        }
        found.insert(name, columns);
    }
    return found;
}

// Writes the fixture file where the service looks for it; gives each of its tables' columns.
FileTables writeFixture(const Fixture &fixture) {
    // QVERIFY returns without a value and so does not fit a function that returns one; a missing
    // schema file ends the program instead.
    QFile tablesOfVersion6(schemaFolder + u"version_6.sql"_s);
    if (!tablesOfVersion6.open(QIODevice::ReadOnly))
        qFatal("the schema fixture cannot be read");
    QString script = QString::fromUtf8(tablesOfVersion6.readAll());
    for (const QString &table : fixture.missing)
        script += u"DROP TABLE %1;\n"_s.arg(table);
    // Columns of a table dropped above are skipped, because ALTER TABLE on a table that is gone
    // would fail the script.
    for (const LaterColumn &later : laterColumns) {
        if (later.version > fixture.columnsOf && !fixture.missing.contains(later.table))
            script += u"ALTER TABLE %1 DROP COLUMN %2;\n"_s.arg(later.table, later.column);
    }
    writeSqlFixture(ordersDatabasePath(), script + fixture.extraSql);
    SqliteConnection file = SqliteConnection::open(ordersDatabasePath());
    // The columns are recorded here, before any service touches the file, so they tell later which
    // columns an upgrade added. Rows go in after the columns were dropped, as in a file that never
    // had them.
    const FileTables tablesFound = fillTables(file);
    file.setUserVersion(fixture.version);
    return tablesFound;
}

// The table's name is taken by value because the coroutine can suspend while a caller's temporary
// string is destroyed. The service is held by reference and must outlive the task.
QCoro::Task<QList<SqlRow>> columnsOf(DatabaseService &service, QString table) {
    const QList<SqlValue> name = {table};
    co_return co_await queryRows(service, tableInfoQuery, name);
}

// Gives the first column of the first row, or a null value when the query returns no row, so a
// missing row shows up as a failed comparison rather than as an out-of-range access.
QCoro::Task<SqlValue> single(DatabaseService &service, QString sql, QList<SqlValue> values = {}) {
    const QList<SqlRow> rows = co_await queryRows(service, std::move(sql), std::move(values));
    co_return rows.isEmpty() ? SqlValue() : rows.first().values().value(0);
}

// The schema as the golden files hold it: the user version, each table's columns as PRAGMA table_info
// gives them, and the SQL of every index made by a statement (not those of the key constraints), the
// tables and the indexes each by name.
QCoro::Task<QStringList> schemaOf(DatabaseService &service) {
    // On a service not yet used, this query is what opens the file, so creation or upgrade is
    // finished before the first line is made.
    const SqlValue version = co_await single(service, u"PRAGMA user_version"_s);
    QStringList lines = {u"PRAGMA user_version: "_s + QString::number(version.integer().value_or(-1))};
    const QString tablesByName = u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s;
    for (const SqlRow &table : co_await queryRows(service, tablesByName)) {
        const QString name = *table.values().at(0).text();
        const QList<SqlRow> columns = co_await columnsOf(service, name);
        lines << u"PRAGMA table_info(%1):"_s.arg(name) << tableInfoLines(columns);
    }
    const QString indexesByName =
        u"SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"_s;
    for (const SqlRow &index : co_await queryRows(service, indexesByName))
        lines << *index.values().at(0).text();
    co_return lines;
}

// Every row the fixture wrote is still there with its values; columns the upgrade added hold their
// defaults.
QCoro::Task<> checkRowsKept(DatabaseService &service, QString table, FileTables file) {
    // The rows were inserted in ascending order, so ordering by rowid puts fixture row N at index
    // N - 1. A table the file lacked must exist by now and be empty.
    const QList<SqlRow> rows =
        co_await queryRows(service, u"SELECT * FROM "_s + table + u" ORDER BY rowid"_s);
    CO_COMPARE(rows.size(), file.contains(table) ? fixtureRows : 0);
    const QList<SqlRow> columns = co_await columnsOf(service, table);
    for (int row = 1; row <= rows.size(); ++row) {
        for (const SqlRow &column : columns) {
            const QString name = *column.value(u"name"_s).text();
            // The columns recorded before the upgrade decide which value is expected. For a
            // version 4 file, the name column of items in row 2 must still hold "name-2", while
            // routing_name, which the file lacked, must hold its declared default.
            const SqlValue expected =
                holdsColumn(file.value(table), name) ? fixtureValue(column, row) : defaultOf(column);
            CO_COMPARE(rows.at(row - 1).value(name), expected);
        }
    }
}

} // namespace

class TestDatabaseService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createsSchemaFromScratch();
    void indexesAndForeignKeyRefuseNoRow();
    void commitsDurablyThroughWriteAheadJournal();
    void upgradesEveryOlderVersion_data();
    void upgradesEveryOlderVersion();
    void stampsHigherVersionWithoutSteps();
    void failedUpgradeKeepsOldVersion();
    void recreatesDroppedSettingsTable();
    void activeOrdersReadUsesPartialIndex();
    void historyReadsUseTheirIndexes_data();
    void historyReadsUseTheirIndexes();
    void reportsActiveIndexFailureAndOpens();
    void healthCheckNeverOpens();
    void servicesShareOneConnection();
    void failedOpenReachesCallerAndRetries();
    void reportsUnusableFileOnceAndLeavesIt_data();
    void reportsUnusableFileOnceAndLeavesIt();
    void resetDeletesEveryRow();
    void failedResetIsReported_data();
    void failedResetIsReported();

private:
    // Every test has a Documents folder of its own.
    std::optional<TemporaryHome> _home;
};

// Qt Test runs the slots on one object and calls this before each of them, and before each data
// row, so the home is built anew here rather than in a constructor.
void TestDatabaseService::init() {
    _home.emplace();
}

void TestDatabaseService::cleanup() {
    // The hook belongs to the class, not to one service, and would outlive the test. Those set
    // below refer to local variables of their test, so it must be cleared before another test can
    // reach it.
    DatabaseService::setResetHook({});
    _home.reset();
}

void TestDatabaseService::createsSchemaFromScratch() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // Initializing alone must not create the file; the first query in schemaOf does.
        co_await service.initialize();
        CO_VERIFY(!QFile::exists(ordersDatabasePath()));
        const auto schema = co_await schemaOf(service);
        CO_COMPARE(schema, goldenLines(u"created.txt"_s));
        co_await service.close();
    });
    QVERIFY(QFile::exists(ordersDatabasePath()));
    // A new file gets its settings table with the rest of the schema, so the message about a
    // missing one must not appear.
    QVERIFY(!console.contains(u"Settings table"_s));
}

void TestDatabaseService::indexesAndForeignKeyRefuseNoRow() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // idx_items_unique, despite its name, refuses no row.
        // GCC 12 cannot take a concatenated literal into a co_await expression.
        const QString uniqueIndexes = u"SELECT count(*) FROM sqlite_master m, pragma_index_list(m.name) i "
                                      u"WHERE m.type = 'table' AND i.origin = 'c' AND i.\"unique\" = 1"_s;
        // Origin 'c' marks indexes made by CREATE INDEX. Those SQLite makes itself for PRIMARY KEY
        // and UNIQUE constraints have other origins and are not counted.
        const auto uniqueConstraints = co_await single(service, uniqueIndexes);
        CO_COMPARE(uniqueConstraints, SqlValue(0));
        const QString foreignKeys = u"SELECT \"table\", \"from\", \"to\", on_delete FROM "
                                    u"pragma_foreign_key_list('items')"_s;
        const QList<SqlRow> keys = co_await queryRows(service, foreignKeys);
        CO_COMPARE(keys.size(), 1);
        CO_COMPARE(keys.at(0).values(), QList<SqlValue>({u"orders"_s, u"order_id"_s, u"id"_s, u"CASCADE"_s}));
        // Neither refused nor cascaded: the writers keep item rows in step themselves.
        const QString item =
            u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, price, "
            u"created_at) VALUES (?, ?, 1, 'c', 'n', 1, 1.0, 't')"_s;
        // GCC 12 cannot take an initializer list into a co_await expression either.
        const QList<SqlValue> lostItem = {u"lost-1"_s, u"no such order"_s};
        const QList<SqlValue> keptItem = {u"o-1"_s, u"o"_s};
        co_await queryRows(service, item, lostItem);
        const QString order = u"INSERT INTO orders (id, order_id, invoice_id, amount, method, created_at, "
                              u"updated_at) VALUES ('o', 'o', 'i', 1.0, 'inplace', 't', 't')"_s;
        co_await queryRows(service, order);
        co_await queryRows(service, item, keptItem);
        co_await queryRows(service, u"DELETE FROM orders WHERE id = 'o'"_s);
        // Both items must be left. An enforced foreign key would have refused "lost-1", which
        // names no order, and a working cascade would have removed "o-1" together with its order.
        const auto itemCount = co_await single(service, u"SELECT count(*) FROM items"_s);
        CO_COMPARE(itemCount, SqlValue(2));
        co_await service.close();
    });
}

void TestDatabaseService::commitsDurablyThroughWriteAheadJournal() {
    // A file of an earlier installation, made with the rollback journal.
    writeFixture({});
    const QString journal = ordersDatabasePath() + u"-wal"_s;
    const QString sharedMemory = ordersDatabasePath() + u"-shm"_s;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // This first query opens the file, and opening is what switches it from the rollback
        // journal to write-ahead logging.
        const auto journalMode = co_await single(service, u"PRAGMA journal_mode"_s);
        CO_COMPARE(journalMode, SqlValue(u"wal"_s));
        // 2 is FULL: every commit is synced to the disk before it counts as done.
        const auto synchronous = co_await single(service, u"PRAGMA synchronous"_s);
        CO_COMPARE(synchronous, SqlValue(2));
        co_await queryRows(service,
                           u"INSERT INTO settings (key, value, updated_at) VALUES ('k', 'v', 't')"_s);
        CO_VERIFY(QFile::exists(journal));
        co_await service.close();
        // Closing checkpoints every commit into the file and removes the journal's two files.
        CO_VERIFY(!QFile::exists(journal));
        CO_VERIFY(!QFile::exists(sharedMemory));
        // A closed service can be used again; this opens the file anew, and the row written before
        // the close must be there.
        co_await service.database();
        const auto healthy = co_await service.checkHealth();
        CO_VERIFY(healthy);
        const auto storedValue = co_await single(service, u"SELECT value FROM settings WHERE key = 'k'"_s);
        CO_COMPARE(storedValue, SqlValue(u"v"_s));
        co_await service.close();
    });
    QVERIFY(!QFile::exists(journal));
    // A connection outside the service shows what the file itself holds: the journal mode is
    // stored in it, and the settings table has the 3 fixture rows and the one inserted above.
    SqliteConnection file = SqliteConnection::open(ordersDatabasePath());
    QCOMPARE(file.query(u"PRAGMA journal_mode"_s).at(0).values().at(0), SqlValue(u"wal"_s));
    QCOMPARE(file.query(u"SELECT count(*) FROM settings"_s).at(0).values().at(0), SqlValue(fixtureRows + 1));
}

void TestDatabaseService::upgradesEveryOlderVersion_data() {
    QTest::addColumn<int>("columnsOfFile");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QString>("schema");

    // Version 2 added no column: its files upgrade as those of version 1 do.
    QTest::newRow("version 1 without the settings table")
        << 1 << 1 << false << u"upgraded_from_versions_1_and_2.txt"_s;
    QTest::newRow("version 2") << 2 << 2 << true << u"upgraded_from_versions_1_and_2.txt"_s;
    QTest::newRow("version 3") << 3 << 3 << true << u"upgraded_from_version_3.txt"_s;
    QTest::newRow("version 4") << 4 << 4 << true << u"upgraded_from_version_4.txt"_s;
    QTest::newRow("version 5") << 5 << 5 << true << u"upgraded_from_version_5.txt"_s;
    // The stamp says 5 but the three columns of version 6 are already there. The upgrade must pass
    // over them instead of failing on a duplicate column, and the outcome must equal a newly
    // created schema.
    QTest::newRow("version 5 with the version 6 columns added by hand") << 6 << 5 << true << u"created.txt"_s;
}

void TestDatabaseService::upgradesEveryOlderVersion() {
    QFETCH(int, columnsOfFile);
    QFETCH(int, version);
    QFETCH(bool, settings);
    QFETCH(QString, schema);

    // The returned columns describe the file before the upgrade. When settings is left out it has
    // no entry here, so checkRowsKept expects the recreated table to be empty.
    const FileTables file = writeFixture({.columnsOf = columnsOfFile,
                                          .version = version,
                                          .missing = settings ? QStringList() : QStringList{u"settings"_s}});
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // The added columns follow the file's own in the order of the steps; files of every version get
        // the indexes of the history's reads at their next open.
        const auto upgradedSchema = co_await schemaOf(service);
        CO_COMPARE(upgradedSchema, goldenLines(schema));
        for (const QString &table : tables)
            co_await checkRowsKept(service, table, file);
        co_await service.close();
    });
    // The message must appear when the settings table was missing and must stay away otherwise.
    QCOMPARE(console.contains(u"DatabaseService: Settings table not found, creating it..."_s), !settings);
}

void TestDatabaseService::stampsHigherVersionWithoutSteps() {
    // Leaving out the version 6 columns makes a wrongly run step visible, since it would add them.
    // The stamp goes down from 7 to 6.
    const FileTables file = writeFixture({.columnsOf = 5, .version = 7});
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        const auto userVersion = co_await single(service, u"PRAGMA user_version"_s);
        CO_COMPARE(userVersion, SqlValue(6));
        // No upgrade step ran: the version 6 columns are still missing.
        const auto columns = co_await columnsOf(service, u"orders"_s);
        CO_COMPARE(tableInfoLines(columns), tableInfoLines(file.value(u"orders"_s)));
        co_await checkRowsKept(service, u"items"_s, file);
        co_await service.close();
    });
}

void TestDatabaseService::failedUpgradeKeepsOldVersion() {
    // The upgrade adds two orders columns, then fails on the missing items table.
    const FileTables file = writeFixture({.columnsOf = 3, .version = 3, .missing = {u"items"_s}});
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        QString failure;
        try {
            co_await service.database();
        } catch (const KordalError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"Exception: no such table: items"_s);
        const auto healthy = co_await service.checkHealth();
        CO_VERIFY(!healthy);
        // A second connection reads the file past the service. The version is still 3 and orders
        // has its old columns, so the two columns added before the failure were rolled back with
        // it.
        SqliteConnection sqlite = SqliteConnection::open(ordersDatabasePath());
        CO_COMPARE(sqlite.userVersion(), 3);
        CO_COMPARE(tableInfoLines(sqlite.query(tableInfoQuery, {u"orders"_s})),
                   tableInfoLines(file.value(u"orders"_s)));
        // Repaired by hand, the next open retries and succeeds.
        sqlite.execute(u"CREATE TABLE items (id TEXT PRIMARY KEY, order_id TEXT NOT NULL)"_s);
        // The failed open must not be remembered: this query opens the file again and runs the
        // upgrade from version 3 a second time.
        const auto userVersion = co_await single(service, u"PRAGMA user_version"_s);
        CO_COMPARE(userVersion, SqlValue(6));
        co_await checkRowsKept(service, u"orders"_s, file);
        co_await service.close();
    });
}

void TestDatabaseService::recreatesDroppedSettingsTable() {
    // The stamp is already 6, so no upgrade step is due; the missing table has to be noticed apart
    // from the version.
    writeFixture({.missing = {u"settings"_s}});
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        const auto schema = co_await schemaOf(service);
        CO_COMPARE(schema, goldenLines(u"created.txt"_s));
        co_await service.close();
    });
    QCOMPARE(console.lines(), QStringList({u"DatabaseService: Settings table not found, creating it..."_s,
                                           u"DatabaseService: Settings table created successfully"_s}));
}

void TestDatabaseService::activeOrdersReadUsesPartialIndex() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // The query binds "delivered"; SQLite plans with the bound value and matches the index's constant.
        const QList<SqlValue> values = {u"delivered"_s, 20};
        const QList<SqlRow> plan =
            co_await queryRows(service, u"EXPLAIN QUERY PLAN "_s + activeOrdersQuery, values);
        QStringList details;
        for (const SqlRow &step : plan)
            details << *step.value(u"detail"_s).text();
        // The single step also shows that the index delivers the rows by created_at: a separate
        // sort would add a line of its own to the plan.
        CO_COMPARE(details, QStringList({u"SCAN orders USING INDEX idx_orders_active"_s}));
        co_await service.close();
    });
}

// The status screen's, the dashboard's and the order history's reads never scan the long rows.
void TestDatabaseService::historyReadsUseTheirIndexes_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("plan");
    // The inner query finds the row numbers through two indexes, one of them on the COALESCE
    // expression, which the plan shows as <expr>. Full rows are then fetched by rowid for the
    // matches alone, and just those are sorted.
    QTest::newRow("the status screen's window")
        << u"SELECT * FROM orders WHERE rowid IN (SELECT rowid FROM orders WHERE status = 'preparing' UNION "
           u"ALL "
           u"SELECT rowid FROM orders WHERE status IN ('ready', 'waiting_for_pickup') AND "
           u"COALESCE(completed_at, updated_at) >= ?) ORDER BY created_at ASC, rowid ASC"_s
        << QStringList({u"SEARCH orders USING INTEGER PRIMARY KEY (rowid=?)"_s, u"LIST SUBQUERY 2"_s,
                        u"COMPOUND QUERY"_s, u"LEFT-MOST SUBQUERY"_s,
                        u"SEARCH orders USING COVERING INDEX idx_orders_status (status=?)"_s, u"UNION ALL"_s,
                        u"SEARCH orders USING INDEX idx_orders_shown (status=? AND <expr>>?)"_s,
                        u"USE TEMP B-TREE FOR ORDER BY"_s});
    // A covering index holds all the columns the query names, so the counts are made without
    // reading a row of the table. Its order also serves the grouping, as no temporary B-tree
    // appears.
    QTest::newRow("the dashboard's counts")
        << u"SELECT status, is_completed = 1 AS completed, COUNT(*) AS count FROM orders "
           u"GROUP BY status, is_completed"_s
        << QStringList({u"SCAN orders USING COVERING INDEX idx_orders_state"_s});
    // The pattern cannot narrow the search, so the whole index is scanned, but the index covers
    // the query and already runs by created_at, which spares both the table and a sort. Writing ?1
    // twice binds one value to both places.
    QTest::newRow("the order history's lines, newest first")
        << u"SELECT id, order_id, invoice_id, customer_name, customer_phone, branch_name, amount, currency, "
           u"is_completed, created_at FROM orders WHERE (customer_phone LIKE ?1 OR phone_indexed LIKE ?1) "
           u"ORDER BY created_at DESC"_s
        << QStringList({u"SCAN orders USING COVERING INDEX idx_orders_history"_s});
}

void TestDatabaseService::historyReadsUseTheirIndexes() {
    QFETCH(QString, sql);
    QFETCH(QStringList, plan);
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // None of the queries takes more than one value. EXPLAIN QUERY PLAN does not run the
        // statement, so a date does for the LIKE pattern as well.
        const QList<SqlValue> values =
            sql.contains(u'?') ? QList<SqlValue>{u"2025-03-01"_s} : QList<SqlValue>();
        const QList<SqlRow> steps = co_await queryRows(service, u"EXPLAIN QUERY PLAN "_s + sql, values);
        QStringList details;
        for (const SqlRow &step : steps)
            details << *step.value(u"detail"_s).text();
        CO_COMPARE(details, plan);
        co_await service.close();
    });
}

void TestDatabaseService::reportsActiveIndexFailureAndOpens() {
    // Tables and indexes share one set of names in SQLite, so this table keeps the index of the
    // same name from being created. The database must still open and count as healthy, with the
    // failure told on the console.
    writeFixture({.extraSql = u"CREATE TABLE idx_orders_active (x);\n"_s});
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        co_await service.database();
        const auto healthy = co_await service.checkHealth();
        CO_VERIFY(healthy);
        co_await service.close();
    });
    QCOMPARE(console.lines(),
             QStringList({u"DatabaseService: Error creating index idx_orders_active: Exception: "
                          u"there is already a table named idx_orders_active"_s}));
}

void TestDatabaseService::healthCheckNeverOpens() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // Asking about health before any open must answer no and leave no file behind.
        const auto healthyBeforeOpen = co_await service.checkHealth();
        CO_VERIFY(!healthyBeforeOpen);
        CO_VERIFY(!QFile::exists(ordersDatabasePath()));
        // Closing a service that has opened nothing must pass, and must not keep it from opening
        // afterwards.
        co_await service.close();
        co_await service.database();
        const auto healthyWhenOpen = co_await service.checkHealth();
        CO_VERIFY(healthyWhenOpen);
        co_await service.close();
        const auto healthyAfterClose = co_await service.checkHealth();
        CO_VERIFY(!healthyAfterClose);
        co_await service.database();
        const auto healthyWhenReopened = co_await service.checkHealth();
        CO_VERIFY(healthyWhenReopened);
        co_await service.close();
    });
}

void TestDatabaseService::servicesShareOneConnection() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService screen;
        DatabaseService settingsPage;
        // Asked for in the same turn, before either open has finished.
        auto first = screen.database();
        auto second = settingsPage.database();
        const auto screenConnection = co_await std::move(first);
        const auto settingsPageConnection = co_await std::move(second);
        CO_VERIFY(screenConnection == settingsPageConnection);
        // A temporary table lives on one connection only.
        co_await queryRows(screen, u"CREATE TEMP TABLE probe (x)"_s);
        co_await queryRows(settingsPage, u"SELECT * FROM temp.probe"_s);
        // Closing through one service closes the shared connection for the other as well, which
        // the health check then shows.
        co_await screen.close();
        const auto healthyAfterScreenClosed = co_await settingsPage.checkHealth();
        CO_VERIFY(!healthyAfterScreenClosed);
        bool probeGone = false;
        try {
            // This query opens the database again, on a new connection. The temporary table went
            // with the old one, so the expected error proves the reopening, and the health check
            // after it confirms an open database.
            co_await queryRows(settingsPage, u"SELECT * FROM temp.probe"_s);
        } catch (const KordalError &error) {
            probeGone = error.message() == u"no such table: temp.probe"_s;
        }
        CO_VERIFY(probeGone);
        const auto healthyWhenReopened = co_await settingsPage.checkHealth();
        CO_VERIFY(healthyWhenReopened);
        co_await settingsPage.close();
    });
}

void TestDatabaseService::failedOpenReachesCallerAndRetries() {
    const QString folder = QFileInfo(ordersDatabasePath()).path();
    QVERIFY(QDir().mkpath(Paths::documents()));
    // An empty file with the name of the database's folder keeps that folder from being created,
    // so the open fails before SQLite is reached.
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        QString failure;
        try {
            co_await service.database();
        } catch (const KordalError &error) {
            failure = error.message();
        }
        CO_COMPARE(failure, u"Could not create the folder "_s + folder);
        const auto healthyAfterFailure = co_await service.checkHealth();
        CO_VERIFY(!healthyAfterFailure);
        // With the obstacle removed, the same service must succeed at its next request; the
        // earlier failure must not stick.
        CO_VERIFY(QFile::remove(folder));
        co_await service.database();
        const auto healthyAfterRetry = co_await service.checkHealth();
        CO_VERIFY(healthyAfterRetry);
        co_await service.close();
    });
}

// How the orders database is damaged before the program opens it.
enum class Damage { Garbage, BrokenHeader, HalfFile, Folder, Unreadable, ReadOnlyDocuments };

void TestDatabaseService::reportsUnusableFileOnceAndLeavesIt_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("failure");

    // Both texts are compared as beginnings. "a damaged SQLite database of " stops before the
    // size, which depends on the schema, and the failure of the last row stops before the folder's
    // path.
    QTest::newRow("garbage") << Damage::Garbage << u"a file of 8192 bytes that is not an SQLite database"_s
                             << u"file is not a database"_s;
    QTest::newRow("broken header") << Damage::BrokenHeader << u"a damaged SQLite database of "_s
                                   << u"file is not a database"_s;
    QTest::newRow("half file") << Damage::HalfFile << u"a damaged SQLite database of "_s
                               << u"database disk image is malformed"_s;
    QTest::newRow("a folder") << Damage::Folder << u"a folder stands in its place"_s
                              << u"unable to open database file"_s;
    QTest::newRow("mode 000") << Damage::Unreadable << u"the file cannot be read"_s
                              << u"unable to open database file"_s;
    QTest::newRow("read-only Documents folder")
        << Damage::ReadOnlyDocuments << u"it is missing and its folder cannot be written"_s
        << u"Could not create the folder "_s;
}

void TestDatabaseService::reportsUnusableFileOnceAndLeavesIt() {
    QFETCH(Damage, damage);
    QFETCH(QString, found);
    QFETCH(QString, failure);
    // The superuser reads and writes past permissions, so those two rows cannot fail for it.
    if ((damage == Damage::Unreadable || damage == Damage::ReadOnlyDocuments) && geteuid() == 0)
        QSKIP("permissions do not bind the superuser");

    const QString path = ordersDatabasePath();
    // Makes an intact database first. Closing it brings the write-ahead journal into the main
    // file, so the damage below strikes the complete data.
    runCoroutine([]() -> QCoro::Task<> {
        DatabaseService service;
        co_await service.database();
        co_await service.close();
    });
    QFile file(path);
    switch (damage) {
    case Damage::Garbage:
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'g'));
        break;
    case Damage::BrokenHeader:
        // A page size of 7 bytes, which no SQLite file has.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(16));
        // The page size is stored in bytes 16 and 17 of the header, high byte first, so these two
        // read as 7. The length is given because the data begins with a zero byte, which would
        // otherwise end the string at once.
        file.write(QByteArray("\x00\x07", 2));
        break;
    case Damage::HalfFile:
        QVERIFY(file.resize(file.size() / 2));
        break;
    case Damage::Folder:
        QVERIFY(QFile::remove(path) && QDir().mkpath(path));
        break;
    case Damage::Unreadable:
        QVERIFY(file.setPermissions({}));
        break;
    case Damage::ReadOnlyDocuments:
        // The database's folder has to go before Documents loses its write permission; afterwards
        // it could be neither removed nor created again.
        QVERIFY(QDir(QFileInfo(path).path()).removeRecursively());
        QVERIFY(QFile::setPermissions(Paths::documents(), QFile::ReadOwner | QFile::ExeOwner));
        break;
    }
    // Writes out what QFile still buffers, because the bytes are read next through another QFile.
    file.close();
    // Stays empty when there is no readable file: a folder, mode 000 or a removed file. The
    // comparison of contents at the end is then left out.
    const QByteArray before =
        QFileInfo(path).isFile() && damage != Damage::Unreadable ? readAll(path) : QByteArray();

    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // Every request tries the file again; the console says it once.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QString error;
            try {
                // Opening and a first read stand in one try block, so the error counts whichever
                // of the two meets the damage. If neither throws, the error stays empty and the
                // check on its beginning fails.
                co_await service.database();
                co_await queryRows(service, u"SELECT count(*) FROM orders"_s);
            } catch (const StorageError &caught) {
                error = caught.message();
            }
            CO_VERIFY2(error.startsWith(failure), qPrintable(error));
        }
        const bool healthy = co_await service.checkHealth();
        CO_VERIFY(!healthy);
        CO_VERIFY(DatabaseService::isStorageFailing());
        co_await service.close();
    });
    const QStringList lines = console.lines().filter(u"StorageHealth: "_s);
    // Three failed attempts, and still a single report.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(
        lines[0].startsWith(u"StorageHealth: ERROR the database "_s + path + u" cannot be used: "_s + found),
        qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(u"it was left untouched"_s), qPrintable(lines[0]));
    QCOMPARE(QFileInfo(path).isDir(), damage == Damage::Folder);
    if (!before.isEmpty())
        QCOMPARE(readAll(path), before);
    // Gives Documents its write permission back, without which the temporary home could not be
    // emptied. For the other kinds of damage this changes nothing that matters.
    QFile::setPermissions(Paths::documents(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestDatabaseService::resetDeletesEveryRow() {
    writeFixture({});
    int hookRuns = 0;
    // Counts its runs, so that the test can tell a hook called once from one skipped or repeated.
    DatabaseService::setResetHook([&hookRuns]() -> QCoro::Task<> {
        ++hookRuns;
        co_return;
    });
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        co_await service.resetDatabase();
        for (const QString &table : tables) {
            const auto rowCount = co_await single(service, u"SELECT count(*) FROM "_s + table);
            CO_COMPARE(rowCount, SqlValue(0));
        }
        const auto userVersion = co_await single(service, u"PRAGMA user_version"_s);
        CO_COMPARE(userVersion, SqlValue(6));
        // The reset deletes rows and not the schema. This count also includes the indexes SQLite
        // makes for key constraints, which schemaOf leaves out.
        const auto schemaObjectCount = co_await single(service, u"SELECT count(*) FROM sqlite_master"_s);
        CO_COMPARE(schemaObjectCount, SqlValue(17));
        // The emptied database must still accept writes on the same service.
        co_await queryRows(service,
                           u"INSERT INTO settings (key, value, updated_at) VALUES ('k', 'v', 't')"_s);
        co_await service.close();
    });
    QCOMPARE(hookRuns, 1);
    QCOMPARE(console.lines(),
             QStringList({u"DatabaseService: Database reset completed - all data deleted"_s}));
}

void TestDatabaseService::failedResetIsReported_data() {
    QTest::addColumn<bool>("hookFails");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("ordersLeft");

    // The transaction is rolled back: not one row goes.
    QTest::newRow("a table is missing") << false << u"Exception: no such table: settings"_s << fixtureRows;
    // No order is left although the reset fails: the hook runs after the deletion has been
    // committed, so its error is reported but brings no row back.
    QTest::newRow("the reset hook fails") << true << u"Exception: preferences unwritable"_s << 0;
}

void TestDatabaseService::failedResetIsReported() {
    QFETCH(bool, hookFails);
    QFETCH(QString, error);
    QFETCH(int, ordersLeft);

    writeFixture({});
    bool hookRan = false;
    DatabaseService::setResetHook([&hookRan, hookFails]() -> QCoro::Task<> {
        hookRan = true;
        if (hookFails)
            throw KordalError(u"preferences unwritable"_s);
        co_return;
    });
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        // The table is dropped through the open service, because a fixture without it would not
        // do: opening the file would create the table again before the reset.
        if (!hookFails)
            co_await queryRows(service, u"DROP TABLE settings"_s);
        QString failure;
        try {
            co_await service.resetDatabase();
        } catch (const KordalError &caught) {
            failure = caught.text();
        }
        CO_COMPARE(failure, error);
        const auto orderCount = co_await single(service, u"SELECT count(*) FROM orders"_s);
        CO_COMPARE(orderCount, SqlValue(ordersLeft));
        co_await service.close();
    });
    // The hook must not run when the deletion itself failed. With the table missing both values
    // are false; with the failing hook both are true.
    QCOMPARE(hookRan, hookFails);
    // The same error reaches the caller and the console, where it is the single line and no
    // message of success stands beside it.
    QCOMPARE(console.lines(), QStringList({u"DatabaseService: Error resetting database: "_s + error}));
}

KORDAL_TEST_MAIN(TestDatabaseService)
#include "tst_database_service.moc"
