/*
 * Opens database files on one worker thread and gives the main thread a path and generation that
 * stand for the connection. open() queues a job for the registry, then waits on a shared
 * completion that brings back the generation or the error. Closes are tracked on the main thread
 * alone, so asking whether a connection is open needs neither a lock nor a trip to the worker.
 */
#include "sqlite_worker.h"

#include "database/connection_registry.h"
#include "database/storage_error.h"
#include "database/storage_health.h"
#include "utils/thread_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {
SqliteWorker *current = nullptr;
}

SqliteWorker &SqliteWorker::instance() {
    Q_ASSERT(onMainThread());
    if (!current) {
        current = new SqliteWorker;
        qAddPostRoutine([] { delete std::exchange(current, nullptr); });
    }
    return *current;
}

SqliteWorker::SqliteWorker()
    : _registry(new ConnectionRegistry)
    , _worker(u"SqliteWorker"_s, _registry) {}

SqliteWorker::~SqliteWorker() = default;

void SqliteWorker::post(std::function<void(ConnectionRegistry &)> job) {
    _worker.post([registry = _registry, job = std::move(job)] { job(*registry); });
}

QCoro::Task<DatabaseConnection> SqliteWorker::open(QString path, DatabaseSchema schema) {
    Q_ASSERT(onMainThread());
    // One spelling per file, so that every opener of the file finds the same connection.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Shared by this coroutine and the queued job, so it lasts until both have let go of it.
    auto completion = std::make_shared<Completion<quint64>>();
    post([completion, file, schema = std::move(schema)](ConnectionRegistry &registry) {
        completion->resolveWith([&] {
            try {
                const quint64 generation = registry.open(file, schema);
                StorageHealth::recordWorking(file);
                return generation;
            } catch (const StorageError &error) {
                // Recorded on the worker before the error travels on to the awaiting caller.
                StorageHealth::recordFailure(file, error);
                throw;
            }
        });
    });
    const quint64 generation = co_await *completion;
    co_return DatabaseConnection(file, generation);
}

void SqliteWorker::markClosed(const QString &path, quint64 generation) {
    Q_ASSERT(onMainThread());
    quint64 &closed = _closedThrough[path];
    // A late close of generation 3 after 5 leaves 5 in place.
    closed = std::max(closed, generation);
}

bool SqliteWorker::isOpen(const QString &path, quint64 generation) const {
    Q_ASSERT(onMainThread());
    // A path without closes reads as 0; once 4 is closed, 4 and below are closed and 5 is open.
    return generation > _closedThrough.value(path);
}
