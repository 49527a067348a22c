#pragma once

#include "utils/kordal_error.h"

// An argument a caller handed in that the operation refuses before it touches the database (a table
// name outside the pattern or the schema, a malformed ordering, a value that cannot be bound). Its text
// reads "Invalid argument(s): " followed by the message.
class InvalidArgumentError : public KordalError {
public:
    explicit InvalidArgumentError(QString message)
        : KordalError(std::move(message), QStringLiteral("Invalid argument(s)")) {}
};
