#pragma once

#include "models/order.h"
#include "models/order_primary_action_state.h"

#include <QCoroTask>

#include <memory>

class OrderRepository;

// Decides which customer messages an order is due and sends them. Until the customer-notification
// subsystem arrives the three send operations are stand-ins that send nothing, write nothing and answer
// false; the main-button rule is the real one. The send operations are virtual so that callers can be
// tested with a fake.
class OrderNotificationService {
public:
    // Keeps the repository for its own writes of the message state; it may not be null.
    explicit OrderNotificationService(std::shared_ptr<OrderRepository> orderRepository);
    virtual ~OrderNotificationService();

    // Sends the final "ready" message when the order has a phone number, its preparation items are all
    // ready and none was sent before, and records the sending time. Stand-in: sends nothing.
    virtual QCoro::Task<> sendFinalReadyNotificationIfEligible(Order order);

    // Sends the per-item message for that ready item when it is due and stores the item's message state;
    // true when the message went out. Stand-in: false, nothing written.
    virtual QCoro::Task<bool> sendReadyItemNotification(Order order, qint64 itemNumber);

    // Sends a progress message when newly ready items are due one; true when it went out. Stand-in:
    // false, nothing written.
    virtual QCoro::Task<bool> sendProgressUpdateIfEligible(Order order);

    // The ticket's Delivered button: shown and enabled when closing without ready items is allowed,
    // or when the order has preparation items and all of them are ready; hidden otherwise. Throws
    // what OrderAdapter::toRukOrder throws.
    static OrderPrimaryActionState buildPrimaryActionState(const Order &order,
                                                           bool allowCloseOrderWithoutReadyItems);

private:
    // Written to by the real send operations, which come with the notification subsystem.
    [[maybe_unused]] std::shared_ptr<OrderRepository> _orderRepository;
};
