/*
 * Converts values between JSON and SQLite's storage classes. The two directions are not mirror
 * images: true goes in as 1 and comes back as the number 1, and a blob comes out as an array,
 * which the way in refuses.
 */
#include "sql_json.h"

#include "utils/invalid_argument_error.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

SqlValue sqlValueFromJson(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null:
        return nullptr;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<qint64>();
    // The JSON parser gives non-negative integers this type, so ordinary positive numbers pass
    // here: 9223372036854775807 stays an integer, 9223372036854775808 becomes a real.
    case Json::value_t::number_unsigned: {
        const auto number = value.get<quint64>();
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return double(number);
        return qint64(number);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return toQString(value);
    default:
        throw InvalidArgumentError(u"A value must be text, a number, a boolean or null, not "_s +
                                   QString::fromUtf8(value.type_name()));
    }
}

Json jsonFromSqlValue(const SqlValue &value) {
    switch (value.type()) {
    case SqlType::Null:
        return nullptr;
    case SqlType::Integer:
        return *value.integer();
    case SqlType::Real:
        return *value.real();
    case SqlType::Text:
        return toJson(*value.text());
    case SqlType::Blob: {
        // Named first: a range-for over the dereferenced temporary would read a destroyed value.
        const QByteArray blob = *value.bytes();
        Json bytes = Json::array();
        // char may be signed; without the cast, byte 0xFF could come out as -1 instead of 255.
        for (const char byte : blob)
            bytes.push_back(quint8(byte));
        return bytes;
    }
    }
    return nullptr;
}

Json jsonFromSqlRow(const SqlRow &row) {
    Json object = Json::object();
    // Two columns of one name share a key, and the later value stays.
    for (qsizetype column = 0; column < row.names().size(); ++column)
        object[row.names().at(column).toStdString()] = jsonFromSqlValue(row.values().at(column));
    return object;
}
