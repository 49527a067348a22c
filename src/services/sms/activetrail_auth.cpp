/*
 * Strips a leading "Bearer " from the entered authorization value; a "Basic " value needs no
 * branch and falls through whole.
 */
#include "activetrail_auth.h"

#include "utils/blanks.h"

using namespace Qt::Literals::StringLiterals;

QString materializeAuthHeader(const QString &value) {
    const QString trimmed = trimBlanks(value);
    const QString bearer = u"Bearer "_s;
    if (trimmed.startsWith(bearer))
        return trimBlanks(QStringView(trimmed).mid(bearer.size()));
    return trimmed;
}
