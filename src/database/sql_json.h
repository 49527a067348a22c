#pragma once

#include "database/sql_value.h"
#include "utils/json_helpers.h"

// JSON values bound by their type: text, integer, real, null; booleans as 1 and 0; an integer beyond
// the 64-bit range as a real, as SQLite reads such a literal. Throws InvalidArgumentError for an array,
// an object or binary data.
SqlValue sqlValueFromJson(const Json &value);

// A value as the database gave it: integer, real, text or null; a blob as an array of its byte values.
Json jsonFromSqlValue(const SqlValue &value);

// A row as a JSON object, in the statement's column order.
Json jsonFromSqlRow(const SqlRow &row);
