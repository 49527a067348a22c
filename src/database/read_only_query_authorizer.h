#pragma once

#include <QString>

class SqliteConnection;

// While it lives, the connection's authorizer lets statements only read: a PRAGMA passes when it is an
// introspection pragma (table_info, index_list, integrity_check, …) or a plain read without an argument
// (user_version, page_size, …); every other PRAGMA, every PRAGMA with an assignment, ATTACH and DETACH
// are refused. Everything else passes, so the internal work SQLite reports while it builds json_each or
// pragma_table_info tables keeps working. Keep it alive while the statement is prepared and stepped: a
// table-valued pragma runs its PRAGMA only when stepped. Worker thread; one at a time per connection.
class ReadOnlyQueryAuthorizer {
public:
    explicit ReadOnlyQueryAuthorizer(SqliteConnection &connection);
    ~ReadOnlyQueryAuthorizer();
    ReadOnlyQueryAuthorizer(const ReadOnlyQueryAuthorizer &) = delete;
    ReadOnlyQueryAuthorizer &operator=(const ReadOnlyQueryAuthorizer &) = delete;

    // The first action refused, as "PRAGMA user_version = 0" or "ATTACH"; empty when none was.
    const QString &refusal() const { return _refusal; }

private:
    static int authorize(void *self, int action, const char *first, const char *second, const char *database,
                         const char *trigger);

    SqliteConnection &_connection;
    QString _refusal;
};
