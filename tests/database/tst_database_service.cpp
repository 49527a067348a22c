#include "database/database_service.h"
#include "database/sqlite_connection.h"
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

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The schema as a file of each version holds it: every column with the version that first had it.
struct Column {
    QStringView table;
    QStringView name;
    QStringView type;
    bool notNull;
    QStringView defaultValue; // as PRAGMA table_info gives it
    bool primaryKey;
    int since;
};

constexpr Column columns[] = {
    {u"orders", u"id", u"TEXT", false, {}, true, 1},
    {u"orders", u"order_id", u"TEXT", true, {}, false, 1},
    {u"orders", u"invoice_id", u"TEXT", true, {}, false, 1},
    {u"orders", u"malvo_id", u"TEXT", false, {}, false, 1},
    {u"orders", u"customer_name", u"TEXT", false, {}, false, 1},
    {u"orders", u"customer_phone", u"TEXT", false, {}, false, 1},
    {u"orders", u"phone_indexed", u"TEXT", false, {}, false, 1},
    {u"orders", u"branch_name", u"TEXT", false, {}, false, 1},
    {u"orders", u"pos_name", u"TEXT", false, {}, false, 1},
    {u"orders", u"amount", u"REAL", true, {}, false, 1},
    {u"orders", u"currency", u"TEXT", true, u"'ILS'", false, 1},
    {u"orders", u"method", u"TEXT", true, {}, false, 1},
    {u"orders", u"status", u"TEXT", true, u"'preparing'", false, 1},
    {u"orders", u"is_completed", u"INTEGER", true, u"0", false, 1},
    {u"orders", u"created_at", u"TEXT", true, {}, false, 1},
    {u"orders", u"updated_at", u"TEXT", true, {}, false, 1},
    {u"orders", u"completed_at", u"TEXT", false, {}, false, 1},
    {u"orders", u"order_ready_sms_sent_at", u"TEXT", false, {}, false, 3},
    {u"orders", u"customer_notification_mode", u"TEXT", true, u"'final_only'", false, 6},
    {u"orders", u"progress_ready_item_numbers", u"TEXT", false, {}, false, 6},
    {u"orders", u"progress_sms_sent_at", u"TEXT", false, {}, false, 6},
    {u"orders", u"is_restored", u"INTEGER", true, u"0", false, 4},
    {u"orders", u"raw_json", u"TEXT", false, {}, false, 1},
    {u"items", u"id", u"TEXT", false, {}, true, 1},
    {u"items", u"order_id", u"TEXT", true, {}, false, 1},
    {u"items", u"item_number", u"INTEGER", true, {}, false, 1},
    {u"items", u"item_code", u"TEXT", true, {}, false, 1},
    {u"items", u"name", u"TEXT", true, {}, false, 1},
    {u"items", u"quantity", u"INTEGER", true, {}, false, 1},
    {u"items", u"price", u"REAL", true, {}, false, 1},
    {u"items", u"is_ready", u"INTEGER", true, u"0", false, 1},
    {u"items", u"ready_at", u"TEXT", false, {}, false, 1},
    {u"items", u"created_at", u"TEXT", true, {}, false, 1},
    {u"items", u"metadata", u"TEXT", false, {}, false, 1},
    {u"items", u"routing_name", u"TEXT", false, {}, false, 5},
    {u"settings", u"key", u"TEXT", false, {}, true, 1},
    {u"settings", u"value", u"TEXT", false, {}, false, 1},
    {u"settings", u"value_type", u"TEXT", true, u"'string'", false, 1},
    {u"settings", u"updated_at", u"TEXT", true, {}, false, 1},
};

const QStringList plainIndexes = {
    u"CREATE INDEX idx_items_order ON items(order_id)"_s,
    u"CREATE INDEX idx_items_unique ON items(order_id, item_number)"_s,
    u"CREATE INDEX idx_orders_created ON orders(created_at)"_s,
    u"CREATE INDEX idx_orders_invoice_id ON orders(invoice_id)"_s,
    u"CREATE INDEX idx_orders_order_id ON orders(order_id)"_s,
    u"CREATE INDEX idx_orders_status ON orders(status)"_s,
    u"CREATE INDEX idx_settings_key ON settings(key)"_s,
};

