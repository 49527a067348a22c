/*
 * Creates the tools' worker on demand, ends it with the application object and opens the
 * connections that its reads use.
 */
#include "database_tools_worker.h"

#include <QCoreApplication>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

DatabaseToolsWorker *current = nullptr;

// A read that meets a checkpoint in its first step waits for it instead of failing.
constexpr int busyTimeoutMs = 5000;

} // namespace

DatabaseToolsWorker &DatabaseToolsWorker::instance() {
    Q_ASSERT(onMainThread());
    if (!current) {
        current = new DatabaseToolsWorker;
        // Clearing `current` along with the deletion lets a later application object start a new
        // worker through instance().
        qAddPostRoutine([] { delete std::exchange(current, nullptr); });
    }
    return *current;
}

DatabaseToolsWorker::DatabaseToolsWorker()
    : _worker(u"DatabaseTools"_s, new QObject) {}

DatabaseToolsWorker::~DatabaseToolsWorker() = default;

SqliteConnection DatabaseToolsWorker::openForReading(const QString &path) {
    SqliteConnection connection = SqliteConnection::open(path);
    sqlite3_busy_timeout(connection.handle(), busyTimeoutMs);
    // From here on SQLite refuses statements that would change the database.
    connection.execute(u"PRAGMA query_only = ON"_s);
    return connection;
}
