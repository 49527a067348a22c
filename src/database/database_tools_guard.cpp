#include "database_tools_guard.h"

#include "database/sqlite_connection.h"

#include <sqlite3.h>

#include <QSet>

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

} // namespace

DatabaseToolsGuard::DatabaseToolsGuard(SqliteConnection &connection)
    : _connection(connection) {
    sqlite3_set_authorizer(_connection.handle(), &DatabaseToolsGuard::authorize, this);
}

DatabaseToolsGuard::~DatabaseToolsGuard() {
    sqlite3_set_authorizer(_connection.handle(), nullptr, nullptr);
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
