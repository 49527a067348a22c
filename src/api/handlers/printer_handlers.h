#pragma once

#include <QCoroTask>

class HttpResponseWriter;
struct ApiContext;
struct HttpRequest;

// The printers list routes of the local API, over the context's PrinterDatabaseService. Each handler
// answers every failure itself: 400 for an empty body or a missing or empty list, else 500 with its
// prefix ("Error getting printers: ", "Error importing printers: ") and the failure's text.
class PrinterHandlers {
public:
    // "GET /api/printers": by "branchId" when it is given and not empty, else by "customerId" likewise,
    // else the valid ones when "validOnly" is exactly "true", else all. {"printers", "count", "total"}.
    static QCoro::Task<> handleGetPrinters(const HttpRequest &request, HttpResponseWriter &response,
                                           const ApiContext &context);

    // "POST /api/printers" with {"printers": [...]}: each object identified by the text of "_id", else
    // of "id" (null counting as absent), is stored, replacing the row of that id; one identified by
    // "id" alone gets it as its "_id", so every element counted is stored. Other elements are dropped.
    // One transaction: all or nothing. {"message": "Printers imported successfully", "count"}.
    static QCoro::Task<> handleImportPrinters(const HttpRequest &request, HttpResponseWriter &response,
                                              const ApiContext &context);
};
