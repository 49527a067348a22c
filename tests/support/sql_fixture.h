#pragma once

#include "database/database_connection.h"
#include "database/database_service.h"
#include "database/sql_value.h"
#include "support/await_or_fail.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Writes a database file as an earlier installation left it: runs the SQL script on the file with the
// plain C API, apart from the layer under test. Fails the running test when the script fails.
void writeSqlFixture(const QString &path, const QString &script);

// A second connection to the database file that holds an exclusive lock while it lives, as another
// program writing to the file would: every write of the program under test meets a busy database.
class ExclusiveDatabaseLock {
public:
    explicit ExclusiveDatabaseLock(const QString &path);
    ~ExclusiveDatabaseLock();
    ExclusiveDatabaseLock(const ExclusiveDatabaseLock &) = delete;
    ExclusiveDatabaseLock &operator=(const ExclusiveDatabaseLock &) = delete;

    bool isHeld() const { return _held; }

private:
    struct sqlite3 *_connection = nullptr;
    bool _held = false;
};

// The owner's open connection (a DatabaseService or a catalogue service), waited for outside a
// coroutine. Without one the test cannot go on: the failure is reported and the test program ends.
template<typename Owner> DatabaseConnection waitForConnection(Owner &owner) {
    std::optional<DatabaseConnection> connection = awaitOrFail(owner.database());
    if (!connection)
        qFatal("the database under test cannot be opened");
    return *connection;
}

// Runs one statement on the connection's worker and gives its rows.
QCoro::Task<QList<SqlRow>> queryRows(DatabaseConnection connection, QString sql, QList<SqlValue> values = {});

// The same on the service's connection.
QCoro::Task<QList<SqlRow>> queryRows(DatabaseService &service, QString sql, QList<SqlValue> values = {});

// The first value of the first row, null when there is no row.
QCoro::Task<SqlValue> queryValue(DatabaseConnection connection, QString sql, QList<SqlValue> values = {});
