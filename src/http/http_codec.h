#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringView>

// One name or value of a query, as in "a+b%20%D7%90": "+" is a blank and percent-escapes are the bytes
// of UTF-8 text. An escape that is not two hex digits stays as written; bytes that do not form UTF-8
// become U+FFFD.
QString decodeQueryComponent(QStringView raw);

// The query split at "&" into names and values (at the first "="), each decoded as above. A piece
// without "=" is a name with the empty value; empty pieces and pieces without a name are skipped; a
// name given twice keeps its last value.
QMap<QString, QString> parseQueryParameters(QStringView rawQuery);
