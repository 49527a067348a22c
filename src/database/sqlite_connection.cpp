#include "sqlite_connection.h"

#include "database/storage_error.h"
#include "utils/kordal_error.h"

#include <QThread>

#include <sqlite3.h>

#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString furtherStatementRefusal = u"Only one SQL statement may run; text follows the first statement"_s;

// What SQL text may do to the program around it: no extension loading, no tokenizer pointers handed in
// or out through fts3_tokenizer(), no change of the file's structure behind SQLite's back (writable
// schema, shadow tables, page writes), and no function of a view or trigger in the file running with
// the connection's rights. The program needs none of it; SQL from outside must get none of it.
void applyDefensiveSettings(sqlite3 *connection) {
    const std::pair<int, int> settings[] = {
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
        {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
    };
    for (const auto &[option, value] : settings) {
        if (sqlite3_db_config(connection, option, value, nullptr) != SQLITE_OK)
            throw KordalError(u"SQLite refused a defensive setting: "_s +
                              QString::fromUtf8(sqlite3_errmsg(connection)));
    }
}

} // namespace

SqliteConnection::SqliteConnection(sqlite3 *connection)
    : _connection(connection)
    , _ownerThread(QThread::currentThread()) {}

SqliteConnection SqliteConnection::open(const QString &path) {
    sqlite3 *connection = nullptr;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Even a failed open hands back a handle (for its message) that must be closed.
    SqliteConnection opened(connection);
    if (result != SQLITE_OK)
        StorageError::throwFailure(result, connection ? QString::fromUtf8(sqlite3_errmsg(connection))
                                                      : QString::fromUtf8(sqlite3_errstr(result)));
    applyDefensiveSettings(connection);
    return opened;
}

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept
    : _connection(std::exchange(other._connection, nullptr))
    , _ownerThread(other._ownerThread) {}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(_connection);
        _connection = std::exchange(other._connection, nullptr);
        _ownerThread = other._ownerThread;
    }
    return *this;
}

SqliteConnection::~SqliteConnection() {
    // close_v2 waits for statements still alive instead of failing with SQLITE_BUSY.
    sqlite3_close_v2(_connection);
}

void SqliteConnection::assertOwnerThread() const {
    Q_ASSERT_X(QThread::currentThread() == _ownerThread, "SqliteConnection",
               "a connection is used only on the thread that opened it");
}

SqliteStatement SqliteConnection::prepare(const QString &sql) {
    assertOwnerThread();
    const QByteArray utf8 = sql.toUtf8();
    if (utf8.size() > std::numeric_limits<int>::max())
        throw KordalError(u"The SQL text is too long"_s);
    // SQLite reads the text only up to a NUL: whatever follows one would be dropped unseen.
    if (utf8.contains('\0'))
        throw KordalError(furtherStatementRefusal);
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    const int result =
        sqlite3_prepare_v3(_connection, utf8.constData(), int(utf8.size()), 0, &prepared, &tail);
    if (result != SQLITE_OK)
        StorageError::throwLastFailure(_connection);
    SqliteStatement statement(_connection, prepared);
    if (!prepared)
        throw KordalError(u"The SQL text holds no statement"_s);
    refuseFurtherStatements(tail, utf8.constData() + utf8.size());
    return statement;
}

void SqliteConnection::refuseFurtherStatements(const char *tail, const char *end) const {
    // SQLite compiles blanks, comments and lone semicolons to no statement at all; anything else left
    // over, even text that does not compile, is a second statement.
    while (tail < end) {
        sqlite3_stmt *further = nullptr;
        const char *next = nullptr;
        const int result = sqlite3_prepare_v3(_connection, tail, int(end - tail), 0, &further, &next);
        sqlite3_finalize(further);
        if (result != SQLITE_OK || further)
            throw KordalError(furtherStatementRefusal);
        if (next == tail)
            return;
        tail = next;
    }
}

void SqliteConnection::execute(const QString &sql, const QList<SqlValue> &values) {
    SqliteStatement statement = prepare(sql);
    statement.bindAll(values);
    statement.run();
}

QList<SqlRow> SqliteConnection::query(const QString &sql, const QList<SqlValue> &values) {
    SqliteStatement statement = prepare(sql);
    statement.bindAll(values);
    return statement.readAll();
}

qint64 SqliteConnection::changes() const {
    return sqlite3_changes64(_connection);
}

qint64 SqliteConnection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(_connection);
}

bool SqliteConnection::inTransaction() const {
    return sqlite3_get_autocommit(_connection) == 0;
}

int SqliteConnection::userVersion() {
    return int(query(u"PRAGMA user_version"_s).value(0).values().value(0).integer().value_or(0));
}

void SqliteConnection::setUserVersion(int version) {
    // A pragma takes no bound parameters; the number is ours.
    execute(u"PRAGMA user_version = %1"_s.arg(version));
}

sqlite3 *SqliteConnection::handle() const {
    assertOwnerThread();
    return _connection;
}
