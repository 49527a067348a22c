#pragma once

#include <QString>
#include <QStringView>

// White space as point-of-sale texts are matched and trimmed everywhere: the set of JavaScript's \s
// (tab, line feed, vertical tab, form feed, carriage return, space, no-break space, the Unicode space
// separators, line and paragraph separators, and the byte order mark).
bool isBlank(QChar c);

// The text without leading and trailing blanks.
QString trimBlanks(QStringView text);
