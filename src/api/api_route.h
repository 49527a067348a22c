#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringView>

class HttpResponseWriter;
struct ApiContext;
struct HttpRequest;

// A route's handler. It answers the request itself, once, and finishes when the answer is written.
// The caller keeps the three arguments alive until the handler has finished; work the handler starts
// without waiting copies what it needs.
using ApiHandler = QCoro::Task<> (*)(const HttpRequest &request, HttpResponseWriter &response,
                                     const ApiContext &context);

// One route of the local API.
struct ApiRoute {
    // In capitals: "GET", "POST", "PUT" or "DELETE".
    QString method;
    // Segments separated by "/"; a segment beginning with ":" is a parameter named by the rest of it.
    QString path;
    ApiHandler handler = nullptr;

    // The method must be equal (a GET route takes HEAD too), and the path either equal to the pattern or of
    // as many "/"-separated segments (empty ones count) where each parameter takes any segment, the empty one
    // too, and every other segment is equal. Case-sensitive; the path is compared as sent, percent-escapes
    // and all.
    bool matches(QStringView requestPath, QStringView requestMethod) const;
    // Each parameter's name with the path's segment at its place, as sent (neither decoded nor trimmed).
    QMap<QString, QString> extractParams(QStringView requestPath) const;
};
