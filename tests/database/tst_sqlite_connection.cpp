/*
 * Runs a SQLite wrapper against real database files: values in and out, statement preparation,
 * error texts, transactions and batches. Every test function, and every row of a data-driven one,
 * starts with a new directory, a new connection and the empty table t from init(). A function
 * ending in _data fills rows that Qt Test then feeds one by one to the function of the same name.
 * Refusals are expected as exceptions, so several tests catch the error, compare its text and then
 * query the same connection to see what was left behind.
 */
#include "database/sqlite_batch.h"
#include "database/sqlite_connection.h"
#include "database/sqlite_transaction.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

// The RAII wrapper on its own: connections opened on the test's thread, no worker involved.
class TestSqliteConnection : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bindsAndReadsEveryType_data();
    void bindsAndReadsEveryType();
    void readsValuesStrictly_data();
    void readsValuesStrictly();
    void bindsByName();
    void countsChangesAndRowIds();
    void refusesWrongNumberOfValues();
    void describesColumns();
    void preparesExactlyOneStatement_data();
    void preparesExactlyOneStatement();
    void errorsCarrySqliteMessage();
    void refusesWhatReachesTheProgram_data();
    void refusesWhatReachesTheProgram();
    void transactionRollsBackOnScopeExit();
    void transactionModesTakeTheirLocks_data();
    void transactionModesTakeTheirLocks();
    void batchCommitsAllInOrder();
    void failingBatchLeavesNothing();

private:
    // Usable only between init() and cleanup(), as it dereferences _dir. The database has to be a
    // real file because transactionModesTakeTheirLocks() opens a second connection on the same
    // path.
    QString databasePath() const { return _dir->filePath(u"test.db"_s); }

    // Declared before _connection so that it is destroyed after it: members go in reverse order,
    // and the directory must outlive the open file in it.
    std::optional<QTemporaryDir> _dir;
    std::optional<SqliteConnection> _connection;
};

void TestSqliteConnection::init() {
    _dir.emplace();
    _connection.emplace(SqliteConnection::open(databasePath()));
    // The last column has no declared type, so SQLite keeps each value in the type it was bound
    // with. A typed column could convert it: 42 stored in amount would come back as the real 42.0.
    _connection->execute(
        u"CREATE TABLE t (id INTEGER PRIMARY KEY, label TEXT, amount REAL, data BLOB, any)"_s);
}

void TestSqliteConnection::cleanup() {
    // The connection closes before its directory is removed; Windows, for one, does not delete a
    // file that is still open.
    _connection.reset();
    _dir.reset();
}

// Each row gives the value to bind, the storage type SQLite should report and the value to read
// back. The last differs from the first where SQLite has no matching type.
void TestSqliteConnection::bindsAndReadsEveryType_data() {
    QTest::addColumn<SqlValue>("bound");
    QTest::addColumn<SqlType>("type");
    QTest::addColumn<SqlValue>("read");

    QTest::newRow("integer") << SqlValue(42) << SqlType::Integer << SqlValue(42);
    QTest::newRow("largest 64-bit integer")
        << SqlValue(std::numeric_limits<qint64>::max()) << SqlType::Integer
        << SqlValue(std::numeric_limits<qint64>::max());
    // SQLite has no boolean storage type, so the expected value is the integer 1.
    QTest::newRow("true as 1") << SqlValue(true) << SqlType::Integer << SqlValue(1);
    QTest::newRow("false as 0") << SqlValue(false) << SqlType::Integer << SqlValue(0);
    QTest::newRow("real") << SqlValue(12.5) << SqlType::Real << SqlValue(12.5);
    QTest::newRow("Hebrew text") << SqlValue(u"שלום עולם"_s) << SqlType::Text << SqlValue(u"שלום עולם"_s);
    // QString() is a null string to Qt, yet it must be stored as empty text. NULL takes an empty
    // SqlValue or an empty optional, as in the next two rows.
    QTest::newRow("empty text is not null") << SqlValue(QString()) << SqlType::Text << SqlValue(u""_s);
    QTest::newRow("null") << SqlValue() << SqlType::Null << SqlValue();
    QTest::newRow("absent optional") << SqlValue(std::optional<QString>()) << SqlType::Null << SqlValue();
    QTest::newRow("present optional")
        << SqlValue(std::optional<double>(2.0)) << SqlType::Real << SqlValue(2.0);
    // The explicit length 3 keeps the bytes from the zero onwards; without it QByteArray would
    // stop there and hold only "a".
    QTest::newRow("blob with a zero byte")
        << SqlValue::blob(QByteArray("a\0b", 3)) << SqlType::Blob << SqlValue::blob(QByteArray("a\0b", 3));
    QTest::newRow("empty blob is not null") << SqlValue::blob({}) << SqlType::Blob << SqlValue::blob({});
}