const auto activeIndex = u"CREATE INDEX idx_orders_active ON orders(created_at) WHERE (is_completed = 0 OR "
                         u"is_completed IS NULL) AND (status IS NULL OR status != 'delivered')"_s;

// Created on every open, next to the active-orders index.
const QStringList historyIndexes = {
    u"CREATE INDEX idx_orders_shown ON orders(status, COALESCE(completed_at, updated_at))"_s,
    u"CREATE INDEX idx_orders_state ON orders(status, is_completed)"_s,
};

const QString activeOrdersQuery =
    u"SELECT * FROM orders WHERE (is_completed = 0 OR is_completed IS NULL) AND "
    u"(status IS NULL OR status != ?) ORDER BY created_at DESC LIMIT ?"_s;

const QStringList tables = {u"orders"_s, u"items"_s, u"settings"_s};

constexpr int fixtureRows = 3;

QList<Column> columnsIn(QStringView table, int version) {
    QList<Column> found;
    for (const Column &column : columns) {
        if (column.table == table && column.since <= version)
            found.append(column);
    }
    return found;
}

// What the fixture writes into a column of a row; the upgrade must keep it.
SqlValue fixtureValue(const Column &column, int row) {
    if (column.type == u"INTEGER")
        return row;
    if (column.type == u"REAL")
        return row * 1.5;
    return column.name.toString() + u'-' + QString::number(row);
}

QString literal(const SqlValue &value) {
    if (const auto text = value.text())
        return u'\'' + *text + u'\'';
    return value.integer() ? QString::number(*value.integer()) : QString::number(*value.real());
}

QString definition(const Column &column) {
    QString text = column.name.toString() + u' ' + column.type.toString();
    if (column.primaryKey)
        text += u" PRIMARY KEY"_s;
    if (column.notNull)
        text += u" NOT NULL"_s;
    if (!column.defaultValue.isEmpty())
        text += u" DEFAULT "_s + column.defaultValue.toString();
    return text;
}

QString tableInfoLine(int cid, const Column &column) {
    return u"%1|%2|%3|%4|%5|%6"_s.arg(cid)
        .arg(column.name, column.type)
        .arg(int(column.notNull))
        .arg(column.defaultValue.isEmpty() ? u"NULL"_s : column.defaultValue.toString())
        .arg(int(column.primaryKey));
}

// An orders database as an earlier installation left it: the tables with the columns of `columnsOf`,
// their indexes, three rows each, and `version` as its user version.
struct Fixture {
    int columnsOf = 6;
    int version = 6;
    bool settings = true;
    bool items = true;
    QString extraSql = {};

    QString sql() const {
        QString script;
        for (const QString &table : tables) {
            if ((table == u"settings" && !settings) || (table == u"items" && !items))
                continue;
            QStringList definitions;
            for (const Column &column : columnsIn(table, columnsOf))
                definitions << definition(column);
            if (table == u"items")
                definitions << u"FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE CASCADE"_s;
            script += u"CREATE TABLE %1 (%2);\n"_s.arg(table, definitions.join(u", "_s));
            for (const QString &index : plainIndexes) {
                if (index.contains(u" ON "_s + table + u'('))
                    script += index + u";\n"_s;
            }
            script += insertRows(table);
        }
        return script + extraSql + u"PRAGMA user_version = %1;\n"_s.arg(version);
    }

    QString insertRows(const QString &table) const {
        QString script;
        const QList<Column> present = columnsIn(table, columnsOf);
        for (int row = 1; row <= fixtureRows; ++row) {
            QStringList names, values;
            for (const Column &column : present) {
                names << column.name.toString();
                values << literal(fixtureValue(column, row));
            }
            script +=
                u"INSERT INTO %1 (%2) VALUES (%3);\n"_s.arg(table, names.join(u", "_s), values.join(u", "_s));
        }
        return script;
    }
};

QString ordersDatabasePath() {
    return Paths::join(Paths::documents(), {u"ruk_orders_central"_s, u"orders.db"_s});
}

QCoro::Task<QList<SqlRow>> query(DatabaseService &service, QString sql, QList<SqlValue> values = {}) {
    const DatabaseConnection db = co_await service.database();
    const auto work = [sql, values](SqliteConnection &sqlite) { return sqlite.query(sql, values); };
    co_return co_await db.run(work);
}

