#pragma once

#include "models/order.h"
#include "models/order_primary_action_state.h"

#include <QCoroTask>

#include <memory>

class OrderRepository;

// The customer messages of an order. The message sender is not part of the program yet: until it
// comes, no message goes out and nothing is written.
class OrderNotificationService {
public:
    // The repository takes the notification state once messages are sent.
    explicit OrderNotificationService(std::shared_ptr<OrderRepository> orderRepository);

    // Sends the final "ready" message once per order when it is due (a phone number, every preparation
    // item ready, none sent yet). Until the sender comes it sends nothing, writes nothing and never fails,
    // so callers may call it after every change of an order.
    QCoro::Task<> sendFinalReadyNotificationIfEligible(Order order);

    // The ticket's Delivered button: shown and enabled when closing without ready items is allowed,
    // or when the order has preparation items and all of them are ready; hidden otherwise. Throws
    // what OrderAdapter::toRukOrder throws.
    static OrderPrimaryActionState buildPrimaryActionState(const Order &order,
                                                           bool allowCloseOrderWithoutReadyItems);

private:
    std::shared_ptr<OrderRepository> _orderRepository;
};
