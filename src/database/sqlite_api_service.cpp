/*
 * Lists, reads and changes database tables for a caller that passes table names, conditions and
 * JSON values. Arguments are converted first, then a given table name is looked up among the
 * existing tables, and then the SQL runs inside one piece of work under the guard. Reads go
 * through separateRead on their own connection; writes go through queuedWrite, in turn with other
 * queued work. Values are bound to placeholders, so their order has to follow the SQL text from
 * left to right. Credentials for the settings table are protected before the first suspension,
 * while still on the calling thread.
 */
#include "sqlite_api_service.h"

#include "database/database_connection.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/database_tools_guard.h"
#include "database/database_tools_worker.h"
#include "database/sql_json.h"
#include "database/sqlite_connection.h"
#include "preferences/credential_protector.h"
#include "preferences/preference_store.h"
#include "utils/invalid_argument_error.h"

#include <QRegularExpression>

#include <type_traits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first of the two checks in _validateTableName. It admits ASCII letters, digits and the
// underscore, so a table named "my-table" is refused even when getTables lists it.
const QRegularExpression &validTableName() {
    static const QRegularExpression pattern(u"^[a-zA-Z0-9_]+$"_s);
    return pattern;
}

const QString toolsContext = u"the database tools"_s;
const QString queryContext = u"a read-only query"_s;

template<typename Work> using WorkResult = std::invoke_result_t<const Work &, SqliteConnection &>;

// `work` under the tools' guard (refusals reported as made in `context`).
template<typename Work>
auto guarded(const DatabaseToolsLimits &limits, const Work &work, const QString &context) {
    // The outer closure owns copies because it runs after this function has returned; the inner
    // one may capture by reference, as it is called while the outer one is still running.
    return [limits, work, context](SqliteConnection &sqlite) -> WorkResult<Work> {
        return DatabaseToolsGuard::run(sqlite, limits, context, [&] { return work(sqlite); });
    };
}

// A write: one queue entry, `work` on the worker's connection, so it never overlaps the display's own
// database work.
template<typename Work>
QCoro::Task<WorkResult<Work>> queuedWrite(const std::shared_ptr<DatabaseService> &dbService,
                                          const std::shared_ptr<DatabaseQueue> &dbQueue,
                                          const DatabaseToolsLimits &limits, const Work &work) {
    // dbQueue refers to a pointer held by the caller's object; this copy keeps the queue alive
    // across the suspension.
    const std::shared_ptr<DatabaseQueue> queue = dbQueue;
    // A lambda coroutine reads its captures from the lambda object, not from its own frame. As a
    // named local, the object lives until the awaited run has ended.
    const auto operation = [dbService, limits, work]() -> QCoro::Task<WorkResult<Work>> {
        const DatabaseConnection db = co_await dbService->database();
        const auto guardedWork = guarded(limits, work, toolsContext);
        co_return co_await db.run(guardedWork);
    };
    co_return co_await queue->run(operation);
}

// A read: `work` on the tools' own thread and connection, beside the worker, never in its queue.
template<typename Work>
QCoro::Task<WorkResult<Work>> separateRead(const std::shared_ptr<DatabaseService> &dbService,
                                           const DatabaseToolsLimits &limits, const Work &work,
                                           const QString &context = toolsContext) {
    // Taken over before the first suspension, so the caller's objects may go meanwhile.
    const auto guardedWork = guarded(limits, work, context);
    const std::shared_ptr<DatabaseService> service = dbService;
    // Opens the file and brings it to the schema at its first use.
    const DatabaseConnection db = co_await service->database();
    co_return co_await DatabaseToolsWorker::instance().read(db.path(), guardedWork);
}

// A quoted SQL identifier: in double quotes, each double quote inside doubled.
QString quotedIdentifier(QString name) {
    return u'"' + name.replace(u'"', u"\"\""_s) + u'"';
}

QStringList quotedAll(const QStringList &names) {
    QStringList result;
    for (const QString &name : names)
        result.append(quotedIdentifier(name));
    return result;
}