QCoro::Task<QStringList> tableInfo(DatabaseService &service, QString table) {
    QStringList lines;
    for (const SqlRow &row : co_await query(service, u"PRAGMA table_info("_s + table + u')')) {
        QStringList fields;
        for (const SqlValue &value : row.values())
            fields << (value.isNull() ? u"NULL"_s
                                      : value.text().value_or(QString::number(value.integer().value_or(-1))));
        lines << fields.join(u'|');
    }
    co_return lines;
}

QCoro::Task<SqlValue> single(DatabaseService &service, QString sql, QList<SqlValue> values = {}) {
    const QList<SqlRow> rows = co_await query(service, std::move(sql), std::move(values));
    co_return rows.isEmpty() ? SqlValue() : rows.first().values().value(0);
}

} // namespace

class TestDatabaseService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createsSchemaFromScratch();
    void createsIndexesAndNeverEnforcesForeignKey();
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
    void resetDeletesEveryRow();
    void failedResetIsReported_data();
    void failedResetIsReported();

private:
    // Every test has a Documents folder of its own.
    std::optional<TemporaryHome> _home;
};

void TestDatabaseService::init() {
    _home.emplace();
}

void TestDatabaseService::cleanup() {
    DatabaseService::setResetHook({});
    _home.reset();
}

QStringList tableInfoLines(const QList<Column> &ordered) {
    QStringList lines;
    for (int cid = 0; cid < ordered.size(); ++cid)
        lines << tableInfoLine(cid, ordered.at(cid));
    return lines;
}

// The columns of a table after an upgrade: the file's own, then those the upgrade added, in step order.
QStringList expectedTableInfo(QStringView table, int columnsOfFile) {
    QList<Column> ordered = columnsIn(table, columnsOfFile);
    QList<Column> added;
    for (const Column &column : columnsIn(table, DatabaseService::schemaVersion)) {
        if (column.since > columnsOfFile)
            added.append(column);
    }
    std::stable_sort(added.begin(), added.end(),
                     [](const Column &a, const Column &b) { return a.since < b.since; });
    return tableInfoLines(ordered + added);
}

SqlValue defaultOf(const Column &column) {
    if (column.defaultValue.isEmpty())
        return {};
    if (column.defaultValue.startsWith(u'\''))
        return column.defaultValue.mid(1, column.defaultValue.size() - 2).toString();
    return column.defaultValue.toLongLong();
}

// Every fixture row is still there with its values; columns the upgrade added hold their defaults.
QCoro::Task<> checkRowsKept(DatabaseService &service, QString table, int columnsOfFile, int rowCount) {
    const QList<SqlRow> rows = co_await query(service, u"SELECT * FROM "_s + table + u" ORDER BY rowid"_s);
    CO_COMPARE(rows.size(), rowCount);
    for (int row = 1; row <= rows.size(); ++row) {
        for (const Column &column : columnsIn(table, DatabaseService::schemaVersion)) {
            const SqlValue expected =
                column.since <= columnsOfFile ? fixtureValue(column, row) : defaultOf(column);
            CO_COMPARE(rows.at(row - 1).value(column.name.toString()), expected);
        }
    }
}

void TestDatabaseService::createsSchemaFromScratch() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        co_await service.initialize();
        CO_VERIFY(!QFile::exists(ordersDatabasePath()));
        for (const QString &table : tables)
            CO_COMPARE(co_await tableInfo(service, table),
                       expectedTableInfo(table, DatabaseService::schemaVersion));
        CO_COMPARE(co_await single(service, u"PRAGMA user_version"_s), SqlValue(6));
        co_await service.close();
    });
    QVERIFY(QFile::exists(ordersDatabasePath()));
    QVERIFY(!console.contains(u"Settings table"_s));
}

