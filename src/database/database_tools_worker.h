#pragma once

#include "database/sqlite_connection.h"
#include "utils/co_await_argument.h"
#include "utils/completion.h"
#include "utils/thread_checks.h"
#include "utils/worker_thread.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <type_traits>

// The database tools' own thread, which also writes the long order lists of the local API. Their reads
// run here, each on a connection of its own that only reads, so a long query of a technician or a
// download of the whole history never holds up the SQLite worker that order intake, the display and
// the settings share: the orders database's write-ahead journal lets these reads run
// beside the worker's writes, each seeing the last commit made before it began. A connection is opened
// for each read and closed after it, so none outlives a close or a reset of the database. Reads run
// one at a time, in the order they were handed in. Created at its first use; stopped when the
// application object goes away.
class DatabaseToolsWorker {
public:
    // Main thread, with the application object alive.
    static DatabaseToolsWorker &instance();

    // Runs work(SqliteConnection &) on the tools' thread over a reading connection to the file at
    // `path` and gives its result, or throws what it threw, with its type; the caller resumes on the
    // main thread in a later turn of the event loop. Work that owns captures is handed over named (see
    // CoAwaitArgument); its captures are released on the tools' thread.
    template<CoAwaitArgument Work>
    auto read(QString path, Work &&work)
        -> QCoro::Task<std::invoke_result_t<std::decay_t<Work> &, SqliteConnection &>>;

    DatabaseToolsWorker(const DatabaseToolsWorker &) = delete;
    DatabaseToolsWorker &operator=(const DatabaseToolsWorker &) = delete;

private:
    DatabaseToolsWorker();
    ~DatabaseToolsWorker();

    // Opens the file for reading only (it must exist), with the defensive settings of every connection.
    static SqliteConnection openForReading(const QString &path);

    WorkerThread _worker;
};

template<CoAwaitArgument Work>
auto DatabaseToolsWorker::read(QString path, Work &&work)
    -> QCoro::Task<std::invoke_result_t<std::decay_t<Work> &, SqliteConnection &>> {
    Q_ASSERT(onMainThread());
    using Result = std::invoke_result_t<std::decay_t<Work> &, SqliteConnection &>;
    auto completion = std::make_shared<Completion<Result>>();
    // Taken over before the first suspension, so the caller's object may go at once.
    _worker.post([completion, path = std::move(path),
                  work = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work))] {
        completion->resolveWith([&] {
            SqliteConnection connection = openForReading(path);
            return (*work)(connection);
        });
    });
    co_return co_await *completion;
}
