#pragma once

#include "database/database_schema.h"
#include "database/sqlite_connection.h"

#include <QObject>
#include <QString>

#include <map>

// The SQLite worker's own table of open connections: one per database path, each with a generation
// number that no later connection reuses. Lives on the worker thread; every method runs there.
class ConnectionRegistry : public QObject {
public:
    // Gives the generation of the path's connection, opening it (and bringing the file to the schema)
    // when it is not open. A failed open leaves nothing open.
    quint64 open(const QString &path, const DatabaseSchema &schema);
    // The connection of that generation; throws KordalError when it has been closed since.
    SqliteConnection &connection(const QString &path, quint64 generation);
    // Closes the connection when it is still that generation; a newer one of the path stays open.
    void close(const QString &path, quint64 generation);

private:
    struct Entry {
        SqliteConnection connection;
        quint64 generation;
    };

    // Gives the version the file had under the transaction's lock.
    static int applySchema(SqliteConnection &connection, const DatabaseSchema &schema);
    void assertWorkerThread() const;

    std::map<QString, Entry> _entries;
    quint64 _lastGeneration = 0;
};
