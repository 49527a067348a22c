#pragma once

#include "database/database_connection.h"

#include <QCoroTask>
#include <QMutex>
#include <QStringList>

// Records the SQL text of every statement one connection runs between start() and stop(), so a test
// can tell which queries reached the database and how often. stop() must be awaited before the trace
// goes away.
class StatementTrace {
public:
    explicit StatementTrace(DatabaseConnection connection);
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    QCoro::Task<> start();
    QCoro::Task<> stop();

    QStringList statements() const;
    // How many recorded statements contain the fragment.
    qsizetype count(const QString &fragment) const;

private:
    static int record(unsigned type, void *context, void *statement, void *sql);

    DatabaseConnection _connection;
    mutable QMutex _mutex;
    QStringList _statements;
};
