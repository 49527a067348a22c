#pragma once

#include "utils/json_helpers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

class HttpResponseWriter;
struct HttpRequest;

// The reply operations the handlers share. Each writes the whole answer at once; a second answer to
// the same request throws KordalError and writes nothing.
class ApiHttp {
public:
    // The map's JSON text (keys in their order, non-ASCII as UTF-8) as application/json; charset=utf-8.
    static void sendJsonResponse(HttpResponseWriter &response, int statusCode, const Json &map);
    // JSON text written beforehand, as application/json; charset=utf-8: the pieces one after the other,
    // each as it is, so that a piece given twice is held once.
    static void sendJsonText(HttpResponseWriter &response, int statusCode, QList<QByteArray> pieces);
    // {"success": false, "error": message}.
    static void sendError(HttpResponseWriter &response, int statusCode, const QString &message);
    // {"success": false, "error": prefix + the error's text form}, with failureStatus(error, statusCode).
    static void sendFailure(HttpResponseWriter &response, int statusCode, const QString &prefix,
                            const std::exception &error);
    // 503 when the storage itself failed (StorageError: the same request may succeed later, so a client
    // keeps it to send again), else statusCode.
    static int failureStatus(const std::exception &error, int statusCode);
    // A page as text/html; charset=utf-8.
    static void sendHtmlResponse(HttpResponseWriter &response, int statusCode, const QString &html);

    // The body as text: the bytes the server read when it read them (the empty text for none), else the
    // request's own body, as a "DELETE" has one. Throws FormatError for malformed UTF-8.
    static QString readRequestBody(const HttpRequest &request, const std::optional<QByteArray> &bodyBytes);
};
