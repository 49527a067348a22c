#pragma once

#include "database/database_connection.h"
#include "database/database_queue.h"
#include "database/database_service.h"

#include <QCoroTask>

#include <memory>
#include <type_traits>

class SqliteConnection;

// One queue entry that runs work(SqliteConnection &) in one call of the SQLite worker on the orders
// connection (opened first when needed), and gives its result or throws its error. work is copied
// and runs on the worker: it captures values only.
template<typename Work>
auto runQueued(std::shared_ptr<DatabaseQueue> queue, std::shared_ptr<DatabaseService> dbService, Work work)
    -> QCoro::Task<std::invoke_result_t<Work &, SqliteConnection &>> {
    using Result = std::invoke_result_t<Work &, SqliteConnection &>;
    const auto operation = [dbService, work]() -> QCoro::Task<Result> {
        const DatabaseConnection connection = co_await dbService->database();
        co_return co_await connection.run(work);
    };
    co_return co_await queue->run(operation);
}
