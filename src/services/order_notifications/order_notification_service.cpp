#include "order_notification_service.h"

#include "models/order_adapter.h"

#include <algorithm>

OrderNotificationService::OrderNotificationService(std::shared_ptr<OrderRepository> orderRepository)
    : _orderRepository(std::move(orderRepository)) {}

QCoro::Task<> OrderNotificationService::sendFinalReadyNotificationIfEligible(Order) {
    co_return;
}

OrderPrimaryActionState
OrderNotificationService::buildPrimaryActionState(const Order &order, bool allowCloseOrderWithoutReadyItems) {
    const QList<RukItem> preparation = OrderAdapter::toRukOrder(order).preparationItems();
    const bool allReady =
        !preparation.isEmpty() &&
        std::all_of(preparation.begin(), preparation.end(), [](const RukItem &item) { return item.isReady; });
    const bool shown = allowCloseOrderWithoutReadyItems || allReady;
    return {.kind = OrderPrimaryActionKind::finalFlow, .visible = shown, .enabled = shown};
}
