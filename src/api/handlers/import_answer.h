#pragma once

#include "api/api_http.h"
#include "api/api_response.h"
#include "api/handlers/request_json.h"
#include "utils/kordal_error.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// What an import route says in its answers.
struct ImportTexts {
    // The key of the posted list.
    const char *key;
    // The 400 answer when the list is absent, null or empty.
    QString missing;
    // The 200 answer's "message".
    const char *imported;
    // Put before a failure's text in the 500 answer.
    QString failurePrefix;
};

// Answers a posted import: the list under the key (RequestJson::importList answers what is missing),
// the elements identify() keeps, stored in one (service.*store)(kept); 200 with {"message", "count"
// (of those kept)}. Any failure answers 500 with the prefix and the failure's text.
template<typename Service>
QCoro::Task<> answerImport(const HttpRequest &request, HttpResponseWriter &response,
                           const ApiContext &context, const ImportTexts &texts,
                           QList<Json> (*identify)(const QList<Json> &), Service &service,
                           QCoro::Task<> (Service::*store)(QList<Json>)) {
    try {
        const std::optional<QList<Json>> elements =
            RequestJson::importList(request, response, context, texts.key, texts.missing);
        if (!elements)
            co_return;
        const QList<Json> kept = identify(*elements);
        co_await (service.*store)(kept);
        const Json data = {{"message", texts.imported}, {"count", kept.size()}};
        ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(data).toJson());
    } catch (const std::exception &error) {
        ApiHttp::sendError(response, 500, texts.failurePrefix + errorText(error));
    }
}
