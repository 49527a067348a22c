/*
 * Hands out the held connection while it is open, else has the SQLite worker open the file and
 * keeps the result in the shared state.
 */
#include "lazy_connection.h"

#include "database/sqlite_setup.h"
#include "database/sqlite_worker.h"
#include "utils/thread_checks.h"

LazyConnection::LazyConnection(QString (*path)(), DatabaseSchema (*schema)())
    : _state(std::make_shared<State>(State{path, schema, std::nullopt})) {}

QCoro::Task<DatabaseConnection> LazyConnection::get() const {
    return open(_state);
}

QCoro::Task<DatabaseConnection> LazyConnection::open(std::shared_ptr<State> state) {
    Q_ASSERT(onMainThread());
    // A copy: QCoro 0.8 moves from a non-const lvalue handed to co_return.
    if (state->connection && state->connection->isOpen())
        co_return DatabaseConnection(*state->connection);
    // Dropped before path(), schema() or the open can throw, so a failure never leaves a closed
    // connection held.
    state->connection.reset();
    ensureSqliteFactoryInitialized();
    const QString path = state->path();
    const DatabaseSchema schema = state->schema();
    // Another get() during this await finds no connection and asks the worker too.
    const DatabaseConnection connection = co_await SqliteWorker::instance().open(path, schema);
    state->connection = connection;
    co_return connection;
}