void TestSqliteConnection::bindsAndReadsEveryType() {
    QFETCH(SqlValue, bound);
    QFETCH(SqlType, type);
    QFETCH(SqlValue, read);

    _connection->execute(u"INSERT INTO t (any) VALUES (?)"_s, {bound});
    SqliteStatement statement = _connection->prepare(u"SELECT any, typeof(any) FROM t"_s);
    QVERIFY(statement.step());
    QCOMPARE(statement.columnType(0), type);
    QCOMPARE(statement.value(0), read);
    // init() left the table empty, so the insert made the only row and a second step() must report
    // the end.
    QVERIFY(!statement.step());
}

// Each accessor has its own expected optional, and an empty one means the accessor must refuse the
// value instead of converting it. So 2.5 read as an integer gives nothing, not 2.
void TestSqliteConnection::readsValuesStrictly_data() {
    QTest::addColumn<SqlValue>("value");
    QTest::addColumn<std::optional<qint64>>("integer");
    QTest::addColumn<std::optional<double>>("number");
    QTest::addColumn<std::optional<QString>>("text");

    QTest::newRow("integer is a number too")
        << SqlValue(5) << std::optional<qint64>(5) << std::optional<double>(5.0) << std::optional<QString>();
    QTest::newRow("real is no integer")
        << SqlValue(2.5) << std::optional<qint64>() << std::optional<double>(2.5) << std::optional<QString>();
    QTest::newRow("digits as text are no number")
        << SqlValue(u"5"_s) << std::optional<qint64>() << std::optional<double>()
        << std::optional<QString>(u"5"_s);
    QTest::newRow("null is nothing") << SqlValue() << std::optional<qint64>() << std::optional<double>()
                                     << std::optional<QString>();
}

void TestSqliteConnection::readsValuesStrictly() {
    QFETCH(SqlValue, value);
    QFETCH(std::optional<qint64>, integer);
    QFETCH(std::optional<double>, number);
    QFETCH(std::optional<QString>, text);

    QCOMPARE(value.integer(), integer);
    QCOMPARE(value.number(), number);
    QCOMPARE(value.text(), text);
    // None of the rows holds a blob, so one check outside the table covers them all.
    QVERIFY(!value.bytes());
}

void TestSqliteConnection::countsChangesAndRowIds() {
    // With no id given, SQLite numbers the rows of an empty table 1, 2, 3, so the last id is 3.
    // Deleting those above 1 then removes two rows.
    _connection->execute(u"INSERT INTO t (label) VALUES ('a'), ('b'), ('c')"_s);
    QCOMPARE(_connection->lastInsertRowId(), qint64(3));
    _connection->execute(u"DELETE FROM t WHERE id > ?"_s, {1});
    QCOMPARE(_connection->changes(), qint64(2));
}

void TestSqliteConnection::bindsByName() {
    SqliteStatement insert =
        _connection->prepare(u"INSERT INTO t (label, amount) VALUES (:label, :amount)"_s);
    // Bound in the opposite order to the statement, so the values land correctly only if the name
    // decides, not the position. The colon is part of the name.
    insert.bind(u":amount"_s, 3.5);
    insert.bind(u":label"_s, u"soup"_s);
    insert.run();
    QCOMPARE(_connection->query(u"SELECT label, amount FROM t"_s),
             QList<SqlRow>({SqlRow({u"label"_s, u"amount"_s}, {u"soup"_s, 3.5})}));
    // An unknown name has to throw; if it were ignored, a misspelt parameter would go unnoticed.
    QVERIFY_THROWS_EXCEPTION(KordalError, insert.bind(u":missing"_s, 1));
}

