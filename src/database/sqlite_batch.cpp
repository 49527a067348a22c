/*
 * Holds SQL texts with their values until they are replayed on a connection; committing leaves the
 * entries in place.
 */
#include "sqlite_batch.h"

#include "database/sqlite_connection.h"
#include "database/sqlite_transaction.h"

#include <map>

void SqliteBatch::add(QString sql, QList<SqlValue> values) {
    _statements.append({std::move(sql), std::move(values)});
}

void SqliteBatch::commit(SqliteConnection &connection) const {
    SqliteTransaction transaction(connection, SqliteTransaction::Mode::Immediate);
    // The same insert usually repeats for every item; it is prepared once.
    std::map<QString, SqliteStatement> prepared;
    for (const Statement &entry : _statements) {
        auto found = prepared.find(entry.sql);
        if (found == prepared.end())
            found = prepared.emplace(entry.sql, connection.prepare(entry.sql)).first;
        SqliteStatement &statement = found->second;
        statement.bindAll(entry.values);
        statement.run();
        // SQLite refuses new values on a statement that was stepped and not reset, so this readies
        // it for the next entry with the same text.
        statement.reset();
    }
    transaction.commit();
}
