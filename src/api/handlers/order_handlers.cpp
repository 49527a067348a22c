/*
 * Answers the order routes: listing, fetching, creating, updating and deleting orders, and marking
 * their items ready. Bodies are parsed and checked by the helpers at the top, and the repositories
 * do the storing before a success is answered. Creating an order and marking an item also start
 * follow-up work (forwarding, translation, text messages) that runs detached, so it owns copies of
 * what it needs and is not waited for. The handlers that read a body catch exceptions and answer
 * 400; the others let them pass to their caller.
 */
#include "order_handlers.h"

#include "api/api_context.h"
#include "api/api_http.h"
#include "api/api_response.h"
#include "api/api_server.h"
#include "database/item_repository.h"
#include "database/order_repository.h"
#include "http/http_codec.h"
#include "http/http_request.h"
#include "models/order.h"
#include "models/order_adapter.h"
#include "models/order_customer_notification_mode.h"
#include "models/ruk_order.h"
#include "services/forwarding/order_forwarding_service.h"
#include "services/logs/log_service.h"
#include "services/order_notifications/order_notification_service.h"
#include "settings/screen_settings_service.h"
#include "translation/ai_translation_service.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

void sendInvalidRequest(HttpResponseWriter &response, const std::exception &error) {
    // Callers send this for an exception from anywhere in their try block, so a failure of the
    // repository is reported with this status and prefix as well.
    ApiHttp::sendFailure(response, 400, u"Invalid request: "_s, error);
}

Json jsonObjectBody(const HttpRequest &request, const ApiContext &context) {
    Json body = parseJson(ApiHttp::readRequestBody(request, context.bodyBytes));
    // Later lookups by key rely on having an object, so a body such as [1] or 5 is refused here;
    // the exception ends as the caller's 400.
    if (!body.is_object())
        throw FormatError(u"The request body is not a JSON object"_s);
    return body;
}

// A text of the body: the value's text form (numbers as their decimal text); absent or null gives none.
std::optional<QString> textOf(const Json &body, const char *key) {
    const auto value = body.find(key);
    return value == body.end() ? std::nullopt : textForm(*value);
}

// "is_ready" must be a flag; absent or null is false.
bool readyFlagOf(const Json &body) {
    const auto value = body.find("is_ready");
    if (value == body.end() || value->is_null())
        return false;
    // Refused rather than converted, so that 1 or "true" does not quietly count as not ready.
    if (!value->is_boolean())
        throw FormatError(u"\"is_ready\" is not a boolean"_s);
    return value->get<bool>();
}

// Service and order are taken by value because the task is detached: its frame owns both, and they
// stay valid after the handler and its request are gone. forwardOrder follows the same rule.
QCoro::Task<> detectNewItems(std::shared_ptr<AiTranslationService> service, Json order) {
    co_await service->detectAndAddNewItemsFromOrder(std::move(order));
}

QCoro::Task<> forwardOrder(std::shared_ptr<const OrderForwardingService> service, RukOrder order) {
    co_await service->forward(std::move(order));
}

// The display's callback; it starts its work without waiting. A failure of the call itself never
// changes the answer, which has been written by then. True when the call did not fail.
// The receivers are the running system's, which start their work without waiting and throw nothing.
void announce(const QPointer<ApiServer> &server, void (ApiServer::*signal)()) {
    // The QPointer becomes null when the server is destroyed, and then nothing is emitted. emit
    // expands to nothing, so the next line is a plain call through the member pointer, which lets
    // one function raise either signal.
    if (server)
        emit(server.data()->*signal)();
}

std::optional<qint64> itemNumberOf(const QString &segment) {
    // An optional sign and decimal digits are required: "12" and "-1" go on to parseInteger, while
    // "12a", "1.5" and an empty segment give none, which the handler answers with 400.
    static const QRegularExpression integer(u"^[+-]?[0-9]+$"_s);
    return integer.match(segment).hasMatch() ? parseInteger(segment) : std::nullopt;
}

