#pragma once

#include "database/database_connection.h"
#include "database/database_schema.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// An owner's way to one database file: opened at the first use, and again after any owner closed the
// connection. Copies share what they hold, so an operation that outlives its owner object keeps it.
// Main thread only.
class LazyConnection {
public:
    // Both are asked at every open: `path` may create folders and throw.
    LazyConnection(QString (*path)(), DatabaseSchema (*schema)());

    // The open connection. Fails with the open's error (folder, file, schema step); then nothing is
    // held and the next call tries again.
    QCoro::Task<DatabaseConnection> get() const;

private:
    struct State {
        QString (*path)();
        DatabaseSchema (*schema)();
        std::optional<DatabaseConnection> connection;
    };

    static QCoro::Task<DatabaseConnection> open(std::shared_ptr<State> state);

    std::shared_ptr<State> _state;
};
