/*
 * Reaches the SQLite worker for a main-thread handle, naming the connection by path and generation
 * rather than holding it.
 */
#include "database_connection.h"

#include "database/sqlite_worker.h"

DatabaseConnection::DatabaseConnection(QString path, quint64 generation)
    : _path(std::move(path))
    , _generation(generation) {}

bool DatabaseConnection::isOpen() const {
    return SqliteWorker::instance().isOpen(_path, _generation);
}

void DatabaseConnection::post(std::function<void(ConnectionRegistry &)> job) {
    SqliteWorker::instance().post(std::move(job));
}

QCoro::Task<> DatabaseConnection::close() const {
    Q_ASSERT(onMainThread());
    // Marked first, so every later run and isOpen already see it closed.
    SqliteWorker::instance().markClosed(_path, _generation);
    // Shared with the job, so it still exists if this coroutine is destroyed while waiting.
    auto completion = std::make_shared<Completion<void>>();
    post([completion, path = _path, generation = _generation](ConnectionRegistry &registry) {
        // Erases nothing when the path's entry already has another generation, or is gone.
        completion->resolveWith([&] { registry.close(path, generation); });
    });
    co_await *completion;
}