// Sets the item's ready state and answers with the item; false when it answered an error instead.
QCoro::Task<bool> updateItemReadyState(const HttpRequest &request, HttpResponseWriter &response,
                                       const ApiContext &context, QString orderId, qint64 itemNumber) {
    try {
        const bool isReady = readyFlagOf(jsonObjectBody(request, context));
        console(u"ApiRoutes: Starting item update - orderId: %1, itemNumber: %2, isReady: %3"_s.arg(
            orderId, QString::number(itemNumber), isReady ? u"true"_s : u"false"_s));
        // The body has been checked by now, so a malformed "is_ready" changes nothing in the
        // database.
        co_await context.itemRepository->updateItemReadyStatus(orderId, itemNumber, isReady);
        console(u"ApiRoutes: Item update completed in database"_s);
        // The item is read back to answer with its stored state. This read is also what reveals an
        // item that does not exist, as the update itself hands back no result here.
        const std::optional<OrderItem> item =
            co_await context.itemRepository->getItemByOrderAndNumber(orderId, itemNumber);
        if (!item) {
            console(u"ApiRoutes: ⚠️ Item not found after update!"_s);
            ApiHttp::sendError(response, 404, u"Item not found"_s);
            co_return false;
        }
        console(u"ApiRoutes: Retrieved updated item - isReady: "_s +
                (item->isReady ? u"true"_s : u"false"_s));
        ApiHttp::sendJsonResponse(response, 200,
                                  ApiResponse::success(item->toJson(), u"Item updated"_s).toJson());
        console(u"ApiRoutes: Response sent to client"_s);
        co_return true;
    } catch (const std::exception &error) {
        sendInvalidRequest(response, error);
    }
    // Reached after a caught exception, when the 400 has been sent; false tells
    // handleUpdateItemStatus to skip the message and the signal.
    co_return false;
}

// Marks the order's first item of the posted code ready; gives the order id, none when it answered an
// error instead.
QCoro::Task<std::optional<QString>>
markLegacyItemReady(const HttpRequest &request, HttpResponseWriter &response, const ApiContext &context) {
    try {
        const Json body = jsonObjectBody(request, context);
        // The second spelling counts when the first is absent or null, so {"order_id": 12} gives
        // "12". The item code below is read the same way.
        const QString orderId =
            textOf(body, "orderId").value_or(textOf(body, "order_id").value_or(QString()));
        const QString itemCode =
            textOf(body, "itemCode").value_or(textOf(body, "item_code").value_or(QString()));
        if (orderId.isEmpty() || itemCode.isEmpty()) {
            ApiHttp::sendError(response, 400,
                               orderId.isEmpty() ? u"Missing orderId"_s : u"Missing itemCode"_s);
            co_return std::nullopt;
        }
        const std::optional<Order> order = co_await context.orderRepository->getOrderById(orderId);
        if (!order) {
            ApiHttp::sendError(response, 404, u"Order not found"_s);
            co_return std::nullopt;
        }
        // The repository marks by item number, so the code is first turned into one through the
        // order's lines. With two lines of the same code, numbered 1 and 4, the one that stands
        // first in the list is marked.
        const auto item =
            std::find_if(order->items.begin(), order->items.end(),
                         [&itemCode](const OrderItem &line) { return line.itemCode == itemCode; });
        if (item == order->items.end()) {
            ApiHttp::sendError(response, 404, u"Item not found"_s);
            co_return std::nullopt;
        }
        co_await context.itemRepository->updateItemReadyStatus(orderId, item->itemNumber, true);
        const Json data = {{"success", true}};
        ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(data, u"Item updated"_s).toJson());
        co_return orderId;
    } catch (const std::exception &error) {
        sendInvalidRequest(response, error);
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> OrderHandlers::handleGetAllOrders(const HttpRequest &request, HttpResponseWriter &response,
                                                const ApiContext &context) {
    // The match is exact: only_active=1 or only_active=True gives all orders, as does leaving it
    // out.
    const bool onlyActive = parseQueryParameters(request.query).value(u"only_active"_s) == u"true";
    QCoro::Task<QList<QByteArray>> reading =
        onlyActive ? context.orderRepository->activeOrdersJson() : context.orderRepository->allOrdersJson();
    // Written on the database worker; the list stands in the answer twice but is held once.
    const QList<QByteArray> orders = co_await std::move(reading);
    // Joined, the pieces form one text, {"success":true,"orders":…,"data":…}. No brackets or
    // commas are added around the orders, so the repository's pieces must make up a complete JSON
    // array by themselves.
    QList<QByteArray> pieces{R"({"success":true,"orders":)"};
    pieces << orders << R"(,"data":)" << orders << "}";
    ApiHttp::sendJsonText(response, 200, std::move(pieces));
}

QCoro::Task<> OrderHandlers::handleGetOrderById(const HttpRequest &, HttpResponseWriter &response,
                                                const ApiContext &context) {
    const std::optional<Order> order =
        co_await context.orderRepository->getOrderById(context.routeParams.value(u"id"_s));
    if (!order) {
        ApiHttp::sendError(response, 404, u"Order not found"_s);
        co_return;
    }
    ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(order->toJson()).toJson());
}

