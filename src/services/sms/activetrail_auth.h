#pragma once

#include <QString>

// The Authorization header's value made from what the user entered, trimmed: a value that begins
// with "Basic " is sent whole, one that begins with "Bearer " without that prefix (trimmed again),
// any other as it stands. Both prefixes are case-sensitive. Empty means no header is sent. The value
// is a secret: it never reaches a log, the console or an error text.
QString materializeAuthHeader(const QString &value);
