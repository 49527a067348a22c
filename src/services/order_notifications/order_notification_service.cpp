#include "order_notification_service.h"

#include "models/order_adapter.h"

#include <algorithm>

OrderPrimaryActionState
OrderNotificationService::buildPrimaryActionState(const Order &order, bool allowCloseOrderWithoutReadyItems) {
    const QList<RukItem> preparation = OrderAdapter::toRukOrder(order).preparationItems();
    const bool allReady =
        !preparation.isEmpty() &&
        std::all_of(preparation.begin(), preparation.end(), [](const RukItem &item) { return item.isReady; });
    const bool shown = allowCloseOrderWithoutReadyItems || allReady;
    return {.kind = OrderPrimaryActionKind::finalFlow, .visible = shown, .enabled = shown};
}
