#include "database_tools_guard.h"

#include "database/sqlite_connection.h"

#include <sqlite3.h>

#include <QSet>

#include <algorithm>
#include <climits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pragmas that only describe the schema or check the file, whatever their argument.
const QSet<QString> introspectionPragmas = {
    u"table_info"_s,  u"table_xinfo"_s,      u"table_list"_s,        u"index_list"_s,      u"index_info"_s,
    u"index_xinfo"_s, u"foreign_key_list"_s, u"foreign_key_check"_s, u"integrity_check"_s, u"quick_check"_s,
};

// Pragmas that only read a value when they are given no argument.
const QSet<QString> readingPragmas = {
    u"user_version"_s,   u"schema_version"_s, u"application_id"_s, u"page_count"_s,      u"page_size"_s,
    u"freelist_count"_s, u"encoding"_s,       u"foreign_keys"_s,   u"compile_options"_s, u"database_list"_s,
};

// Functions that hand out or take in pointers of the process, load code or write into its log.
const QSet<QString> processStateFunctions = {
    u"fts3_tokenizer"_s,
    u"load_extension"_s,
    u"fts5"_s,
    u"sqlite_log"_s,
};

QString pragmaText(const char *name, const char *argument) {
    QString text = u"PRAGMA "_s + QString::fromUtf8(name);
    if (argument)
        text += u" = "_s + QString::fromUtf8(argument);
    return text;
}

// Virtual machine steps between two looks at the clock: a few microseconds of work.
constexpr int stepsBetweenTimeChecks = 1000;

} // namespace

DatabaseToolsGuard::DatabaseToolsGuard(SqliteConnection &connection, const DatabaseToolsLimits &limits)
    : _connection(connection)
    , _deadline(limits.timeLimit)
    , _previousLengthLimit(sqlite3_limit(connection.handle(), SQLITE_LIMIT_LENGTH,
                                         int(std::min<qsizetype>(limits.maxBytes, INT_MAX)))) {
    sqlite3_set_authorizer(_connection.handle(), &DatabaseToolsGuard::authorize, this);
    sqlite3_progress_handler(_connection.handle(), stepsBetweenTimeChecks, &DatabaseToolsGuard::checkTime,
                             this);
}

DatabaseToolsGuard::~DatabaseToolsGuard() {
    sqlite3_progress_handler(_connection.handle(), 0, nullptr, nullptr);
    sqlite3_set_authorizer(_connection.handle(), nullptr, nullptr);
    sqlite3_limit(_connection.handle(), SQLITE_LIMIT_LENGTH, _previousLengthLimit);
}

// Non-zero interrupts the statement.
int DatabaseToolsGuard::checkTime(void *self) {
    return static_cast<DatabaseToolsGuard *>(self)->_deadline.hasExpired() ? 1 : 0;
}

int DatabaseToolsGuard::authorize(void *self, int action, const char *first, const char *second, const char *,
                                  const char *) {
    auto *guard = static_cast<DatabaseToolsGuard *>(self);
    QString refusal;
    if (action == SQLITE_ATTACH) {
        refusal = u"ATTACH"_s;
    } else if (action == SQLITE_DETACH) {
        refusal = u"DETACH"_s;
    } else if (action == SQLITE_FUNCTION) {
        // SQLite gives function names as written; they match without letter case.
        const QString name = QString::fromUtf8(second).toLower();
        if (processStateFunctions.contains(name))
            refusal = name + u"()"_s;
    } else if (action == SQLITE_PRAGMA) {
        const QString name = QString::fromUtf8(first).toLower();
        const bool allowed =
            introspectionPragmas.contains(name) || (!second && readingPragmas.contains(name));
        if (!allowed)
            refusal = pragmaText(first, second);
    }
    if (refusal.isEmpty())
        return SQLITE_OK;
    if (guard->_refusal.isEmpty())
        guard->_refusal = refusal;
    return SQLITE_DENY;
}
