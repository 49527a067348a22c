#pragma once

#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QString>

class HttpResponseWriter;
struct ApiContext;
struct HttpRequest;

// The order routes of the local API. Each handler answers once and finishes when the answer is written.
// Create, replace and both item routes answer every failure themselves (400 "Invalid request: " and the
// error, 503 when the storage failed); the list, single-order, by-status and delete routes let a storage
// failure reach the server, which answers 500 (503 for a failure of the storage).
class OrderHandlers {
public:
    // "GET /api/orders": every stored order, or with "only_active=true" the active ones, oldest first,
    // under both "orders" and "data".
    static QCoro::Task<> handleGetAllOrders(const HttpRequest &request, HttpResponseWriter &response,
                                            const ApiContext &context);
    // "GET /api/orders/:id".
    static QCoro::Task<> handleGetOrderById(const HttpRequest &request, HttpResponseWriter &response,
                                            const ApiContext &context);
    // "GET /api/orders/status/:status".
    static QCoro::Task<> handleGetOrdersByStatus(const HttpRequest &request, HttpResponseWriter &response,
                                                 const ApiContext &context);
    // "POST" of an intake order in either format to "/api/orders", "/api/ruk" or
    // "/api/ruk/Orders/AddOrder": stores it, starts the forwarding and the new-text detection without
    // waiting, tells the display and answers 201 with the stored form.
    static QCoro::Task<> handleCreateOrder(const HttpRequest &request, HttpResponseWriter &response,
                                           const ApiContext &context);
    // "PUT /api/orders/:id" with a stored order whose id is the path's.
    static QCoro::Task<> handleUpdateOrder(const HttpRequest &request, HttpResponseWriter &response,
                                           const ApiContext &context);
    // "PUT /api/orders/:orderId/items/:itemNumber" with {"is_ready": flag}.
    static QCoro::Task<> handleUpdateItemStatus(const HttpRequest &request, HttpResponseWriter &response,
                                                const ApiContext &context);
    // "POST /api/item/update" with the order id and item code: marks that order's first item of the
    // code ready.
    static QCoro::Task<> handleItemUpdateLegacy(const HttpRequest &request, HttpResponseWriter &response,
                                                const ApiContext &context);
    // "DELETE /api/orders/:id": the order and its items.
    static QCoro::Task<> handleDeleteOrder(const HttpRequest &request, HttpResponseWriter &response,
                                           const ApiContext &context);

private:
    // Rewrites "customer_notification_mode" of a posted order: a text that is not blank becomes
    // "in_progress" when it is exactly that, else "final_only"; anything else takes the configured
    // default ("final_only" when it cannot be read).
    static QCoro::Task<> _applyDefaultCustomerNotificationMode(const ApiContext &context, Json &map);
    // A re-sent order keeps its stored creation time unless updated orders are promoted to the top;
    // false when the setting cannot be read.
    static QCoro::Task<bool> _shouldPreserveUpdatedOrderPosition(const ApiContext &context);
    // Sends the customer's final "ready" message when the order is now due one. Never fails: failures
    // are written to the console and the application log.
    static QCoro::Task<> _checkAndSendSmsIfReady(ApiContext context, QString orderId);
};
