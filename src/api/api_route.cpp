/*
 * Tests whether a request fits a route and reads the parameters out of its path. Both methods
 * split pattern and path at "/" and pair the segments by position, so extractParams() gives
 * sensible values only for a path that matches() accepted.
 */
#include "api_route.h"

#include <QList>

namespace {

bool isParameter(QStringView segment) {
    return segment.startsWith(u':');
}

} // namespace

bool ApiRoute::matches(QStringView requestPath, QStringView requestMethod) const {
    // HEAD is answered as GET; the transport leaves the body out.
    if (requestMethod != method && !(requestMethod == u"HEAD" && method == u"GET"))
        return false;
    if (requestPath == path)
        return true;
    const QList<QStringView> patternSegments = QStringView(path).split(u'/');
    const QList<QStringView> pathSegments = requestPath.split(u'/');
    // "/api/orders/:id" and "/api/orders/7" both split into four segments, the first one empty,
    // and match; "/api/orders/7/" has five and does not.
    if (patternSegments.size() != pathSegments.size())
        return false;
    for (qsizetype i = 0; i < patternSegments.size(); ++i) {
        if (!isParameter(patternSegments[i]) && patternSegments[i] != pathSegments[i])
            return false;
    }
    return true;
}

QMap<QString, QString> ApiRoute::extractParams(QStringView requestPath) const {
    const QList<QStringView> patternSegments = QStringView(path).split(u'/');
    const QList<QStringView> pathSegments = requestPath.split(u'/');
    QMap<QString, QString> params;
    for (qsizetype i = 0; i < patternSegments.size() && i < pathSegments.size(); ++i) {
        // The ":" is cut off the name, so ":id" against "7" gives "id" → "7".
        if (isParameter(patternSegments[i]))
            params.insert(patternSegments[i].mid(1).toString(), pathSegments[i].toString());
    }
    return params;
}
