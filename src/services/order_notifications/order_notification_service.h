#pragma once

#include "models/order.h"
#include "models/order_primary_action_state.h"

class OrderNotificationService {
public:
    // The ticket's Delivered button: shown and enabled when closing without ready items is allowed,
    // or when the order has preparation items and all of them are ready; hidden otherwise. Throws
    // what OrderAdapter::toRukOrder throws.
    static OrderPrimaryActionState buildPrimaryActionState(const Order &order,
                                                           bool allowCloseOrderWithoutReadyItems);
};
