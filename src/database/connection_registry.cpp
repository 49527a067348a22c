#include "connection_registry.h"

#include "database/sqlite_transaction.h"
#include "utils/kordal_error.h"

#include <QThread>

using namespace Qt::Literals::StringLiterals;

void ConnectionRegistry::assertWorkerThread() const {
    Q_ASSERT_X(QThread::currentThread() == thread(), "ConnectionRegistry", "runs on the SQLite worker only");
}

quint64 ConnectionRegistry::open(const QString &path, const DatabaseSchema &schema) {
    assertWorkerThread();
    if (const auto found = _entries.find(path); found != _entries.end())
        return found->second.generation;
    SqliteConnection connection = SqliteConnection::open(path);
    // Commits reach the disk before they count as done: an order answered as stored survives a crash
    // of the program or of the machine.
    connection.execute(u"PRAGMA synchronous = FULL"_s);
    int foundVersion = connection.userVersion();
    if (foundVersion != schema.version)
        foundVersion = applySchema(connection, schema);
    if (schema.onOpened)
        schema.onOpened(connection, foundVersion);
    const quint64 generation = ++_lastGeneration;
    _entries.emplace(path, Entry{std::move(connection), generation});
    return generation;
}

int ConnectionRegistry::applySchema(SqliteConnection &connection, const DatabaseSchema &schema) {
    SqliteTransaction transaction(connection, SqliteTransaction::Mode::Exclusive);
    // Read again under the lock: another process may have moved the file on meanwhile.
    const int oldVersion = connection.userVersion();
    if (oldVersion == 0 && schema.onCreate)
        schema.onCreate(connection);
    else if (oldVersion < schema.version && schema.onUpgrade)
        schema.onUpgrade(connection, oldVersion);
    // A file of a higher version gets no step; it is only stamped.
    connection.setUserVersion(schema.version);
    transaction.commit();
    return oldVersion;
}

SqliteConnection &ConnectionRegistry::connection(const QString &path, quint64 generation) {
    assertWorkerThread();
    const auto found = _entries.find(path);
    if (found == _entries.end() || found->second.generation != generation)
        throw KordalError(u"The database is closed: "_s + path);
    return found->second.connection;
}

void ConnectionRegistry::close(const QString &path, quint64 generation) {
    assertWorkerThread();
    const auto found = _entries.find(path);
    if (found != _entries.end() && found->second.generation == generation)
        _entries.erase(found);
}
