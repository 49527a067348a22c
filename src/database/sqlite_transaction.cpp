#include "sqlite_transaction.h"

#include "database/sqlite_connection.h"

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString beginStatement(SqliteTransaction::Mode mode) {
    switch (mode) {
    case SqliteTransaction::Mode::Immediate:
        return u"BEGIN IMMEDIATE"_s;
    case SqliteTransaction::Mode::Exclusive:
        return u"BEGIN EXCLUSIVE"_s;
    case SqliteTransaction::Mode::Deferred:
        break;
    }
    return u"BEGIN"_s;
}

} // namespace

SqliteTransaction::SqliteTransaction(SqliteConnection &connection, Mode mode)
    : _connection(connection) {
    _connection.execute(beginStatement(mode));
}

SqliteTransaction::~SqliteTransaction() {
    // Some failures (a full disk, for one) end the transaction by themselves; a rollback then has
    // nothing left to undo. Its own failure cannot be reported from a destructor.
    if (_open && _connection.inTransaction())
        sqlite3_exec(_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    Q_ASSERT(_open);
    _connection.execute(u"COMMIT"_s);
    _open = false;
}
