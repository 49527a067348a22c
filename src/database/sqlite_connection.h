#pragma once

#include "database/sql_value.h"
#include "database/sqlite_statement.h"

#include <QList>
#include <QString>

class QThread;
struct sqlite3;

// A thin owner of one sqlite3 connection. Every failure throws KordalError with SQLite's message.
// It is used only on the thread that opened it: for the program's databases that is the SQLite worker,
// which hands it to the functions it runs (DatabaseConnection::run).
class SqliteConnection {
public:
    // Opens (creating when missing) a database file for reading and writing, with SQLite's defensive
    // settings on: no extension loading, no fts3_tokenizer() pointers, no deliberate corruption of the
    // file (DEFENSIVE) and no untrusted schema functions.
    static SqliteConnection open(const QString &path);

    SqliteConnection(SqliteConnection &&other) noexcept;
    SqliteConnection &operator=(SqliteConnection &&other) noexcept;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    ~SqliteConnection();

    // Prepares exactly one statement. Text after it other than blanks, comments and empty statements is
    // refused, so SQL that comes from outside can never run a second statement; empty text and text
    // holding a NUL are refused too.
    SqliteStatement prepare(const QString &sql);
    // Prepares, binds the values in order and runs one statement to its end.
    void execute(const QString &sql, const QList<SqlValue> &values = {});
    QList<SqlRow> query(const QString &sql, const QList<SqlValue> &values = {});

    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    qint64 lastInsertRowId() const;
    bool inTransaction() const;

    int userVersion();
    void setUserVersion(int version);

    // For C API calls this wrapper does not cover.
    sqlite3 *handle() const;

private:
    explicit SqliteConnection(sqlite3 *connection);
    void refuseFurtherStatements(const char *tail, const char *end) const;
    void assertOwnerThread() const;

    sqlite3 *_connection = nullptr;
    QThread *_ownerThread = nullptr;
};
