#pragma once

#include "database/database_connection.h"
#include "database/database_schema.h"
#include "utils/worker_thread.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>

// The one thread that owns every SQLite connection of the program. Work reaches it in the order it is
// handed in; results come back to the main thread. Created at its first use; stopped, with every
// connection closed, when the application object goes away.
class SqliteWorker {
public:
    // Main thread, with the application object alive.
    static SqliteWorker &instance();

    // Gives the path's shared connection, opening the file when no connection of that path is open.
    // Every opener of one path gets the same connection until someone closes it; the schema steps run
    // only when a connection is really opened. Fails with the open's error (file, schema step); then
    // nothing is held open and the next open tries again.
    QCoro::Task<DatabaseConnection> open(QString path, DatabaseSchema schema);

    SqliteWorker(const SqliteWorker &) = delete;
    SqliteWorker &operator=(const SqliteWorker &) = delete;

private:
    friend class DatabaseConnection;

    SqliteWorker();
    ~SqliteWorker();

    // Queues job(registry) on the worker thread.
    void post(std::function<void(ConnectionRegistry &)> job);
    // The main thread's view of the closes, so every owner sees one at once.
    void markClosed(const QString &path, quint64 generation);
    bool isOpen(const QString &path, quint64 generation) const;

    // Lives on the worker thread, which deletes it (closing every connection there) as it ends.
    ConnectionRegistry *const _registry;
    WorkerThread _worker;
    // Per path, the newest generation closed: generations only grow, so every older one is closed too.
    QHash<QString, quint64> _closedThrough;
};
