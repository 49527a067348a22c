/*
 * Implements a tagged value for SQLite's storage classes and a result row that looks values up by
 * column name. The variant's position is the tag, and the accessors convert nothing, except that
 * number() widens an integer.
 */
#include "sql_value.h"

#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

SqlValue SqlValue::blob(QByteArray bytes) {
    SqlValue value;
    value._value = Blob{std::move(bytes)};
    return value;
}

SqlType SqlValue::type() const {
    // The cases are positions in the variant of _value, so reordering its types means changing
    // them here; position 0, the empty state, is Null.
    switch (_value.index()) {
    case 1:
        return SqlType::Integer;
    case 2:
        return SqlType::Real;
    case 3:
        return SqlType::Text;
    case 4:
        return SqlType::Blob;
    default:
        return SqlType::Null;
    }
}

std::optional<qint64> SqlValue::integer() const {
    return held<qint64>();
}

std::optional<double> SqlValue::real() const {
    return held<double>();
}

std::optional<double> SqlValue::number() const {
    // Above 2^53 the widening can round: 9007199254740993 becomes 9007199254740992.
    if (const auto value = integer())
        return double(*value);
    return real();
}

std::optional<QString> SqlValue::text() const {
    return held<QString>();
}

std::optional<QByteArray> SqlValue::bytes() const {
    if (const auto *value = std::get_if<Blob>(&_value))
        return value->bytes;
    return std::nullopt;
}

QDebug operator<<(QDebug debug, const SqlValue &value) {
    QDebugStateSaver saver(debug);
    debug.nospace();
    switch (value.type()) {
    case SqlType::Null:
        debug << "NULL";
        break;
    case SqlType::Integer:
        debug << *value.integer();
        break;
    case SqlType::Real:
        debug << *value.real();
        break;
    case SqlType::Text:
        debug << *value.text();
        break;
    case SqlType::Blob:
        debug << "blob(" << value.bytes()->toHex() << ')';
        break;
    }
    return debug;
}

SqlRow::SqlRow(QStringList names, QList<SqlValue> values)
    : _names(std::move(names))
    , _values(std::move(values)) {
    // value() uses a name's position as the index into the values, so the lists must match in
    // length; the assertion is active in debug builds.
    Q_ASSERT(_names.size() == _values.size());
}

const SqlValue &SqlRow::value(const QString &name) const {
    // Names are compared with letter case. The returned reference points into this row and must
    // not outlive it.
    const qsizetype index = _names.indexOf(name);
    if (index < 0)
        throw FormatError(u"The row has no column "_s + name);
    return _values.at(index);
}

QDebug operator<<(QDebug debug, const SqlRow &row) {
    QDebugStateSaver saver(debug);
    debug.nospace() << '{';
    for (qsizetype i = 0; i < row.names().size(); ++i)
        debug << (i ? ", " : "") << row.names().at(i) << ": " << row.values().at(i);
    return debug << '}';
}