QCoro::Task<> OrderHandlers::handleGetOrdersByStatus(const HttpRequest &, HttpResponseWriter &response,
                                                     const ApiContext &context) {
    const QList<QByteArray> orders =
        co_await context.orderRepository->ordersByStatusJson(context.routeParams.value(u"status"_s));
    QList<QByteArray> pieces{R"({"success":true,"data":)"};
    pieces << orders << "}";
    ApiHttp::sendJsonText(response, 200, std::move(pieces));
}

QCoro::Task<> OrderHandlers::handleCreateOrder(const HttpRequest &request, HttpResponseWriter &response,
                                               const ApiContext &context) {
    try {
        Json posted = jsonObjectBody(request, context);
        // Has to run before RukOrder::fromJson, so that the stored order and the forwarded one
        // both come from a body that carries a mode.
        co_await _applyDefaultCustomerNotificationMode(context, posted);
        RukOrder intake = RukOrder::fromJson(posted);
        Order order = OrderAdapter::fromRukOrder(intake);
        const bool preserveCreatedAt = co_await _shouldPreserveUpdatedOrderPosition(context);
        // The answer's form is taken before the order moves into the repository, which does not change
        // it; so the order's JSON is copied once, not once for the save and twice for the answer.
        Json stored = order.toJson();
        // The save comes before the follow-up work: if it throws, nothing is forwarded, searched
        // for new items or announced, and the client gets 400.
        co_await context.orderRepository->saveOrder(std::move(order), preserveCreatedAt);
        detach(forwardOrder(context.orderForwardingService, std::move(intake)),
               u"ExternalApiClient: Error sending order: "_s);
        // stored is copied into the task here and moved into the answer further down, so that move
        // has to stay last.
        if (context.aiTranslationService)
            detach(detectNewItems(context.aiTranslationService, stored),
                   u"ApiRoutes: Error detecting new items from order: "_s);
        announce(context.server, &ApiServer::orderCreated);
        ApiHttp::sendJsonResponse(response, 201,
                                  ApiResponse::success(std::move(stored), u"Order created"_s).toJson());
    } catch (const std::exception &error) {
        sendInvalidRequest(response, error);
    }
}

QCoro::Task<> OrderHandlers::handleUpdateOrder(const HttpRequest &request, HttpResponseWriter &response,
                                               const ApiContext &context) {
    try {
        const Order order = Order::fromJson(parseJson(ApiHttp::readRequestBody(request, context.bodyBytes)));
        // The body is a whole order with its own id; without this check a request to one address
        // could overwrite a different order.
        if (order.id != context.routeParams.value(u"id"_s)) {
            ApiHttp::sendError(response, 400, u"Order ID mismatch"_s);
            co_return;
        }
        // The server's clock replaces any updatedAt the client sent; the other fields stay as
        // posted.
        const Order updated = order.copyWith({.updatedAt = DateTime::currentLocal()});
        const bool preserveCreatedAt = co_await _shouldPreserveUpdatedOrderPosition(context);
        co_await context.orderRepository->saveOrder(updated, preserveCreatedAt);
        ApiHttp::sendJsonResponse(response, 200,
                                  ApiResponse::success(updated.toJson(), u"Order updated"_s).toJson());
    } catch (const std::exception &error) {
        sendInvalidRequest(response, error);
    }
}

QCoro::Task<> OrderHandlers::handleUpdateItemStatus(const HttpRequest &request, HttpResponseWriter &response,
                                                    const ApiContext &context) {
    const QString orderId = context.routeParams.value(u"orderId"_s);
    const std::optional<qint64> itemNumber = itemNumberOf(context.routeParams.value(u"itemNumber"_s));
    if (!itemNumber) {
        ApiHttp::sendError(response, 400, u"Invalid itemNumber"_s);
        co_return;
    }
    // False means an error answer has already gone out, so neither a second answer nor any
    // follow-up may come after it.
    if (!co_await updateItemReadyState(request, response, context, orderId, *itemNumber))
        co_return;
    // Started for a change in either direction, ready or not; whether a message is due is left to
    // the notification service, which gets the whole order.
    detach(_checkAndSendSmsIfReady(context, orderId), u"ApiRoutes: Error sending SMS: "_s);
    console(u"ApiRoutes: Item updated successfully, calling onItemUpdated callback"_s);
    announce(context.server, &ApiServer::itemUpdated);
    console(u"ApiRoutes: ✅ onItemUpdated callback called successfully"_s);
}

