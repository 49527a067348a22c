#include "sqlite_setup.h"

#include "database/sqlite_worker.h"
#include "utils/kordal_error.h"
#include "utils/thread_checks.h"

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool initialized = false;

void checkLibrary() {
    // The worker uses its connections from a thread of its own.
    if (sqlite3_threadsafe() == 0)
        throw KordalError(u"The SQLite library was built without thread support"_s);
    if (const int result = sqlite3_initialize(); result != SQLITE_OK)
        throw KordalError(u"SQLite could not be initialised: "_s + QString::fromUtf8(sqlite3_errstr(result)));
    // A library self-test, not a database of the program, so it needs no worker.
    sqlite3 *probe = nullptr;
    const int result =
        sqlite3_open_v2(":memory:", &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const QString message = QString::fromUtf8(probe ? sqlite3_errmsg(probe) : sqlite3_errstr(result));
    sqlite3_close_v2(probe);
    if (result != SQLITE_OK)
        throw KordalError(u"SQLite could not open an in-memory database: "_s + message);
}

} // namespace

void ensureSqliteFactoryInitialized() {
    Q_ASSERT(onMainThread());
    if (initialized)
        return;
    checkLibrary();
    SqliteWorker::instance();
    initialized = true;
}
