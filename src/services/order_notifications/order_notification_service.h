#pragma once

#include "models/order.h"
#include "models/order_primary_action_state.h"
#include "utils/date_time.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class OrderRepository;
class OrderSmsSender;
class ScreenSettingsService;

// Decides which customer messages a stored order is due, sends them through the SMS sender, records
// on the order or item what was sent and writes an application-log entry (source "sms") for every
// message that went out. The order of writes is always: send, store, log.
//
// Nothing is caught here: a failure of the display conversion, the sender or the repository reaches
// the caller, and a message the sender refuses is no error. The send operations are virtual so that
// callers can be tested with a fake. Main thread only. An operation still running when the service
// goes away runs to its end on what it shares with the service.
class OrderNotificationService {
public:
    using Clock = std::function<DateTime()>;

    // Keeps the repository for its own writes of the message state; neither may be null. Sends through
    // the program's SMS sender over those settings and takes its times from the system clock.
    OrderNotificationService(std::shared_ptr<OrderRepository> orderRepository,
                             std::shared_ptr<const ScreenSettingsService> settings);
    // As above with the given sender (not null) and clock.
    OrderNotificationService(std::shared_ptr<OrderRepository> orderRepository,
                             std::shared_ptr<OrderSmsSender> smsSender, Clock clock = DateTime::currentLocal);
    virtual ~OrderNotificationService();

    // Sends the final "ready" message when the order has a phone number, its preparation items are all
    // ready and none was sent before (the notification mode plays no part), and records the sending
    // time. Safe to call after every change of an order: while one check of an order is sending, any
    // other check of it in this process returns at once, and just before sending the stored order is
    // read again, so neither a second service nor a copy loaded earlier sends a second message. A
    // refused send stores nothing, so the next check tries again.
    virtual QCoro::Task<> sendFinalReadyNotificationIfEligible(Order order);

    // Sends the per-item message for that ready item when the order has a phone number and the item's
    // message was not sent yet, then stores the item's message state ("sent" or "failed" with its time)
    // whatever the answer; true when the message went out. False with nothing written when the item is
    // missing, not ready or already sent.
    virtual QCoro::Task<bool> sendReadyItemNotification(Order order, qint64 itemNumber);

    // Sends a progress message in "in_progress" mode when items became ready that no earlier progress
    // message announced (and not all are ready), and records the announced numbers and the time; true
    // when it went out, false with nothing written otherwise.
    virtual QCoro::Task<bool> sendProgressUpdateIfEligible(Order order);

    // The ticket's Delivered button by the display form's rule (RukOrder::primaryActionState). Throws
    // what OrderAdapter::toRukOrder throws.
    static OrderPrimaryActionState buildPrimaryActionState(const Order &order,
                                                           bool allowCloseOrderWithoutReadyItems);

private:
    struct State;

    static QCoro::Task<> _checkFinalReadyNotification(std::shared_ptr<State> state, Order order);
    // The final message's send, store and log, once the order is known to be due.
    static QCoro::Task<> _sendFinalReadyNotification(std::shared_ptr<State> state, Order order);
    static QCoro::Task<bool> _sendReadyItemNotification(std::shared_ptr<State> state, Order order,
                                                        qint64 itemNumber);
    static QCoro::Task<bool> _sendProgressUpdateIfEligible(std::shared_ptr<State> state, Order order);
    // The item with its message state after a send: "sent" with the sent time or "failed" with the
    // failure time, the other time removed.
    static OrderItem _buildUpdatedItemNotificationState(const OrderItem &item, const DateTime &now,
                                                        bool sent);

    // Shared with every running operation, which may outlive the service.
    const std::shared_ptr<State> _state;
};
