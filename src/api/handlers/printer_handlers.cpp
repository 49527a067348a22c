/*
 * Answers a list request and an import request for printers. Listing reads the query text, picks
 * one lookup by the filters given and wraps the rows with two counts. Importing hands the whole
 * exchange to the shared answerImport, supplying the texts, the function that selects usable
 * elements and the batch insert to run.
 */
#include "printer_handlers.h"

#include "api/api_context.h"
#include "api/api_http.h"
#include "api/api_response.h"
#include "api/handlers/import_answer.h"
#include "api/handlers/request_json.h"
#include "database/printer_database_service.h"
#include "http/http_codec.h"
#include "http/http_request.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The objects identified by "_id", else by "id"; one identified by "id" gets it as its "_id", since the
// store writes only printers that carry one.
QList<Json> identifiedPrinters(const QList<Json> &elements) {
    QList<Json> kept;
    for (const Json &element : elements) {
        if (!element.is_object())
            continue;
        // The fallback happens only for an absent or null "_id": {"_id": null, "id": 7} becomes
        // "_id" 7, while {"_id": "", "id": 7} is dropped, because the empty text was already
        // chosen.
        const Json *identifier = memberOrNull(element, "_id");
        if (!identifier)
            identifier = memberOrNull(element, "id");
        if (!identifier || textForm(*identifier).value_or(QString()).isEmpty())
            continue;
        // The copy keeps `identifier` valid, as it points into `element` and not into the object
        // being changed. The identifier's JSON type is kept too.
        Json printer = element;
        printer["_id"] = *identifier;
        kept.append(std::move(printer));
    }
    return kept;
}

// The filters are ranked, not combined: with both ids given the branch decides, and "validOnly"
// counts only when both are empty.
QCoro::Task<QList<Json>> printersFor(const QMap<QString, QString> &params, PrinterDatabaseService &service) {
    const QString branchId = params.value(u"branchId"_s);
    const QString customerId = params.value(u"customerId"_s);
    if (!branchId.isEmpty())
        co_return co_await service.getPrintersByBranch(branchId);
    if (!customerId.isEmpty())
        co_return co_await service.getPrintersByCustomer(customerId);
    if (params.value(u"validOnly"_s) == u"true")
        co_return co_await service.getValidPrinters();
    co_return co_await service.getAllPrinters();
}

const ImportTexts printerImport{"printers", u"Printers array is required"_s, "Printers imported successfully",
                                u"Error importing printers: "_s};

} // namespace

QCoro::Task<> PrinterHandlers::handleGetPrinters(const HttpRequest &request, HttpResponseWriter &response,
                                                 const ApiContext &context) {
    try {
        const QMap<QString, QString> params = parseQueryParameters(request.query);
        const QList<Json> printers = co_await printersFor(params, *context.printerDatabaseService);
        // The count is asked for without the filters, so a branch with 3 of 10 stored printers
        // gives "count" 3 and "total" 10.
        const qint64 total = co_await context.printerDatabaseService->getPrinterCount();
        const Json data = {{"printers", Json(printers)}, {"count", printers.size()}, {"total", total}};
        ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(data).toJson());
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error getting printers: "_s, error);
    }
}

QCoro::Task<> PrinterHandlers::handleImportPrinters(const HttpRequest &request, HttpResponseWriter &response,
                                                    const ApiContext &context) {
    // The task is passed on without a coroutine of its own here, so what it refers to must outlive
    // this call; `printerImport` does, being at namespace scope.
    return answerImport(request, response, context, printerImport, identifiedPrinters,
                        *context.printerDatabaseService, &PrinterDatabaseService::batchInsertPrinters);
}
