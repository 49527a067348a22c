/*
 * Works on a database from two sides: the plain SQLite API writes files and holds locks on
 * connections of its own, while the queries go through the program's DatabaseConnection.
 */
#include "sql_fixture.h"

#include "database/sqlite_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

void writeSqlFixture(const QString &path, const QString &script) {
    // A failed check returns from this function only; the calling test runs on unless it looks for
    // the failure itself.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    sqlite3 *connection = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &connection), SQLITE_OK);
    char *error = nullptr;
    const int result = sqlite3_exec(connection, script.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before SQLite's buffer is freed, and the result is checked last, since
    // a failing check returns and would leave the connection open.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(connection);
    QVERIFY2(result == SQLITE_OK, qPrintable(message));
}

ExclusiveDatabaseLock::ExclusiveDatabaseLock(const QString &path) {
    // BEGIN EXCLUSIVE takes the lock at once, not at the first write. If another connection is in
    // the way it fails, and isHeld() stays false.
    if (sqlite3_open(path.toUtf8().constData(), &_connection) == SQLITE_OK)
        _held = sqlite3_exec(_connection, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

ExclusiveDatabaseLock::~ExclusiveDatabaseLock() {
    if (_held)
        sqlite3_exec(_connection, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(_connection);
}

QCoro::Task<QList<SqlRow>> queryRows(DatabaseConnection connection, QString sql, QList<SqlValue> values) {
    const auto work = [sql, values](SqliteConnection &sqlite) { return sqlite.query(sql, values); };
    co_return co_await connection.run(work);
}

QCoro::Task<QList<SqlRow>> queryRows(DatabaseService &service, QString sql, QList<SqlValue> values) {
    const auto db = co_await service.database();
    co_return co_await queryRows(db, std::move(sql), std::move(values));
}

QCoro::Task<SqlValue> queryValue(DatabaseConnection connection, QString sql, QList<SqlValue> values) {
    const QList<SqlRow> rows = co_await queryRows(connection, std::move(sql), std::move(values));
    // first() needs a row, so an empty result is answered before it is reached.
    co_return rows.isEmpty() ? SqlValue() : rows.first().values().value(0);
}
