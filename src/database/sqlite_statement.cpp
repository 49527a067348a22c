/*
 * Drives one compiled SQLite statement: values are bound to its parameters, stepping executes it,
 * and the row reached is copied out as SqlRow. The compiled statement is owned here and finalized
 * on destruction, while the connection is only borrowed, to report failures. Both run() and
 * readAll() loop over step(), and a statement that has been stepped needs reset() before values
 * are bound again. Column values can be read only while step() has last returned true.
 */
#include "sqlite_statement.h"

#include "database/storage_error.h"
#include "utils/kordal_error.h"

#include <sqlite3.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

SqliteStatement::SqliteStatement(sqlite3 *connection, sqlite3_stmt *statement)
    : _connection(connection)
    , _statement(statement) {
    // The names are read once, so row() need not ask SQLite for them again. A null statement,
    // which SqliteConnection::prepare passes for empty text, has 0 columns and skips the loop.
    for (int column = 0; column < columnCount(); ++column)
        _columnNames.append(QString::fromUtf8(sqlite3_column_name(_statement, column)));
}

// The source is left with a null statement, which sqlite3_finalize ignores, so the compiled
// statement is released once.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : _connection(std::exchange(other._connection, nullptr))
    , _statement(std::exchange(other._statement, nullptr))
    , _columnNames(std::move(other._columnNames)) {}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept {
    if (this != &other) {
        sqlite3_finalize(_statement);
        _connection = std::exchange(other._connection, nullptr);
        _statement = std::exchange(other._statement, nullptr);
        _columnNames = std::move(other._columnNames);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(_statement);
}

void SqliteStatement::fail() const {
    StorageError::throwLastFailure(_connection);
}

void SqliteStatement::check(int result) const {
    if (result != SQLITE_OK)
        fail();
}

int SqliteStatement::parameterCount() const {
    return sqlite3_bind_parameter_count(_statement);
}

// Indexes start at 1; SQLite reports one out of range as an error, which check() throws.
void SqliteStatement::bind(int index, const SqlValue &value) {
    switch (value.type()) {
    case SqlType::Null:
        check(sqlite3_bind_null(_statement, index));
        break;
    case SqlType::Integer:
        check(sqlite3_bind_int64(_statement, index, *value.integer()));
        break;
    case SqlType::Real:
        check(sqlite3_bind_double(_statement, index, *value.real()));
        break;
    case SqlType::Text: {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone when this case ends.
        const QByteArray utf8 = value.text()->toUtf8();
        // A null pointer would bind NULL instead of the empty text.
        check(sqlite3_bind_text64(_statement, index, utf8.isNull() ? "" : utf8.constData(),
                                  quint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
        break;
    }
    case SqlType::Blob: {
        const QByteArray bytes = *value.bytes();
        // A zero-length zeroblob binds an empty blob, which SQL keeps distinct from NULL.
        if (bytes.isEmpty())
            check(sqlite3_bind_zeroblob(_statement, index, 0));
        else
            check(sqlite3_bind_blob64(_statement, index, bytes.constData(), quint64(bytes.size()),
                                      SQLITE_TRANSIENT));
        break;
    }
    }
}

void SqliteStatement::bind(const QString &name, const SqlValue &value) {
    // The name includes its prefix, as in ":id". SQLite answers 0 for an unknown name.
    const int index = sqlite3_bind_parameter_index(_statement, name.toUtf8().constData());
    if (index == 0)
        throw KordalError(u"The statement has no parameter "_s + name);
    bind(index, value);
}

void SqliteStatement::bindAll(const QList<SqlValue> &values) {
    // SQLite would treat a parameter left unbound as NULL, so a wrong count is refused before
    // anything is bound. For "VALUES (?, ?)" two values are needed: at(0) goes to index 1, at(1)
    // to index 2.
    if (values.size() != parameterCount())
        throw KordalError(
            u"The statement takes %1 values, %2 were given"_s.arg(parameterCount()).arg(values.size()));
    for (int index = 1; index <= parameterCount(); ++index)
        bind(index, values.at(index - 1));
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    fail();
}

void SqliteStatement::run() {
    while (step()) {
    }
}

QList<SqlRow> SqliteStatement::readAll() {
    QList<SqlRow> rows;
    while (step())
        rows.append(row());
    return rows;
}

// Bound values survive a reset; a parameter not bound again keeps its earlier value.
void SqliteStatement::reset() {
    // The error of a failed step is reported by that step already; reset repeats it.
    sqlite3_reset(_statement);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(_statement);
}

QStringList SqliteStatement::columnNames() const {
    return _columnNames;
}

QString SqliteStatement::declaredType(int column) const {
    // SQLite gives a null pointer for an expression such as count(*), which becomes a null
    // QString.
    return QString::fromUtf8(sqlite3_column_decltype(_statement, column));
}

SqlType SqliteStatement::columnType(int column) const {
    // This is the type of the value in the current row, which can differ from row to row and from
    // the declared type.
    switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_INTEGER:
        return SqlType::Integer;
    case SQLITE_FLOAT:
        return SqlType::Real;
    case SQLITE_TEXT:
        return SqlType::Text;
    case SQLITE_BLOB:
        return SqlType::Blob;
    default:
        return SqlType::Null;
    }
}

SqlValue SqliteStatement::value(int column) const {
    switch (columnType(column)) {
    case SqlType::Null:
        return {};
    case SqlType::Integer:
        return qint64(sqlite3_column_int64(_statement, column));
    case SqlType::Real:
        return sqlite3_column_double(_statement, column);
    case SqlType::Text: {
        // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
        // Passing the length keeps text after an embedded NUL.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(_statement, column));
    }
    case SqlType::Blob: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(_statement, column));
        return SqlValue::blob(QByteArray(bytes, sqlite3_column_bytes(_statement, column)));
    }
    }
    return {};
}

SqlRow SqliteStatement::row() const {
    QList<SqlValue> values;
    values.reserve(columnCount());
    for (int column = 0; column < columnCount(); ++column)
        values.append(value(column));
    return SqlRow(_columnNames, std::move(values));
}

bool SqliteStatement::isReadOnly() const {
    // SQLite also answers true for BEGIN and COMMIT, which write nothing by themselves.
    return sqlite3_stmt_readonly(_statement) != 0;
}
