/*
 * Serves the item catalogue: one route reads a page of it, the other stores a posted list. The
 * import runs in the shared answerImport template, to which this code supplies the texts,
 * identifiedItems as the step that picks and completes the elements, and the service method that
 * stores them.
 */
#include "item_handlers.h"

#include "api/api_context.h"
#include "api/api_http.h"
#include "api/api_response.h"
#include "api/handlers/import_answer.h"
#include "api/handlers/request_json.h"
#include "database/item_database_service.h"
#include "http/http_codec.h"
#include "http/http_request.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The text of the first identifier key that holds a value other than null; empty when none does.
QString identifierOf(const Json &item) {
    // The first key with a non-null value ends the search, even if its text turns out empty:
    // {"itemId": null, "id": 7} gives "7", but with "itemId": "" the "id" is not tried and the
    // element is dropped.
    for (const char *key : {"itemId", "_id", "id", "Code"}) {
        const auto value = item.find(key);
        if (value != item.end() && !value->is_null())
            return textForm(*value).value_or(QString());
    }
    return {};
}

// The objects that carry an identifier, each with it as "itemId" and itself as "originalItem".
QList<Json> identifiedItems(const QList<Json> &elements) {
    QList<Json> kept;
    for (const Json &element : elements) {
        if (!element.is_object())
            continue;
        const QString identifier = identifierOf(element);
        if (identifier.isEmpty())
            continue;
        Json item = element;
        item["itemId"] = toJson(identifier);
        // Taken from element, not from item, so it keeps the posted form of "itemId", say the
        // number 7, while the item's own "itemId" is the text "7".
        item["originalItem"] = element;
        kept.append(std::move(item));
    }
    return kept;
}

const ImportTexts itemImport{"items", u"Items array is required"_s, "Items imported successfully",
                             u"Error importing items: "_s};

} // namespace

QCoro::Task<> ItemHandlers::handleGetItems(const HttpRequest &request, HttpResponseWriter &response,
                                           const ApiContext &context) {
    try {
        const QMap<QString, QString> params = parseQueryParameters(request.query);
        const qint64 offset = parseInteger(params.value(u"offset"_s)).value_or(0);
        const qint64 limit = parseInteger(params.value(u"limit"_s)).value_or(100);
        const std::optional<QString> orderBy =
            params.contains(u"orderBy"_s) ? std::optional(params.value(u"orderBy"_s)) : std::nullopt;
        // An absent parameter reads as empty text, which is not "false", so the order is ascending
        // by default.
        const bool ascending = params.value(u"ascending"_s) != u"false";
        const QList<Json> items =
            co_await context.itemDatabaseService->getItemsPaginated(limit, offset, orderBy, ascending);
        const qint64 total = co_await context.itemDatabaseService->getItemCount();
        // With 250 items, offset 200 and limit 100, "count" is 50 and "total" is 250.
        const Json data = {{"items", Json(items)},
                           {"count", items.size()},
                           {"total", total},
                           {"offset", offset},
                           {"limit", limit}};
        ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(data).toJson());
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error getting items: "_s, error);
    }
}

QCoro::Task<> ItemHandlers::handleImportItems(const HttpRequest &request, HttpResponseWriter &response,
                                              const ApiContext &context) {
    // The task is handed on, not awaited, so what it refers to must outlive this call; itemImport
    // does so by standing at namespace scope.
    return answerImport(request, response, context, itemImport, identifiedItems, *context.itemDatabaseService,
                        &ItemDatabaseService::batchInsertItems);
}
