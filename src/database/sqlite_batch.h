#pragma once

#include "database/sql_value.h"

#include <QList>
#include <QString>

class SqliteConnection;

// Statements gathered on the main thread (between awaits) and run together on the worker.
class SqliteBatch {
public:
    void add(QString sql, QList<SqlValue> values = {});
    qsizetype size() const { return _statements.size(); }

    // Runs every statement in the order added, in one transaction; their results are not collected.
    // When one fails, the transaction is rolled back and the failure thrown: nothing of the batch stays.
    void commit(SqliteConnection &connection) const;

private:
    struct Statement {
        QString sql;
        QList<SqlValue> values;
    };
    QList<Statement> _statements;
};
