/*
 * Has SQLite call record() for the statements of one connection. The calls come on the
 * connection's worker while the test reads from its own thread, so the mutex guards the list on
 * both sides. SQLite keeps a bare pointer to the trace between start() and stop().
 */
#include "statement_trace.h"

#include "database/sqlite_connection.h"

#include <QMutexLocker>

#include <algorithm>

#include <sqlite3.h>

StatementTrace::StatementTrace(DatabaseConnection connection)
    : _connection(std::move(connection)) {}

QCoro::Task<> StatementTrace::start() {
    co_await _connection.run([this](SqliteConnection &sqlite) {
        // The event comes as a statement begins to run, so one prepared once and run three times
        // is recorded three times, with placeholders in place of bound values.
        sqlite3_trace_v2(sqlite.handle(), SQLITE_TRACE_STMT, &StatementTrace::record, this);
    });
}

QCoro::Task<> StatementTrace::stop() {
    co_await _connection.run(
        [](SqliteConnection &sqlite) { sqlite3_trace_v2(sqlite.handle(), 0, nullptr, nullptr); });
}

// On the worker thread.
int StatementTrace::record(unsigned, void *context, void *, void *sql) {
    auto *trace = static_cast<StatementTrace *>(context);
    const QMutexLocker locker(&trace->_mutex);
    trace->_statements.append(QString::fromUtf8(static_cast<const char *>(sql)));
    return 0;
}

QStringList StatementTrace::statements() const {
    const QMutexLocker locker(&_mutex);
    return _statements;
}

qsizetype StatementTrace::count(const QString &fragment) const {
    const QMutexLocker locker(&_mutex);
    // Counts statements, not occurrences: one that holds the fragment twice counts once. Case
    // matters.
    return std::count_if(_statements.cbegin(), _statements.cend(),
                         [&fragment](const QString &statement) { return statement.contains(fragment); });
}
