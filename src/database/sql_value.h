#pragma once

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <type_traits>
#include <variant>

// The storage class of one SQLite value, as sqlite3_column_type reports it.
enum class SqlType { Null, Integer, Real, Text, Blob };

// One value bound to a statement or read from a row. Booleans are stored as 1 and 0; a QString is always
// text (an empty QString binds the empty text, never NULL); std::nullopt and nullptr bind NULL.
class SqlValue {
public:
    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(std::nullopt_t) {}
    SqlValue(bool value)
        : _value(qint64(value ? 1 : 0)) {}
    template<std::signed_integral Integer>
    SqlValue(Integer value)
        : _value(qint64(value)) {}
    SqlValue(double value)
        : _value(value) {}
    SqlValue(QString text)
        : _value(std::move(text)) {}
    // A string literal would otherwise turn into a bool.
    SqlValue(const char *) = delete;
    // Only for the types above: an optional of any other type is no value (and QDebug's checks, which
    // try every conversion of an optional, must not instantiate this body for it).
    template<typename T>
    requires std::is_constructible_v<SqlValue, const T &> SqlValue(const std::optional<T> &value) {
        if (value)
            *this = SqlValue(*value);
    }

    static SqlValue blob(QByteArray bytes);

    SqlType type() const;
    bool isNull() const { return type() == SqlType::Null; }

    // Each gives the value only when it has that storage class, so strict readers decide what to accept.
    std::optional<qint64> integer() const;
    std::optional<double> real() const;
    // An integer or a real, as a double.
    std::optional<double> number() const;
    std::optional<QString> text() const;
    std::optional<QByteArray> bytes() const;

    bool operator==(const SqlValue &other) const = default;

private:
    template<typename T> std::optional<T> held() const {
        if (const auto *value = std::get_if<T>(&_value))
            return *value;
        return std::nullopt;
    }

    struct Blob {
        QByteArray bytes;
        bool operator==(const Blob &other) const = default;
    };

    std::variant<std::monostate, qint64, double, QString, Blob> _value;
};

QDebug operator<<(QDebug debug, const SqlValue &value);
Q_DECLARE_METATYPE(SqlValue)

// One result row: the column names in the statement's order and a value for each.
class SqlRow {
public:
    SqlRow() = default;
    SqlRow(QStringList names, QList<SqlValue> values);

    const QStringList &names() const { return _names; }
    const QList<SqlValue> &values() const { return _values; }

    // The value of the first column of that name. Throws FormatError when the row has no such column.
    const SqlValue &value(const QString &name) const;

    bool operator==(const SqlRow &other) const = default;

private:
    QStringList _names;
    QList<SqlValue> _values;
};

QDebug operator<<(QDebug debug, const SqlRow &row);
