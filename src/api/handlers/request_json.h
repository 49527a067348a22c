#pragma once

#include "utils/json_helpers.h"

#include <QList>
#include <QString>

#include <optional>

class HttpResponseWriter;
struct ApiContext;
struct HttpRequest;

// Reading the JSON inputs of the catalogue, printers and database administration handlers. Each reader
// throws FormatError for a value of the wrong type; absent and JSON null give none (or an empty list).
class RequestJson {
public:
    // The body as text (ApiHttp::readRequestBody with the context's bytes).
    static QString bodyText(const HttpRequest &request, const ApiContext &context);
    // The text decoded as a JSON object; empty text, malformed JSON or another kind of value throws.
    static Json object(const QString &text);

    // The posted list of an import under `key`. Answers 400 and gives none for an empty body ("Request
    // body is required") and for a key that is absent, null or an empty list (`missing`); throws for a
    // body that is no JSON object and a key that holds something other than a list.
    static std::optional<QList<Json>> importList(const HttpRequest &request, HttpResponseWriter &response,
                                                 const ApiContext &context, const char *key,
                                                 const QString &missing);

    static std::optional<QString> text(const Json &object, const char *key);
    static std::optional<qint64> integer(const Json &object, const char *key);
    static std::optional<QList<Json>> list(const Json &object, const char *key);
};
