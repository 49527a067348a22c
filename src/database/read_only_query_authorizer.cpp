#include "read_only_query_authorizer.h"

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

QString pragmaText(const char *name, const char *argument) {
    QString text = u"PRAGMA "_s + QString::fromUtf8(name);
    if (argument)
        text += u" = "_s + QString::fromUtf8(argument);
    return text;
}

} // namespace

ReadOnlyQueryAuthorizer::ReadOnlyQueryAuthorizer(SqliteConnection &connection)
    : _connection(connection) {
    // SQLite holds one authorizer per connection, so a second object would replace this one, and
    // the first destructor to run would clear it.
    sqlite3_set_authorizer(_connection.handle(), &ReadOnlyQueryAuthorizer::authorize, this);
}

ReadOnlyQueryAuthorizer::~ReadOnlyQueryAuthorizer() {
    sqlite3_set_authorizer(_connection.handle(), nullptr, nullptr);
}

int ReadOnlyQueryAuthorizer::authorize(void *self, int action, const char *first, const char *second,
                                       const char *, const char *) {
    auto *authorizer = static_cast<ReadOnlyQueryAuthorizer *>(self);
    QString refusal;
    if (action == SQLITE_ATTACH) {
        refusal = u"ATTACH"_s;
    } else if (action == SQLITE_DETACH) {
        refusal = u"DETACH"_s;
    } else if (action == SQLITE_PRAGMA) {
        const QString name = QString::fromUtf8(first).toLower();
        const bool allowed =
            introspectionPragmas.contains(name) || (!second && readingPragmas.contains(name));
        if (!allowed)
            refusal = pragmaText(first, second);
    }
    if (refusal.isEmpty())
        return SQLITE_OK;
    if (authorizer->_refusal.isEmpty())
        authorizer->_refusal = refusal;
    // SQLITE_DENY makes the statement fail with an error.
    return SQLITE_DENY;
}
