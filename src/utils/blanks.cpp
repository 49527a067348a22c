/*
 * Tests single UTF-16 units for white space and trims texts with that test.
 */
#include "blanks.h"

bool isBlank(QChar c) {
    const char16_t unit = c.unicode();
    if ((unit >= 0x09 && unit <= 0x0d) || unit == 0x20 || unit == 0xa0)
        return true;
    // A shortcut for common letters: Hebrew alef, U+05D0, leaves here.
    if (unit < 0x1680)
        return false;
    return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200a) || unit == 0x2028 || unit == 0x2029 ||
           unit == 0x202f || unit == 0x205f || unit == 0x3000 || unit == 0xfeff;
}

QString trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // For an all-blank text begin already equals end, giving an empty string.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}