void TestDatabaseService::createsIndexesAndNeverEnforcesForeignKey() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        QStringList indexes;
        for (const SqlRow &row : co_await query(
                 service, u"SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"_s))
            indexes << *row.values().at(0).text();
        QStringList expected = plainIndexes + QStringList{activeIndex} + historyIndexes;
        indexes.sort();
        expected.sort();
        CO_COMPARE(indexes, expected);
        // GCC 12 cannot take a concatenated literal into a co_await expression.
        const QString uniqueIndexes = u"SELECT count(*) FROM sqlite_master m, pragma_index_list(m.name) i "
                                      u"WHERE m.type = 'table' AND i.origin = 'c' AND i.\"unique\" = 1"_s;
        CO_COMPARE(co_await single(service, uniqueIndexes), SqlValue(0));
        const QString foreignKeys = u"SELECT \"table\", \"from\", \"to\", on_delete FROM "
                                    u"pragma_foreign_key_list('items')"_s;
        const QList<SqlRow> keys = co_await query(service, foreignKeys);
        CO_COMPARE(keys.size(), 1);
        CO_COMPARE(keys.at(0).values(), QList<SqlValue>({u"orders"_s, u"order_id"_s, u"id"_s, u"CASCADE"_s}));
        // Neither refused nor cascaded: the writers keep item rows in step themselves.
        const QString item =
            u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, price, "
            u"created_at) VALUES (?, ?, 1, 'c', 'n', 1, 1.0, 't')"_s;
        // GCC 12 cannot take an initializer list into a co_await expression either.
        const QList<SqlValue> lostItem = {u"lost-1"_s, u"no such order"_s};
        const QList<SqlValue> keptItem = {u"o-1"_s, u"o"_s};
        co_await query(service, item, lostItem);
        const QString order = u"INSERT INTO orders (id, order_id, invoice_id, amount, method, created_at, "
                              u"updated_at) VALUES ('o', 'o', 'i', 1.0, 'inplace', 't', 't')"_s;
        co_await query(service, order);
        co_await query(service, item, keptItem);
        co_await query(service, u"DELETE FROM orders WHERE id = 'o'"_s);
        CO_COMPARE(co_await single(service, u"SELECT count(*) FROM items"_s), SqlValue(2));
        co_await service.close();
    });
}

void TestDatabaseService::commitsDurablyThroughWriteAheadJournal() {
    // A file of an earlier installation, made with the rollback journal.
    writeSqlFixture(ordersDatabasePath(), Fixture{}.sql());
    const QString journal = ordersDatabasePath() + u"-wal"_s;
    const QString sharedMemory = ordersDatabasePath() + u"-shm"_s;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        CO_COMPARE(co_await single(service, u"PRAGMA journal_mode"_s), SqlValue(u"wal"_s));
        // 2 is FULL: every commit is synced to the disk before it counts as done.
        CO_COMPARE(co_await single(service, u"PRAGMA synchronous"_s), SqlValue(2));
        co_await query(service, u"INSERT INTO settings (key, value, updated_at) VALUES ('k', 'v', 't')"_s);
        CO_VERIFY(QFile::exists(journal));
        co_await service.close();
        // Closing checkpoints every commit into the file and removes the journal's two files.
        CO_VERIFY(!QFile::exists(journal));
        CO_VERIFY(!QFile::exists(sharedMemory));
        co_await service.database();
        CO_VERIFY(co_await service.checkHealth());
        CO_COMPARE(co_await single(service, u"SELECT value FROM settings WHERE key = 'k'"_s),
                   SqlValue(u"v"_s));
        co_await service.close();
    });
    QVERIFY(!QFile::exists(journal));
    SqliteConnection file = SqliteConnection::open(ordersDatabasePath());
    QCOMPARE(file.query(u"PRAGMA journal_mode"_s).at(0).values().at(0), SqlValue(u"wal"_s));
    QCOMPARE(file.query(u"SELECT count(*) FROM settings"_s).at(0).values().at(0), SqlValue(fixtureRows + 1));
}

void TestDatabaseService::upgradesEveryOlderVersion_data() {
    QTest::addColumn<int>("columnsOfFile");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("settings");

    QTest::newRow("version 1 without the settings table") << 1 << 1 << false;
    QTest::newRow("version 2") << 2 << 2 << true;
    QTest::newRow("version 3") << 3 << 3 << true;
    QTest::newRow("version 4") << 4 << 4 << true;
    QTest::newRow("version 5") << 5 << 5 << true;
    QTest::newRow("version 5 with the version 6 columns added by hand") << 6 << 5 << true;
}

