#pragma once

#include "database/database_connection.h"
#include "database/sql_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// Writes a database file as an earlier installation left it: runs the SQL script on the file with the
// plain C API, apart from the layer under test. Fails the running test when the script fails.
void writeSqlFixture(const QString &path, const QString &script);

// Runs one statement on the connection's worker and gives its rows.
QCoro::Task<QList<SqlRow>> queryRows(DatabaseConnection connection, QString sql, QList<SqlValue> values = {});

// The first value of the first row, null when there is no row.
QCoro::Task<SqlValue> queryValue(DatabaseConnection connection, QString sql, QList<SqlValue> values = {});