void TestSqliteConnection::refusesWrongNumberOfValues() {
    // Unbound parameters would silently store NULL.
    try {
        _connection->execute(u"INSERT INTO t (label, amount) VALUES (?, ?)"_s, {u"soup"_s});
        // Reached only if execute() returns normally. Without it the test would pass when nothing
        // is thrown.
        QFAIL("a missing value was accepted");
    } catch (const KordalError &error) {
        QCOMPARE(error.message(), u"The statement takes 2 values, 1 were given"_s);
    }
    // The refusal must come before the statement runs, so no half-filled row may exist.
    QCOMPARE(_connection->query(u"SELECT count(*) AS n FROM t"_s).at(0).value(u"n"_s), SqlValue(0));
}

void TestSqliteConnection::describesColumns() {
    _connection->execute(u"INSERT INTO t (label, amount, any) VALUES ('x', NULL, 7)"_s);
    // The fifth column is an expression, which has a name through AS but no declaration in any
    // table.
    SqliteStatement statement = _connection->prepare(u"SELECT id, label, amount, any, 1 + 1 AS two FROM t"_s);
    QCOMPARE(statement.columnCount(), 5);
    QCOMPARE(statement.columnNames(), QStringList({u"id"_s, u"label"_s, u"amount"_s, u"any"_s, u"two"_s}));
    // Declared types come from CREATE TABLE and can be read before the first step().
    QCOMPARE(statement.declaredType(1), u"TEXT"_s);
    QCOMPARE(statement.declaredType(2), u"REAL"_s);
    QCOMPARE(statement.declaredType(4), QString());
    QVERIFY(statement.step());
    QCOMPARE(statement.columnType(0), SqlType::Integer);
    // The type of a column belongs to the current row: amount is declared REAL, but this row holds
    // NULL there.
    QCOMPARE(statement.columnType(2), SqlType::Null);
    QCOMPARE(statement.row().value(u"two"_s), SqlValue(2));
    QVERIFY_THROWS_EXCEPTION(FormatError, statement.row().value(u"missing"_s));
}

void TestSqliteConnection::preparesExactlyOneStatement_data() {
    // An empty refusal means the text must be accepted, and only then is readOnly compared. In the
    // refused rows its false is just a filler.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("readOnly");

    const QString second = u"Only one SQL statement may run; text follows the first statement"_s;
    QTest::newRow("one select") << u"SELECT * FROM t"_s << QString() << true;
    QTest::newRow("trailing semicolon and blanks") << u"SELECT 1;  \n\t"_s << QString() << true;
    QTest::newRow("trailing line comment") << u"SELECT 1; -- the first one"_s << QString() << true;
    QTest::newRow("trailing block comment") << u"SELECT 1; /* done */"_s << QString() << true;
    QTest::newRow("lone semicolons after it") << u"SELECT 1;;  ;"_s << QString() << true;
    QTest::newRow("one write") << u"DELETE FROM t WHERE id = ?"_s << QString() << false;
    QTest::newRow("writing pragma") << u"PRAGMA user_version = 3"_s << QString() << false;
    QTest::newRow("second statement") << u"SELECT 1; DELETE FROM t"_s << second << false;
    QTest::newRow("second statement after a comment")
        << u"SELECT 1; /* x */ DROP TABLE t"_s << second << false;
    // Expects the same refusal as a valid second statement, so the text after the first must not
    // surface as a syntax error.
    QTest::newRow("text that does not compile after it") << u"SELECT 1; nonsense"_s << second << false;
    // Without a semicolon SQLite reads this as one malformed statement, so the refusal comes from
    // its parser. The test looks for a part of the message, since the parser adds the place of the
    // error.
    QTest::newRow("two statements without a semicolon")
        << u"SELECT 1 SELECT 2"_s << u"syntax error"_s << false;
    // Blank text and a lone comment compile without an error but yield no statement, so they need
    // a refusal of their own.
    QTest::newRow("empty text") << u""_s << u"The SQL text holds no statement"_s << false;
    QTest::newRow("comment only") << u"-- nothing"_s << u"The SQL text holds no statement"_s << false;
}

