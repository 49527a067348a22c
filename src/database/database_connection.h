#pragma once

#include "database/connection_registry.h"
#include "database/storage_error.h"
#include "database/storage_health.h"
#include "utils/co_await_argument.h"
#include "utils/completion.h"
#include "utils/thread_checks.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

// A main-thread handle to one open connection of the SQLite worker (SqliteWorker::open). A plain value:
// copying it shares the connection, and it never holds the sqlite3 handle itself, so a handle kept past
// a close can only fail, never touch a freed connection.
class DatabaseConnection {
public:
    const QString &path() const { return _path; }

    // False once any owner has closed this connection (the next open of the path makes a new one).
    bool isOpen() const;

    // Runs work(SqliteConnection &) on the worker thread and gives its result, or throws what it threw,
    // with its type (a failure of the storage itself as StorageError, which StorageHealth records for
    // the file, as it records a work that changed rows); the caller resumes on the main thread in a later
    // turn of the event loop, and nothing on the main thread waits meanwhile. Fails with KordalError when the
    // connection has been closed. A transaction begins and commits inside one work function, so nothing else
    // can land inside it. work runs, and its captures are released, on the worker thread: capture values,
    // never the caller's objects. Work that owns captures is handed over named (see CoAwaitArgument).
    template<CoAwaitArgument Work>
    auto run(Work &&work) const
        -> QCoro::Task<std::invoke_result_t<std::decay_t<Work> &, SqliteConnection &>>;

    // Closes the connection for every owner of the path. Closing a closed connection does nothing.
    QCoro::Task<> close() const;

    bool operator==(const DatabaseConnection &other) const = default;

private:
    friend class SqliteWorker;
    DatabaseConnection(QString path, quint64 generation);
    static void post(std::function<void(ConnectionRegistry &)> job);

    QString _path;
    quint64 _generation = 0;
};

template<CoAwaitArgument Work>
auto DatabaseConnection::run(Work &&work) const
    -> QCoro::Task<std::invoke_result_t<std::decay_t<Work> &, SqliteConnection &>> {
    Q_ASSERT(onMainThread());
    using Result = std::invoke_result_t<std::decay_t<Work> &, SqliteConnection &>;
    auto completion = std::make_shared<Completion<Result>>();
    // Taken over before the first suspension, so the caller's object may go at once.
    post([completion, path = _path, generation = _generation,
          work =
              std::make_shared<std::decay_t<Work>>(std::forward<Work>(work))](ConnectionRegistry &registry) {
        completion->resolveWith([&] {
            SqliteConnection &connection = registry.connection(path, generation);
            StorageWatch watch(path, connection);
            try {
                return (*work)(connection);
            } catch (const StorageError &error) {
                watch.storageFailed(error);
                throw;
            }
        });
    });
    co_return co_await *completion;
}