// Throws at the first array or object, so callers convert before their first suspension and a bad
// argument never reaches the database. The order is kept, since placeholders are filled by
// position.
QList<SqlValue> sqlValuesFromJson(const QList<Json> &values) {
    QList<SqlValue> result;
    for (const Json &value : values)
        result.append(sqlValueFromJson(value));
    return result;
}

struct OrderTerm {
    QString column;
    // Empty, "ASC" or "DESC", so orderClause can put it into the SQL as it stands.
    QString direction;
};

// "name", "name ASC", "name desc", … separated by commas; anything else is refused.
QList<OrderTerm> parseOrderBy(const QString &orderBy) {
    // "name desc" gives the column name and DESC. The name may be any run of characters without
    // spaces or commas; whether it is a column is left to requireColumns. An empty term, as after
    // the comma in "name,", does not match and is refused.
    static const QRegularExpression term(u"^(\\S+)(?:\\s+(ASC|DESC))?$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    QList<OrderTerm> terms;
    for (const QString &text : orderBy.split(u',')) {
        const QRegularExpressionMatch match = term.match(text.trimmed());
        if (!match.hasMatch()) {
            throw InvalidArgumentError(u"Invalid orderBy term \""_s + text.trimmed() +
                                       u"\": expected a column name, optionally followed by ASC or DESC"_s);
        }
        terms.append({match.captured(1), match.captured(2).toUpper()});
    }
    return terms;
}

// The table's columns, hidden and generated ones included.
QStringList tableColumns(SqliteConnection &sqlite, const QString &tableName) {
    QStringList names;
    for (const SqlRow &row : sqlite.query(u"PRAGMA table_xinfo("_s + quotedIdentifier(tableName) + u')'))
        names.append(row.value(u"name"_s).text().value_or(QString()));
    return names;
}

// Refuses names that are not columns of the table: a double-quoted name that matches no column would
// otherwise read as a text literal and quietly give a constant column or ordering.
void requireColumns(SqliteConnection &sqlite, const QString &tableName, const QStringList &names) {
    const QStringList known = tableColumns(sqlite, tableName);
    for (const QString &name : names) {
        // SQLite matches column names without letter case, so "VALUE" passes for value. An alias
        // such as rowid passes only when the table declares a column of that name.
        if (!known.contains(name, Qt::CaseInsensitive))
            throw InvalidArgumentError(u"Unknown column: "_s + name);
    }
}

// The line break before the closing parenthesis ends a trailing -- comment in the condition, which
// would otherwise swallow the parenthesis. An empty condition is not the same as none: it gives
// WHERE ( ), which SQLite rejects as a syntax error, while none leaves the statement unfiltered.
QString whereClause(const std::optional<QString> &where) {
    return where ? u"\nWHERE ("_s + *where + u"\n)"_s : QString();
}

QString orderClause(const QList<OrderTerm> &terms) {
    QStringList parts;
    for (const OrderTerm &term : terms)
        parts.append(term.direction.isEmpty() ? quotedIdentifier(term.column)
                                              : quotedIdentifier(term.column) + u' ' + term.direction);
    return parts.isEmpty() ? QString() : u"\nORDER BY "_s + parts.join(u", "_s);
}

// SQLite takes an offset only after a limit; -1 is no limit.
QString pagingClause(std::optional<qint64> limit, std::optional<qint64> offset) {
    // Limit 20 with offset 40 gives LIMIT 20 OFFSET 40; offset 40 alone gives LIMIT -1 OFFSET 40.
    // The numbers go into the text, so the caller's list of bound values stays as it is. The
    // leading line break ends a trailing -- comment in the SQL before it.
    QString clause;
    if (limit || offset)
        clause += u"\nLIMIT "_s + QString::number(limit.value_or(-1));
    if (offset)
        clause += u"\nOFFSET "_s + QString::number(*offset);
    return clause;
}

qint64 countOf(const QList<SqlRow> &rows) {
    return rows.isEmpty() ? 0 : rows.first().values().value(0).integer().value_or(0);
}

Json rowsJson(const QList<SqlRow> &rows) {
    Json list = Json::array();
    for (const SqlRow &row : rows)
        list.push_back(jsonFromSqlRow(row));
    return list;
}

Json optionalJson(std::optional<qint64> value) {
    return value ? Json(*value) : Json(nullptr);
}

Json columnInfoJson(const SqlRow &row) {
    return {{"cid", jsonFromSqlValue(row.value(u"cid"_s))},
            {"name", jsonFromSqlValue(row.value(u"name"_s))},
            {"type", jsonFromSqlValue(row.value(u"type"_s))},
            {"notnull", row.value(u"notnull"_s).integer() == 1},
            {"dflt_value", jsonFromSqlValue(row.value(u"dflt_value"_s))},
            {"pk", row.value(u"pk"_s).integer() == 1}};
}

// The keys of a data object, in order, each column's value as an SQL expression (a placeholder, as a
// rule) and the values bound to those placeholders, in order.
struct ColumnValues {
    QStringList names;
    QStringList expressions;
    // One per "?" across all expressions, in order. This may be more than the number of names,
    // since protectingCredentials can give one column several placeholders.
    QList<SqlValue> values;
};

ColumnValues columnValuesOf(const Json &data) {
    if (!data.is_object())
        throw InvalidArgumentError(u"The data must be a JSON object"_s);
    // An empty object is refused because the INSERT and UPDATE built from it need at least one
    // column.
    if (data.empty())
        throw InvalidArgumentError(u"The data names no column"_s);
    ColumnValues result;
    for (const auto &[name, value] : data.items()) {
        const QString column = QString::fromStdString(name);
        // SQLite takes names without letter case: "Value" and "value" are one column.
        if (result.names.contains(column, Qt::CaseInsensitive))
            throw InvalidArgumentError(u"The data names the column "_s + column + u" twice"_s);
        result.names.append(column);
        result.expressions.append(u"?"_s);
        result.values.append(sqlValueFromJson(value));
    }
    return result;
}

// The column of that name (SQLite compares names without letter case); -1 when there is none.
qsizetype columnIndex(const ColumnValues &columns, const QString &name) {
    for (qsizetype index = 0; index < columns.names.size(); ++index) {
        if (columns.names.at(index).compare(name, Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

// The plain text of the "value" column when it would need protecting under a credential key.
std::optional<QString> plainValueOf(const ColumnValues &columns) {
    const qsizetype index = columnIndex(columns, u"value"_s);
    if (index < 0)
        return std::nullopt;
    const std::optional<QString> text = columns.values.at(index).text();
    if (!text || text->isEmpty() || CredentialProtector::isProtected(*text))
        return std::nullopt;
    return text;
}

// A credential reaches the settings table protected, whoever writes it, as every other writer of the
// table does. With the row's key among the data it decides; without it (an update) the statement
// protects the value of exactly those rows whose key is a credential key. Main thread.
ColumnValues protectingCredentials(const QString &tableName, ColumnValues columns) {
    const std::optional<QString> plain = plainValueOf(columns);
    if (tableName != u"settings" || !plain)
        return columns;
    const qsizetype valueIndex = columnIndex(columns, u"value"_s);
    const SqlValue sealed = PreferenceStore::instance().credentials().protect(*plain);
    if (const qsizetype keyIndex = columnIndex(columns, u"key"_s); keyIndex >= 0) {
        if (CredentialProtector::isCredentialKey(columns.values.at(keyIndex).text().value_or(QString())))
            columns.values[valueIndex] = sealed;
        return columns;
    }
    QList<SqlValue> keys;
    for (const QString &key : CredentialProtector::credentialKeys())
        keys.append(key);
    QStringList placeholders;
    placeholders.fill(u"?"_s, keys.size());
    // For {"value": "abc", "updated_at": "t"} and two credential keys k1 and k2, the value's
    // expression takes four placeholders and updated_at one; they are filled with k1, k2, the
    // protected form, abc, t. In an UPDATE the key compared is the one the row holds before the
    // change.
    columns.expressions[valueIndex] =
        u"CASE WHEN \"key\" IN ("_s + placeholders.join(u", "_s) + u") THEN ? ELSE ? END"_s;
    // The values before this column's, the keys, both forms of the value, the values after it.
    const qsizetype before = valueIndex;
    columns.values = columns.values.mid(0, before) + keys + QList<SqlValue>{sealed, *plain} +
                     columns.values.mid(before + 1);
    return columns;
}

// The trimmed text without one trailing ";", so a clause can follow it.
QString withoutTerminator(const QString &sql) {
    // " SELECT 1 ; " becomes "SELECT 1"; the second trim removes the space that stood before the
    // semicolon.
    QString text = sql.trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    return text.trimmed();
}

// About what a value holds in memory: its text as UTF-16 or its bytes, and its own bookkeeping.
qsizetype heldBytes(const SqlValue &value) {
    // "abc" counts as 16 + 3 * 2 = 22 bytes, a number as 16. This is an estimate to bound memory,
    // not the size of the JSON.
    constexpr qsizetype perValue = 16;
    if (const std::optional<QString> text = value.text())
        return perValue + text->size() * qsizetype(sizeof(QChar));
    if (const std::optional<QByteArray> bytes = value.bytes())
        return perValue + bytes->size();
    return perValue;
}

// Every row of the statement, unless there are more rows or bytes than the limits allow.
QList<SqlRow> boundedRows(SqliteStatement &statement, const DatabaseToolsLimits &limits) {
    QList<SqlRow> rows;
    qsizetype bytes = 0;
    while (statement.step()) {
        // Checked once a further row has been stepped to: with a limit of 2, two rows pass and the
        // third fails. The query fails as a whole, so a caller cannot take a cut-off answer for
        // the complete one.
        if (rows.size() == limits.maxRows)
            throw KordalError(u"The answer exceeds the limit of %1 rows"_s.arg(limits.maxRows));
        rows.append(statement.row());
        for (const SqlValue &value : rows.last().values())
            bytes += heldBytes(value);
        // Tested after the row is added, so the list can exceed the limit by up to one row before
        // it fails. The message rounds down to whole megabytes.
        if (bytes > limits.maxBytes)
            throw KordalError(
                u"The answer exceeds the limit of %1 MB"_s.arg(limits.maxBytes / (1024 * 1024)));
    }
    return rows;
}

QList<SqlRow> boundedQuery(SqliteConnection &sqlite, const QString &sql, const QList<SqlValue> &values,
                           const DatabaseToolsLimits &limits) {
    SqliteStatement statement = sqlite.prepare(sql);
    statement.bindAll(values);
    return boundedRows(statement, limits);
}

QList<SqlRow> readOnlyRows(SqliteConnection &sqlite, const QString &sql, const QList<SqlValue> &args,
                           const DatabaseToolsLimits &limits) {
    SqliteStatement statement = sqlite.prepare(sql);
    // Tested before binding and stepping, so a writing statement is prepared but never run.
    if (!statement.isReadOnly())
        throw KordalError(u"Not allowed in "_s + queryContext + u": a statement that writes"_s);
    statement.bindAll(args);
    return boundedRows(statement, limits);
}

} // namespace

SqliteApiService::SqliteApiService(std::shared_ptr<DatabaseService> dbService,
                                   std::shared_ptr<DatabaseQueue> dbQueue, DatabaseToolsLimits limits)
    : _dbService(std::move(dbService))
    , _dbQueue(std::move(dbQueue))
    , _limits(limits) {}

// Leaves out views and SQLite's internal tables. _validateTableName accepts names from this list,
// so what is left out here cannot be given as a table name to the other calls either.
QCoro::Task<QStringList> SqliteApiService::getTables() {
    const auto work = [](SqliteConnection &sqlite) {
        QStringList names;
        for (const SqlRow &row :
             sqlite.query(u"SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                          u"LIKE 'sqlite_%' ORDER BY name"_s))
            names.append(row.value(u"name"_s).text().value_or(QString()));
        return names;
    };
    co_return co_await separateRead(_dbService, _limits, work);
}

QCoro::Task<> SqliteApiService::_validateTableName(QString tableName) {
    // Comes first because it needs no database. The lookup that follows compares with letter case:
    // "Orders" is unknown when the table is named orders. Callers have to await this task, as its
    // outcome is an exception or nothing.
    if (!validTableName().match(tableName).hasMatch())
        throw InvalidArgumentError(u"Invalid table name: only letters, digits and underscore allowed"_s);
    const QStringList tables = co_await getTables();
    if (!tables.contains(tableName))
        throw InvalidArgumentError(u"Unknown table: "_s + tableName);
}

QCoro::Task<Json> SqliteApiService::getTableInfo(QString tableName) {
    co_await _validateTableName(tableName);
    const auto work = [tableName](SqliteConnection &sqlite) -> Json {
        Json columns = Json::array();
        for (const SqlRow &row : sqlite.query(u"PRAGMA table_info("_s + quotedIdentifier(tableName) + u')'))
            columns.push_back(columnInfoJson(row));
        // An index that SQLite made for a PRIMARY KEY or UNIQUE constraint has no SQL text, so its
        // sql is null.
        const QList<SqlRow> indexRows = sqlite.query(
            u"SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=?"_s, {tableName});
        const QList<SqlRow> countRows =
            sqlite.query(u"SELECT COUNT(*) as count FROM "_s + quotedIdentifier(tableName));
        return {{"tableName", toJson(tableName)},
                {"columns", columns},
                {"indexes", rowsJson(indexRows)},
                {"rowCount", countOf(countRows)}};
    };
    co_return co_await separateRead(_dbService, _limits, work);
}

QCoro::Task<QByteArray> SqliteApiService::getTableData(QString tableName, TableDataQuery query) {
    const QList<SqlValue> whereValues = sqlValuesFromJson(query.whereArgs);
    const QList<OrderTerm> terms = query.orderBy ? parseOrderBy(*query.orderBy) : QList<OrderTerm>();
    co_await _validateTableName(tableName);
    const auto work = [tableName, query, whereValues, terms, limits = _limits](SqliteConnection &sqlite) {
        QStringList named = query.columns;
        for (const OrderTerm &term : terms)
            named.append(term.column);
        requireColumns(sqlite, tableName, named);
        const QString selected = query.columns.isEmpty() ? u"*"_s : quotedAll(query.columns).join(u", "_s);
        // Shared by the page and the count, so both filter alike and whereValues fits both. With
        // 95 matching rows, limit 20 and offset 80, data holds 15 rows and totalCount is 95.
        const QString from = u" FROM "_s + quotedIdentifier(tableName) + whereClause(query.where);
        const QList<SqlRow> rows = boundedQuery(sqlite,
                                                u"SELECT "_s + selected + from + orderClause(terms) +
                                                    pagingClause(query.limit, query.offset),
                                                whereValues, limits);
        const QList<SqlRow> countRows = sqlite.query(u"SELECT COUNT(*) AS count"_s + from, whereValues);
        const Json page = {{"success", true},
                           {"data", rowsJson(rows)},
                           {"totalCount", countOf(countRows)},
                           {"limit", optionalJson(query.limit)},
                           {"offset", optionalJson(query.offset)}};
        // Serialised inside the work, so the text of a large page is built on the reading thread
        // and only bytes travel back.
        return dumpJson(page);
    };
    co_return co_await separateRead(_dbService, _limits, work);
}

QCoro::Task<QByteArray> SqliteApiService::executeQuery(QString sql, QList<Json> args,
                                                       std::optional<qint64> limit,
                                                       std::optional<qint64> offset) {
    const QList<SqlValue> values = sqlValuesFromJson(args);
    // Without limit and offset the text is passed on unchanged. With either, a clause is appended,
    // so a query that ends in its own LIMIT becomes a syntax error.
    const QString text = limit || offset ? withoutTerminator(sql) + pagingClause(limit, offset) : sql;
    const auto work = [text, values, limits = _limits](SqliteConnection &sqlite) {
        return dumpJson(rowsJson(readOnlyRows(sqlite, text, values, limits)));
    };
    co_return co_await separateRead(_dbService, _limits, work, queryContext);
}

QCoro::Task<Json> SqliteApiService::executeInsert(QString tableName, Json data) {
    // Has to stay before the first co_await: protecting uses the preference store, which belongs
    // to the main thread.
    const ColumnValues columns = protectingCredentials(tableName, columnValuesOf(data));
    co_await _validateTableName(tableName);
    const auto work = [tableName, columns](SqliteConnection &sqlite) -> Json {
        requireColumns(sqlite, tableName, columns.names);
        sqlite.execute(u"INSERT INTO "_s + quotedIdentifier(tableName) + u" ("_s +
                           quotedAll(columns.names).join(u", "_s) + u") VALUES ("_s +
                           columns.expressions.join(u", "_s) + u')',
                       columns.values);
        // The row id is read in the same work as the insert, before another queued write can
        // insert on this connection.
        return {{"success", true},
                {"insertId", sqlite.lastInsertRowId()},
                {"message", "Row inserted successfully"}};
    };
    co_return co_await queuedWrite(_dbService, _dbQueue, _limits, work);
}

QCoro::Task<Json> SqliteApiService::executeUpdate(QString tableName, Json data, std::optional<QString> where,
                                                  QList<Json> whereArgs) {
    const ColumnValues columns = protectingCredentials(tableName, columnValuesOf(data));
    // The SET placeholders stand before those of the WHERE, so the column values come first. For
    // SET "value" = ? WHERE (key = ?) the list is the new value, then the key.
    const QList<SqlValue> values = columns.values + sqlValuesFromJson(whereArgs);
    co_await _validateTableName(tableName);
    const auto work = [tableName, columns, values, where](SqliteConnection &sqlite) -> Json {
        requireColumns(sqlite, tableName, columns.names);
        QStringList assignments;
        for (qsizetype index = 0; index < columns.names.size(); ++index)
            assignments.append(quotedIdentifier(columns.names.at(index)) + u" = "_s +
                               columns.expressions.at(index));
        sqlite.execute(u"UPDATE "_s + quotedIdentifier(tableName) + u" SET "_s + assignments.join(u", "_s) +
                           whereClause(where),
                       values);
        // SQLite counts each row the condition matched, including rows that already held the new
        // values. Without a condition that is the whole table.
        return {
            {"success", true}, {"rowsAffected", sqlite.changes()}, {"message", "Rows updated successfully"}};
    };
    co_return co_await queuedWrite(_dbService, _dbQueue, _limits, work);
}

QCoro::Task<Json> SqliteApiService::executeDelete(QString tableName, std::optional<QString> where,
                                                  QList<Json> whereArgs) {
    const QList<SqlValue> values = sqlValuesFromJson(whereArgs);
    co_await _validateTableName(tableName);
    const auto work = [tableName, values, where](SqliteConnection &sqlite) -> Json {
        // Without a condition every row of the table is deleted. A condition that matches nothing
        // is still a success, with rowsAffected 0.
        sqlite.execute(u"DELETE FROM "_s + quotedIdentifier(tableName) + whereClause(where), values);
        return {
            {"success", true}, {"rowsAffected", sqlite.changes()}, {"message", "Rows deleted successfully"}};
    };
    co_return co_await queuedWrite(_dbService, _dbQueue, _limits, work);
}
