#pragma once

#include "utils/kordal_error.h"

#include <QDeadlineTimer>
#include <QString>

#include <chrono>

class SqliteConnection;

// What one operation of the database tools may take: its statements' time, and its answer's rows and
// bytes (a single value beyond the bytes fails in SQLite already).
struct DatabaseToolsLimits {
    std::chrono::milliseconds timeLimit{std::chrono::seconds(10)};
    qsizetype maxRows = 100'000;
    qsizetype maxBytes = 64 * 1024 * 1024;
};

// While it lives, every statement the connection prepares and steps is held to what the database tools
// may do, whatever a caller wrote into it (a query, a condition, an ordering, a column list):
// - a PRAGMA passes when it is an introspection pragma (table_info, index_list, integrity_check, …) or a
//   plain read without an argument (user_version, page_size, …); every other PRAGMA, every PRAGMA with
//   an assignment, ATTACH and DETACH are refused;
// - functions that reach the program's own state are refused: fts3_tokenizer() (hands tokenizer
//   pointers out and takes them in), load_extension(), fts5() (the extension interface) and
//   sqlite_log() (writes into the program's log).
// Everything else passes, so the internal work SQLite reports while it builds json_each or
// pragma_table_info tables keeps working. Statements that run past the time limit are interrupted
// (SQLite's "interrupted"), and no text or blob may grow past the byte limit. It must stay alive while
// statements are stepped: a table-valued pragma runs its PRAGMA only then. Worker thread; one at a
// time per connection; the connection's own limits come back when it goes.
class DatabaseToolsGuard {
public:
    DatabaseToolsGuard(SqliteConnection &connection, const DatabaseToolsLimits &limits);
    ~DatabaseToolsGuard();
    DatabaseToolsGuard(const DatabaseToolsGuard &) = delete;
    DatabaseToolsGuard &operator=(const DatabaseToolsGuard &) = delete;

    // The first action refused, as "PRAGMA user_version = 0", "ATTACH" or "fts3_tokenizer()"; empty
    // when none was.
    const QString &refusal() const { return _refusal; }

    // work() under a guard; when SQLite failed because the guard refused something, the failure is
    // KordalError "Not allowed in <where>: <refusal>".
    template<typename Work>
    static auto run(SqliteConnection &connection, const DatabaseToolsLimits &limits, const QString &where,
                    Work &&work);

private:
    static int authorize(void *self, int action, const char *first, const char *second, const char *database,
                         const char *trigger);
    static int checkTime(void *self);

    SqliteConnection &_connection;
    const QDeadlineTimer _deadline;
    const int _previousLengthLimit;
    QString _refusal;
};

template<typename Work>
auto DatabaseToolsGuard::run(SqliteConnection &connection, const DatabaseToolsLimits &limits,
                             const QString &where, Work &&work) {
    const DatabaseToolsGuard guard(connection, limits);
    try {
        return work();
    } catch (const KordalError &) {
        if (!guard.refusal().isEmpty())
            throw KordalError(QStringLiteral("Not allowed in ") + where + QStringLiteral(": ") +
                              guard.refusal());
        throw;
    }
}
