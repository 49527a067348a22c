/*
 * Turns a handler's result into one HTTP answer with its content type, and reads a request's body
 * back as text. Error answers go through the same JSON path as ordinary ones.
 */
#include "api_http.h"

#include "api/api_response.h"
#include "http/http_request.h"
#include "http/http_response_writer.h"
#include "utils/decode_utf8_strict.h"

using namespace Qt::Literals::StringLiterals;

void ApiHttp::sendJsonResponse(HttpResponseWriter &response, int statusCode, const Json &map) {
    response.send(statusCode, {{"Content-Type", "application/json; charset=utf-8"}}, dumpJson(map));
}

void ApiHttp::sendJsonText(HttpResponseWriter &response, int statusCode, QList<QByteArray> pieces) {
    response.sendInPieces(statusCode, {{"Content-Type", "application/json; charset=utf-8"}},
                          std::move(pieces));
}

void ApiHttp::sendError(HttpResponseWriter &response, int statusCode, const QString &message) {
    sendJsonResponse(response, statusCode, ApiResponse::error(message).toJson());
}

void ApiHttp::sendHtmlResponse(HttpResponseWriter &response, int statusCode, const QString &html) {
    response.send(statusCode, {{"Content-Type", "text/html; charset=utf-8"}}, html.toUtf8());
}

QString ApiHttp::readRequestBody(const HttpRequest &request, const std::optional<QByteArray> &bodyBytes) {
    // A body that is present but empty still wins over request.body; only an absent one falls
    // back. Strict decoding throws on malformed bytes instead of replacing them.
    return decodeUtf8Strict(bodyBytes ? *bodyBytes : request.body);
}
