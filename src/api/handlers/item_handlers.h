#pragma once

#include <QCoroTask>

class HttpResponseWriter;
struct ApiContext;
struct HttpRequest;

// The item catalogue routes of the local API, over the context's ItemDatabaseService. Each handler
// answers every failure itself: 400 for an empty body or a missing or empty list, else 500 with its
// prefix ("Error getting items: ", "Error importing items: ") and the failure's text.
class ItemHandlers {
public:
    // "GET /api/items": a page of the catalogue. "offset" (0) and "limit" (100) are integers, else
    // their defaults; "orderBy" counts only when it names a column; "ascending" is false only for
    // exactly "false". {"items", "count" (of the page), "total", "offset", "limit"}.
    static QCoro::Task<> handleGetItems(const HttpRequest &request, HttpResponseWriter &response,
                                        const ApiContext &context);

    // "POST /api/items" with {"items": [...]}: each object identified by the first non-null of "itemId",
    // "_id", "id", "Code" (its text) is stored under that "itemId" with itself as "originalItem",
    // replacing the row of that id; other elements are dropped. One transaction: all or nothing.
    // {"message": "Items imported successfully", "count": the number stored}.
    static QCoro::Task<> handleImportItems(const HttpRequest &request, HttpResponseWriter &response,
                                           const ApiContext &context);
};