void TestSqliteConnection::preparesExactlyOneStatement() {
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    QFETCH(bool, readOnly);

    // Both outcomes are checked here: the first QVERIFY2 catches a text accepted against
    // expectation, the one in the handler a text refused against expectation. The query after the
    // block would no longer find t if the DROP TABLE row had been executed.
    try {
        const SqliteStatement statement = _connection->prepare(sql);
        QVERIFY2(refusal.isEmpty(), "the text was accepted");
        QCOMPARE(statement.isReadOnly(), readOnly);
    } catch (const KordalError &error) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(error.text()));
        QVERIFY2(error.message().contains(refusal), qPrintable(error.text()));
    }
    // Preparing never runs anything.
    QCOMPARE(_connection->query(u"SELECT count(*) FROM sqlite_master WHERE name = 't'"_s).at(0).values(),
             QList<SqlValue>({1}));
}

void TestSqliteConnection::errorsCarrySqliteMessage() {
    try {
        _connection->query(u"SELECT * FROM missing"_s);
        QFAIL("no error");
    } catch (const KordalError &error) {
        // text() puts a kind in front, here "Exception: ", while message() holds the bare words.
        QCOMPARE(error.text(), u"Exception: no such table: missing"_s);
    }
    _connection->execute(u"INSERT INTO t (id) VALUES (1)"_s);
    // This statement compiles and fails only when it runs, on the repeated primary key, so errors
    // from that stage must throw too.
    QVERIFY_THROWS_EXCEPTION(KordalError, _connection->execute(u"INSERT INTO t (id) VALUES (1)"_s));
}

void TestSqliteConnection::refusesWhatReachesTheProgram_data() {
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("a tokenizer pointer handed in")
        << QString() << u"SELECT fts3_tokenizer('simple', x'0102030405060708')"_s
        << u"fts3tokenize disabled"_s;
    QTest::newRow("an extension loaded")
        << QString() << u"SELECT load_extension('libm.so.6')"_s << u"not authorized"_s;
    QTest::newRow("the schema table written")
        << u"PRAGMA writable_schema = ON"_s << u"UPDATE sqlite_master SET sql = 'CREATE TABLE t (x)'"_s
        << u"may not be modified"_s;
}

// Every connection is opened with SQLite's defensive settings.
void TestSqliteConnection::refusesWhatReachesTheProgram() {
    QFETCH(QString, prepared);
    QFETCH(QString, sql);
    QFETCH(QString, refusal);

    if (!prepared.isEmpty())
        _connection->execute(prepared);
    try {
        _connection->query(sql);
        QFAIL("the statement ran");
    } catch (const KordalError &error) {
        QVERIFY2(error.message().contains(refusal), qPrintable(error.text()));
    }
    // SQLite keeps the CREATE TABLE text as written, so this must match the statement in init() to
    // the letter; change both together.
    QCOMPARE(_connection->query(u"SELECT sql FROM sqlite_master WHERE name = 't'"_s).at(0).values(),
             QList<SqlValue>(
                 {u"CREATE TABLE t (id INTEGER PRIMARY KEY, label TEXT, amount REAL, data BLOB, any)"_s}));
}

void TestSqliteConnection::transactionRollsBackOnScopeExit() {
    try {
        // The second insert repeats id 1 and throws, so commit() is skipped and the destructor
        // must undo the first insert while the exception unwinds.
        SqliteTransaction transaction(*_connection, SqliteTransaction::Mode::Immediate);
        _connection->execute(u"INSERT INTO t (id) VALUES (1)"_s);
        _connection->execute(u"INSERT INTO t (id) VALUES (1)"_s);
        transaction.commit();
    } catch (const KordalError &) {
    }
    // A failed insert undoes only itself in SQLite and leaves the transaction open, so this holds
    // only if the destructor ended it.
    QVERIFY(!_connection->inTransaction());
    QCOMPARE(_connection->query(u"SELECT count(*) FROM t"_s).at(0).values(), QList<SqlValue>({0}));

    {
        SqliteTransaction transaction(*_connection);
        _connection->execute(u"INSERT INTO t (id) VALUES (2)"_s);
        transaction.commit();
    }
    // The row survives the end of the scope, so the destructor must not undo what commit() has
    // finished.
    QCOMPARE(_connection->query(u"SELECT id FROM t"_s).at(0).values(), QList<SqlValue>({2}));
}

