#pragma once

#include <QString>
#include <QStringView>

// White space as point-of-sale texts are matched and trimmed everywhere: the set of JavaScript's \s
// (tab, line feed, vertical tab, form feed, carriage return, space, no-break space, the Unicode space
// separators, line and paragraph separators, and the byte order mark).
bool isBlank(QChar c);

// The text without leading and trailing blanks.
QString trimBlanks(QStringView text);

// 0 to 9 only: QChar::isDigit also takes the digits of other scripts, which no point-of-sale number uses.
inline bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
