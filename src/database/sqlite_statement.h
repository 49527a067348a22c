#pragma once

#include "database/sql_value.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement (see SqliteConnection::prepare). Move-only; finalized when it goes out of scope.
// Like its connection, it is used only on the thread that opened the connection.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    int parameterCount() const;
    // Parameters count from 1. A name carries its prefix, as in ":id".
    void bind(int index, const SqlValue &value);
    void bind(const QString &name, const SqlValue &value);
    // Binds every parameter in order; the number of values must match the statement's parameters.
    void bindAll(const QList<SqlValue> &values);

    // Moves to the next row: true when one is ready, false when the statement has finished.
    bool step();
    // Steps to the end, for statements whose rows are not wanted.
    void run();
    QList<SqlRow> readAll();
    // Makes the statement ready to run again with its bindings kept.
    void reset();

    int columnCount() const;
    QStringList columnNames() const;
    // The type written in the table definition; empty for an expression.
    QString declaredType(int column) const;
    // The storage class of the current row's value.
    SqlType columnType(int column) const;
    SqlValue value(int column) const;
    SqlRow row() const;

    // True when running the statement cannot change the database file.
    bool isReadOnly() const;

private:
    friend class SqliteConnection;
    SqliteStatement(sqlite3 *connection, sqlite3_stmt *statement);
    [[noreturn]] void fail() const;
    void check(int result) const;

    sqlite3 *_connection = nullptr;
    sqlite3_stmt *_statement = nullptr;
    QStringList _columnNames;
};