void TestSqliteConnection::transactionModesTakeTheirLocks_data() {
    QTest::addColumn<SqliteTransaction::Mode>("mode");
    QTest::addColumn<bool>("othersRead");
    QTest::addColumn<bool>("othersWrite");

    QTest::newRow("deferred takes no lock before its first statement")
        << SqliteTransaction::Mode::Deferred << true << true;
    QTest::newRow("immediate takes the write lock") << SqliteTransaction::Mode::Immediate << true << false;
    // Readers are kept out because the file uses a rollback journal; in WAL mode they could still
    // read.
    QTest::newRow("exclusive keeps readers out too") << SqliteTransaction::Mode::Exclusive << false << false;
}

void TestSqliteConnection::transactionModesTakeTheirLocks() {
    QFETCH(SqliteTransaction::Mode, mode);
    QFETCH(bool, othersRead);
    QFETCH(bool, othersWrite);

    // Plays the other user of the file. Locks count between connections, so the one that holds the
    // transaction could not show them.
    SqliteConnection other = SqliteConnection::open(databasePath());
    const auto succeeds = [&](const QString &sql) {
        try {
            other.execute(sql);
            return true;
        } catch (const KordalError &error) {
            // Only a message containing "locked" counts as being kept out; other errors say
            // nothing about the lock.
            return !error.message().contains(u"locked"_s);
        }
    };
    // Never committed: it holds its locks through both checks and ends with the function.
    SqliteTransaction transaction(*_connection, mode);
    QCOMPARE(succeeds(u"SELECT count(*) FROM t"_s), othersRead);
    QCOMPARE(succeeds(u"INSERT INTO t (label) VALUES ('other')"_s), othersWrite);
}

void TestSqliteConnection::batchCommitsAllInOrder() {
    SqliteBatch batch;
    batch.add(u"INSERT INTO t (id, label) VALUES (?, ?)"_s, {1, u"first"_s});
    batch.add(u"INSERT INTO t (id, label) VALUES (?, ?)"_s, {2, u"second"_s});
    // Matches a row only after the first insert has run, so "first!" in the result proves the
    // order.
    batch.add(u"UPDATE t SET label = label || '!' WHERE id = ?"_s, {1});
    batch.commit(*_connection);
    QCOMPARE(_connection->query(u"SELECT id, label FROM t ORDER BY id"_s),
             QList<SqlRow>({SqlRow({u"id"_s, u"label"_s}, {1, u"first!"_s}),
                            SqlRow({u"id"_s, u"label"_s}, {2, u"second"_s})}));
}

void TestSqliteConnection::failingBatchLeavesNothing() {
    SqliteBatch batch;
    // add() gets no connection, so nothing can reach the database before commit(). The second
    // insert repeats id 1, and the first, which succeeded by then, must be undone with it.
    batch.add(u"INSERT INTO t (id) VALUES (?)"_s, {1});
    batch.add(u"INSERT INTO t (id) VALUES (?)"_s, {1});
    try {
        batch.commit(*_connection);
        QFAIL("the batch did not fail");
    } catch (const KordalError &error) {
        QVERIFY2(error.message().contains(u"UNIQUE constraint failed"_s), qPrintable(error.text()));
    }
    // The batch has to end its own transaction when it fails; otherwise the connection would stay
    // inside it for whoever uses it next.
    QVERIFY(!_connection->inTransaction());
    QCOMPARE(_connection->query(u"SELECT count(*) FROM t"_s).at(0).values(), QList<SqlValue>({0}));
}

// The .moc file is included below because a class with Q_OBJECT is defined in this source file;
// without it the class would lack its meta-object code.
KORDAL_TEST_MAIN(TestSqliteConnection)
#include "tst_sqlite_connection.moc"