void TestDatabaseService::upgradesEveryOlderVersion() {
    QFETCH(int, columnsOfFile);
    QFETCH(int, version);
    QFETCH(bool, settings);

    writeSqlFixture(ordersDatabasePath(), Fixture{columnsOfFile, version, settings}.sql());
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        CO_COMPARE(co_await single(service, u"PRAGMA user_version"_s), SqlValue(6));
        for (const QString &table : tables)
            CO_COMPARE(co_await tableInfo(service, table), expectedTableInfo(table, columnsOfFile));
        co_await checkRowsKept(service, u"orders"_s, columnsOfFile, fixtureRows);
        co_await checkRowsKept(service, u"items"_s, columnsOfFile, fixtureRows);
        co_await checkRowsKept(service, u"settings"_s, columnsOfFile, settings ? fixtureRows : 0);
        // Files of every version get the indexes of the history's reads at their next open.
        const QString named = u"SELECT count(*) FROM sqlite_master WHERE name IN "_s
                              u"('idx_orders_active', 'idx_orders_shown', 'idx_orders_state')"_s;
        CO_COMPARE(co_await single(service, named), SqlValue(3));
        co_await service.close();
    });
    QCOMPARE(console.contains(u"DatabaseService: Settings table not found, creating it..."_s), !settings);
}

void TestDatabaseService::stampsHigherVersionWithoutSteps() {
    writeSqlFixture(ordersDatabasePath(), Fixture{5, 7}.sql());
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        CO_COMPARE(co_await single(service, u"PRAGMA user_version"_s), SqlValue(6));
        // No upgrade step ran: the version 6 columns are still missing.
        CO_COMPARE(co_await tableInfo(service, u"orders"_s), tableInfoLines(columnsIn(u"orders", 5)));
        co_await checkRowsKept(service, u"items"_s, 5, fixtureRows);
        co_await service.close();
    });
}

void TestDatabaseService::failedUpgradeKeepsOldVersion() {
    // The upgrade adds two orders columns, then fails on the missing items table.
    writeSqlFixture(ordersDatabasePath(), Fixture{.columnsOf = 3, .version = 3, .items = false}.sql());
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        QString failure;
        try {
            co_await service.database();
        } catch (const KordalError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"Exception: no such table: items"_s);
        CO_VERIFY(!co_await service.checkHealth());
        SqliteConnection file = SqliteConnection::open(ordersDatabasePath());
        CO_COMPARE(file.userVersion(), 3);
        CO_COMPARE(file.query(u"SELECT count(*) FROM pragma_table_info('orders')"_s).at(0).values().at(0),
                   SqlValue(columnsIn(u"orders", 3).size()));
        // Repaired by hand, the next open retries and succeeds.
        file.execute(u"CREATE TABLE items (id TEXT PRIMARY KEY, order_id TEXT NOT NULL)"_s);
        CO_COMPARE(co_await single(service, u"PRAGMA user_version"_s), SqlValue(6));
        co_await checkRowsKept(service, u"orders"_s, 3, fixtureRows);
        co_await service.close();
    });
}

void TestDatabaseService::recreatesDroppedSettingsTable() {
    writeSqlFixture(ordersDatabasePath(), Fixture{.settings = false}.sql());
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        CO_COMPARE(co_await tableInfo(service, u"settings"_s), expectedTableInfo(u"settings", 6));
        CO_COMPARE(
            co_await single(service, u"SELECT sql FROM sqlite_master WHERE name = 'idx_settings_key'"_s),
            SqlValue(u"CREATE INDEX idx_settings_key ON settings(key)"_s));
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
            co_await query(service, u"EXPLAIN QUERY PLAN "_s + activeOrdersQuery, values);
        QStringList details;
        for (const SqlRow &step : plan)
            details << *step.value(u"detail"_s).text();
        CO_COMPARE(details, QStringList({u"SCAN orders USING INDEX idx_orders_active"_s}));
        co_await service.close();
    });
}

// The status screen's and the dashboard's reads never scan the long rows of the history.
void TestDatabaseService::historyReadsUseTheirIndexes_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("plan");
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
    QTest::newRow("the dashboard's counts")
        << u"SELECT status, is_completed = 1 AS completed, COUNT(*) AS count FROM orders "
           u"GROUP BY status, is_completed"_s
        << QStringList({u"SCAN orders USING COVERING INDEX idx_orders_state"_s});
}

void TestDatabaseService::historyReadsUseTheirIndexes() {
    QFETCH(QString, sql);
    QFETCH(QStringList, plan);
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        const QList<SqlValue> values =
            sql.contains(u'?') ? QList<SqlValue>{u"2025-03-01"_s} : QList<SqlValue>();
        const QList<SqlRow> steps = co_await query(service, u"EXPLAIN QUERY PLAN "_s + sql, values);
        QStringList details;
        for (const SqlRow &step : steps)
            details << *step.value(u"detail"_s).text();
        CO_COMPARE(details, plan);
        co_await service.close();
    });
}