QCoro::Task<> OrderHandlers::handleItemUpdateLegacy(const HttpRequest &request, HttpResponseWriter &response,
                                                    const ApiContext &context) {
    const std::optional<QString> orderId = co_await markLegacyItemReady(request, response, context);
    // From here on the steps mirror handleUpdateItemStatus, with the order id taken from the body
    // instead of the address.
    if (!orderId)
        co_return;
    detach(_checkAndSendSmsIfReady(context, *orderId), u"ApiRoutes: Error sending SMS: "_s);
    console(u"ApiRoutes: Legacy item updated, calling onItemUpdated callback"_s);
    announce(context.server, &ApiServer::itemUpdated);
    console(u"ApiRoutes: onItemUpdated callback called successfully (legacy)"_s);
}

QCoro::Task<> OrderHandlers::handleDeleteOrder(const HttpRequest &, HttpResponseWriter &response,
                                               const ApiContext &context) {
    const QString id = context.routeParams.value(u"id"_s);
    // Looked up first so that an unknown id can be answered with 404, as deleteOrder hands back no
    // result here.
    if (!co_await context.orderRepository->getOrderById(id)) {
        ApiHttp::sendError(response, 404, u"Order not found"_s);
        co_return;
    }
    co_await context.orderRepository->deleteOrder(id);
    ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(nullptr, u"Order deleted"_s).toJson());
}

QCoro::Task<> OrderHandlers::_applyDefaultCustomerNotificationMode(const ApiContext &context, Json &map) {
    const std::optional<QString> given =
        map.contains("customer_notification_mode") && map["customer_notification_mode"].is_string()
            ? std::optional(toQString(map["customer_notification_mode"]))
            : std::nullopt;
    // Absent, non-text and blank values all count as not given. A real value is normalized and
    // kept, and the stored default is then not read.
    if (given && !given->trimmed().isEmpty()) {
        map["customer_notification_mode"] = toJson(OrderCustomerNotificationMode::normalize(given));
        co_return;
    }
    // Stays in force when the setting cannot be read, so a settings failure does not stop an order
    // from being accepted. Either way the map leaves this function with a mode.
    QString mode = u"final_only"_s;
    try {
        const QString stored = co_await context.screenSettingsService->getDefaultCustomerNotificationMode();
        mode = OrderCustomerNotificationMode::normalize(stored);
    } catch (const std::exception &error) {
        console(u"ApiRoutes: Failed to load default customer notification mode: "_s + errorText(error));
    }
    map["customer_notification_mode"] = toJson(mode);
}

QCoro::Task<bool> OrderHandlers::_shouldPreserveUpdatedOrderPosition(const ApiContext &context) {
    try {
        // The setting is the opposite of what saveOrder asks for: promotion on gives false here,
        // so the creation time is not preserved. A failed read ends in the same false.
        co_return !co_await context.screenSettingsService->getPromoteUpdatedOrdersToTop();
    } catch (const std::exception &error) {
        console(u"ApiRoutes: Failed to load order position setting: "_s + errorText(error));
    }
    co_return false;
}

// Both parameters are copies, since the task can go on after the handler has ended and its own
// context is gone.
QCoro::Task<> OrderHandlers::_checkAndSendSmsIfReady(ApiContext context, QString orderId) {
    std::optional<QString> failure;
    try {
        const std::shared_ptr<OrderNotificationService> notifications = context.notificationService;
        if (!notifications)
            co_return;
        // Read anew after the update, so the decision sees the item state just stored. The order
        // may have been deleted meanwhile, in which case nothing is sent.
        const std::optional<Order> order = co_await context.orderRepository->getOrderById(orderId);
        if (!order)
            co_return;
        co_await notifications->sendFinalReadyNotificationIfEligible(*order);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!failure)
        co_return;
    console(u"ApiRoutes: Error sending SMS: "_s + *failure);
    console(u"ApiRoutes: Stack trace: (unavailable)"_s);
    const Json details = {{"orderId", toJson(orderId)},
                          {"failureReason", "Exception during SMS send"},
                          {"error", toJson(*failure)},
                          {"stackTrace", "(unavailable)"}};
    // Level "error" and source "sms" are values the status page offers as filters, so these
    // entries can be picked out there.
    context.logService->addLog(u"error"_s, u"SMS exception - order "_s + orderId + u": "_s + *failure,
                               dumpJsonText(details), u"sms"_s);
}
