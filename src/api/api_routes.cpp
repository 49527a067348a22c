/*
 * Ties each method and path of the local API to the handler that answers it. The table is built
 * once, on first use, and match() walks it from the top and stops at the first fit, so row order
 * decides wherever two patterns accept the same request. The pointer it returns leads into that
 * one table.
 */
#include "api_routes.h"

#include "api/handlers/arb_handlers.h"
#include "api/handlers/item_handlers.h"
#include "api/handlers/order_handlers.h"
#include "api/handlers/printer_handlers.h"
#include "api/handlers/sqlite_handlers.h"
#include "api/handlers/status_handlers.h"

using namespace Qt::Literals::StringLiterals;

QList<ApiRoute> ApiRoutes::_routes() {
    // As the table stands no request fits two rows: "/api/orders/:id" has four segments and
    // "/api/orders/status/:status" five, so neither hides the other. A new GET row such as
    // "/api/orders/count" would have to stand above "/api/orders/:id", which would otherwise take
    // "count" as an id.
    return {
        {u"GET"_s, u"/"_s, &StatusHandlers::handleDashboard},
        {u"GET"_s, u"/status"_s, &StatusHandlers::handleDashboard},
        {u"GET"_s, u"/api/status"_s, &StatusHandlers::handleStatus},
        {u"GET"_s, u"/api/health"_s, &StatusHandlers::handleHealth},
        {u"GET"_s, u"/api/orders"_s, &OrderHandlers::handleGetAllOrders},
        {u"GET"_s, u"/api/orders/:id"_s, &OrderHandlers::handleGetOrderById},
        {u"GET"_s, u"/api/orders/status/:status"_s, &OrderHandlers::handleGetOrdersByStatus},
        {u"POST"_s, u"/api/orders"_s, &OrderHandlers::handleCreateOrder},
        {u"POST"_s, u"/api/ruk"_s, &OrderHandlers::handleCreateOrder},
        {u"POST"_s, u"/api/ruk/Orders/AddOrder"_s, &OrderHandlers::handleCreateOrder},
        {u"PUT"_s, u"/api/orders/:id"_s, &OrderHandlers::handleUpdateOrder},
        {u"PUT"_s, u"/api/orders/:orderId/items/:itemNumber"_s, &OrderHandlers::handleUpdateItemStatus},
        {u"POST"_s, u"/api/item/update"_s, &OrderHandlers::handleItemUpdateLegacy},
        {u"DELETE"_s, u"/api/orders/:id"_s, &OrderHandlers::handleDeleteOrder},
        {u"GET"_s, u"/api/settings/ruk-display"_s, &ArbHandlers::handleGetRukDisplaySettings},
        {u"GET"_s, u"/api/settings/translations"_s, &ArbHandlers::handleGetTranslationFiles},
        {u"GET"_s, u"/api/arb/:filename"_s, &ArbHandlers::handleDownloadArbFile},
        {u"GET"_s, u"/api/arb"_s, &ArbHandlers::handleListArbFiles},
        {u"GET"_s, u"/api/sqlite/tables"_s, &SqliteHandlers::handleGetTables},
        {u"GET"_s, u"/api/sqlite/tables/:tableName"_s, &SqliteHandlers::handleGetTableInfo},
        {u"GET"_s, u"/api/sqlite/tables/:tableName/data"_s, &SqliteHandlers::handleGetTableData},
        {u"POST"_s, u"/api/sqlite/query"_s, &SqliteHandlers::handleExecuteQuery},
        {u"POST"_s, u"/api/sqlite/tables/:tableName/insert"_s, &SqliteHandlers::handleInsertRow},
        {u"PUT"_s, u"/api/sqlite/tables/:tableName/update"_s, &SqliteHandlers::handleUpdateRows},
        {u"DELETE"_s, u"/api/sqlite/tables/:tableName/delete"_s, &SqliteHandlers::handleDeleteRows},
        {u"POST"_s, u"/api/items"_s, &ItemHandlers::handleImportItems},
        {u"GET"_s, u"/api/items"_s, &ItemHandlers::handleGetItems},
        {u"POST"_s, u"/api/printers"_s, &PrinterHandlers::handleImportPrinters},
        {u"GET"_s, u"/api/printers"_s, &PrinterHandlers::handleGetPrinters},
    };
}

const QList<ApiRoute> &ApiRoutes::routes() {
    // Built by the first call, and only once even when threads race for it. The list is const and
    // lives until the program ends, which keeps the pointers from match() valid.
    static const QList<ApiRoute> table = _routes();
    return table;
}

const ApiRoute *ApiRoutes::match(QStringView path, QStringView method) {
    for (const ApiRoute &route : routes()) {
        if (route.matches(path, method))
            return &route;
    }
    // Covers an unknown path and a known path with the wrong method alike: DELETE on "/api/items"
    // ends here too, since that path has only GET and POST rows.
    return nullptr;
}