void TestDatabaseService::reportsActiveIndexFailureAndOpens() {
    writeSqlFixture(ordersDatabasePath(),
                    Fixture{.extraSql = u"CREATE TABLE idx_orders_active (x);\n"_s}.sql());
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        co_await service.database();
        CO_VERIFY(co_await service.checkHealth());
        co_await service.close();
    });
    QCOMPARE(console.lines(),
             QStringList({u"DatabaseService: Error creating index idx_orders_active: Exception: "
                          u"there is already a table named idx_orders_active"_s}));
}

void TestDatabaseService::healthCheckNeverOpens() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        CO_VERIFY(!co_await service.checkHealth());
        CO_VERIFY(!QFile::exists(ordersDatabasePath()));
        co_await service.close();
        co_await service.database();
        CO_VERIFY(co_await service.checkHealth());
        co_await service.close();
        CO_VERIFY(!co_await service.checkHealth());
        co_await service.database();
        CO_VERIFY(co_await service.checkHealth());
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
        CO_VERIFY(co_await std::move(first) == co_await std::move(second));
        // A temporary table lives on one connection only.
        co_await query(screen, u"CREATE TEMP TABLE probe (x)"_s);
        co_await query(settingsPage, u"SELECT * FROM temp.probe"_s);
        co_await screen.close();
        CO_VERIFY(!co_await settingsPage.checkHealth());
        bool probeGone = false;
        try {
            co_await query(settingsPage, u"SELECT * FROM temp.probe"_s);
        } catch (const KordalError &error) {
            probeGone = error.message() == u"no such table: temp.probe"_s;
        }
        CO_VERIFY(probeGone);
        CO_VERIFY(co_await settingsPage.checkHealth());
        co_await settingsPage.close();
    });
}

void TestDatabaseService::failedOpenReachesCallerAndRetries() {
    const QString folder = QFileInfo(ordersDatabasePath()).path();
    QVERIFY(QDir().mkpath(Paths::documents()));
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
        CO_VERIFY(!co_await service.checkHealth());
        CO_VERIFY(QFile::remove(folder));
        co_await service.database();
        CO_VERIFY(co_await service.checkHealth());
        co_await service.close();
    });
}

void TestDatabaseService::resetDeletesEveryRow() {
    writeSqlFixture(ordersDatabasePath(), Fixture{}.sql());
    int hookRuns = 0;
    DatabaseService::setResetHook([&hookRuns]() -> QCoro::Task<> {
        ++hookRuns;
        co_return;
    });
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService service;
        co_await service.resetDatabase();
        for (const QString &table : tables)
            CO_COMPARE(co_await single(service, u"SELECT count(*) FROM "_s + table), SqlValue(0));
        CO_COMPARE(co_await single(service, u"PRAGMA user_version"_s), SqlValue(6));
        CO_COMPARE(co_await single(service, u"SELECT count(*) FROM sqlite_master"_s), SqlValue(16));
        co_await query(service, u"INSERT INTO settings (key, value, updated_at) VALUES ('k', 'v', 't')"_s);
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
    QTest::newRow("the reset hook fails") << true << u"Exception: preferences unwritable"_s << 0;
}

void TestDatabaseService::failedResetIsReported() {
    QFETCH(bool, hookFails);
    QFETCH(QString, error);
    QFETCH(int, ordersLeft);

    writeSqlFixture(ordersDatabasePath(), Fixture{}.sql());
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
        if (!hookFails)
            co_await query(service, u"DROP TABLE settings"_s);
        QString failure;
        try {
            co_await service.resetDatabase();
        } catch (const KordalError &caught) {
            failure = caught.text();
        }
        CO_COMPARE(failure, error);
        CO_COMPARE(co_await single(service, u"SELECT count(*) FROM orders"_s), SqlValue(ordersLeft));
        co_await service.close();
    });
    QCOMPARE(hookRan, hookFails);
    QCOMPARE(console.lines(), QStringList({u"DatabaseService: Error resetting database: "_s + error}));
}

KORDAL_TEST_MAIN(TestDatabaseService)
#include "tst_database_service.moc"
