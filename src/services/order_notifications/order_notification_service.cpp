/*
 * Runs three message flows for an order: the final "ready" message, the progress message and the
 * message for a single item. Each flow converts the order to its display form, checks there
 * whether a message is due, awaits the sender and then writes the outcome to the repository and
 * the log. The public methods only hand the shared state and the order to static coroutines, which
 * therefore never touch the service object itself. The final flow alone also takes a process-wide
 * claim on the order id, because it has to stay exclusive across its waits.
 */
#include "order_notification_service.h"

#include "database/order_repository.h"
#include "models/customer_sms_status.h"
#include "models/order_adapter.h"
#include "models/order_item_notification_metadata.h"
#include "order_notification_message_builder.h"
#include "order_notification_policy.h"
#include "services/logs/log_service.h"
#include "services/sms/order_sms_sender.h"
#include "utils/json_helpers.h"
#include "utils/thread_checks.h"

#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds an order's id in the process-wide set of orders whose final message is being sent, from the
// claim until the flow ends, by an exception too. Two services (the display's and one the HTTP server
// makes) may check one order at the same moment; only the first claim sends.
class FinalMessageClaim {
public:
    // The look-up and the insertion run without a wait between them on the main thread, so two
    // flows cannot both find the id absent. No lock is needed as long as that thread rule holds.
    explicit FinalMessageClaim(QString orderId)
        : _orderId(std::move(orderId)) {
        Q_ASSERT(onMainThread());
        _claimed = !sending().contains(_orderId);
        if (_claimed)
            sending().insert(_orderId);
    }
    ~FinalMessageClaim() {
        // Only the holder removes the id. A refused claim that removed it would open the order to
        // a third flow while the first is still sending.
        if (_claimed)
            sending().remove(_orderId);
    }
    // A copy would release the id in its own destructor while the original still relies on it.
    FinalMessageClaim(const FinalMessageClaim &) = delete;
    FinalMessageClaim &operator=(const FinalMessageClaim &) = delete;

    bool claimed() const { return _claimed; }

private:
    static QSet<QString> &sending() {
        static QSet<QString> orderIds;
        return orderIds;
    }

    QString _orderId;
    bool _claimed = false;
};

bool hasPhone(const RukOrder &order) {
    const std::optional<QString> phone = order.phoneNumber();
    return phone && !phone->isEmpty();
}

// The display line with the stored line's number, else the one at the stored line's position.
const RukItem &displayItemFor(const RukOrder &display, qint64 itemNumber, qsizetype storedIndex) {
    // A display item without a number never equals `itemNumber`, so such a line is reached only by
    // position. The fallback needs `storedIndex` to be valid in the display list too. The result
    // refers into `display`, which must outlive it.
    const auto found =
        std::find_if(display.items.cbegin(), display.items.cend(),
                     [itemNumber](const RukItem &item) { return item.itemNumber == itemNumber; });
    return found != display.items.cend() ? *found : display.items.at(storedIndex);
}

} // namespace

struct OrderNotificationService::State {
    const std::shared_ptr<OrderRepository> orderRepository;
    const OrderNotificationPolicy policy{};
    const OrderNotificationMessageBuilder messageBuilder{};
    const std::shared_ptr<OrderSmsSender> smsSender;
    const Clock clock;
    LogService log{};

    // The "info" entry of a message that went out; the flow's own keys follow "sentAt".
    void logNotification(const QString &invoiceId, const DateTime &sentAt, const QString &type,
                         const std::optional<Json> &details = std::nullopt);
};

OrderNotificationService::OrderNotificationService(std::shared_ptr<OrderRepository> orderRepository,
                                                   std::shared_ptr<const ScreenSettingsService> settings)
    : OrderNotificationService(std::move(orderRepository),
                               std::make_shared<DefaultOrderSmsSender>(std::move(settings))) {}

// The designated initialisers must follow the order in which State declares its members; the
// policy, the message builder and the log keep their defaults.
OrderNotificationService::OrderNotificationService(std::shared_ptr<OrderRepository> orderRepository,
                                                   std::shared_ptr<OrderSmsSender> smsSender, Clock clock)
    : _state(std::make_shared<State>(State{.orderRepository = std::move(orderRepository),
                                           .smsSender = std::move(smsSender),
                                           .clock = std::move(clock)})) {}

OrderNotificationService::~OrderNotificationService() = default;

// Not a coroutine itself: it passes a share of the state by value, so the running operation holds
// what it needs without `this`.
QCoro::Task<> OrderNotificationService::sendFinalReadyNotificationIfEligible(Order order) {
    return _checkFinalReadyNotification(_state, std::move(order));
}

QCoro::Task<bool> OrderNotificationService::sendProgressUpdateIfEligible(Order order) {
    return _sendProgressUpdateIfEligible(_state, std::move(order));
}

QCoro::Task<bool> OrderNotificationService::sendReadyItemNotification(Order order, qint64 itemNumber) {
    return _sendReadyItemNotification(_state, std::move(order), itemNumber);
}

QCoro::Task<> OrderNotificationService::_checkFinalReadyNotification(std::shared_ptr<State> state,
                                                                     Order order) {
    const RukOrder display = OrderAdapter::toRukOrder(order);
    // These checks need no database read and come before the claim, so an order that is not due
    // never blocks another flow.
    if (!hasPhone(display) || !state->policy.hasPreparationItems(display) ||
        !state->policy.isFullyReady(display) || order.orderReadySmsSentAt)
        co_return;
    // Taken before the first wait, since another flow can run during any wait. The object lives in
    // the coroutine frame and gives the id back at whichever exit is reached.
    const FinalMessageClaim claim(order.id);
    if (!claim.claimed())
        co_return;
    // The copy may predate a check that has sent and stored meanwhile; the stored order tells.
    const std::optional<Order> stored = co_await state->orderRepository->getOrderById(order.id);
    // An order that is no longer stored gets no message either.
    if (!stored || stored->orderReadySmsSentAt)
        co_return;
    // Awaited here so that the claim lasts until the sending time is stored. Letting go earlier
    // would let another check read the order as still unsent.
    co_await _sendFinalReadyNotification(std::move(state), std::move(order));
}

QCoro::Task<> OrderNotificationService::_sendFinalReadyNotification(std::shared_ptr<State> state,
                                                                    Order order) {
    const bool sent = co_await state->smsSender->sendFinalReadyNotification(order);
    if (!sent)
        co_return;
    // Taken after the sender's answer, and the same value goes to the repository and the log, so
    // the two agree.
    const DateTime now = state->clock();
    co_await state->orderRepository->updateNotificationState(order.id, now);
    state->logNotification(order.invoiceId, now, u"final_ready"_s);
}

QCoro::Task<bool> OrderNotificationService::_sendProgressUpdateIfEligible(std::shared_ptr<State> state,
                                                                          Order order) {
    const RukOrder display = OrderAdapter::toRukOrder(order);
    if (!state->policy.canSendProgressUpdate(display) || !hasPhone(display))
        co_return false;
    // The text is built from `display` before the wait, and the numbers recorded below come from
    // the same object. An item that becomes ready during the send is thus neither named nor marked
    // as announced, and stays news for the next check.
    const QString message = state->messageBuilder.buildProgressUpdateMessage(
        display, state->policy.getReadyPreparationItems(display));
    const bool sent = co_await state->smsSender->sendProgressUpdate(message, order);
    if (!sent)
        co_return false;
    const DateTime now = state->clock();
    const QString notified = state->policy.buildUpdatedProgressReadyItemNumbers(display);
    // The second argument, where the final flow passes its sending time, is empty because no final
    // message went out.
    co_await state->orderRepository->updateNotificationState(order.id, std::nullopt, notified, now);
    Json readyNumbers = Json::array();
    // The log lists what is ready now, not the merged list that is stored. With "2" announced
    // earlier and only 5 ready, the order gets "2,5" and the log gets 5.
    for (const qint64 number : state->policy.getReadyPreparationItemNumbers(display))
        readyNumbers.push_back(number);
    state->logNotification(order.invoiceId, now, u"progress_update"_s,
                           Json{{"readyItemNumbers", readyNumbers}});
    co_return true;
}

QCoro::Task<bool> OrderNotificationService::_sendReadyItemNotification(std::shared_ptr<State> state,
                                                                       Order order, qint64 itemNumber) {
    const RukOrder display = OrderAdapter::toRukOrder(order);
    if (!hasPhone(display))
        co_return false;
    // Searched in the stored order rather than the display form, because its readiness and message
    // state decide here and its item is the one rewritten below.
    const auto stored =
        std::find_if(order.items.cbegin(), order.items.cend(),
                     [itemNumber](const OrderItem &item) { return item.itemNumber == itemNumber; });
    if (stored == order.items.cend() || !stored->isReady || stored->hasCustomerSmsSent())
        co_return false;
    // A position serves three lists: the display items, the stored items and the copy changed
    // below.
    const qsizetype index = stored - order.items.cbegin();
    const QString message =
        state->messageBuilder.buildReadyItemMessage(displayItemFor(display, itemNumber, index), display);
    const bool sent = co_await state->smsSender->sendProgressUpdate(message, order);

    const DateTime now = state->clock();
    const OrderItem &item = order.items.at(index);
    // Writing to this copy detaches it from `order.items`, so `item` still refers to the unchanged
    // original when the log details are built.
    QList<OrderItem> items = order.items;
    items[index] = _buildUpdatedItemNotificationState(item, now, sent);
    const Order::Changes changes{.items = items, .updatedAt = now};
    const Order updated = order.copyWith(changes);
    // Reached after a refusal as well, so the failure time is stored before the error entry is
    // written.
    co_await state->orderRepository->saveOrder(updated, true);

    const Json itemDetails = {{"itemNumber", itemNumber}, {"itemName", toJson(item.name)}};
    if (sent) {
        state->logNotification(order.invoiceId, now, u"ready_item_update"_s, itemDetails);
        co_return true;
    }
    Json details = {{"orderId", toJson(order.invoiceId)}, {"type", "ready_item_update"}};
    details.update(itemDetails);
    details["failureReason"] = "SMS provider returned failure";
    state->log.addLog(u"error"_s,
                      u"Order notification failed - ready item update - order "_s + order.invoiceId,
                      dumpJsonText(details), u"sms"_s);
    co_return false;
}

// For type "progress_update" and invoice 1042 the title reads "Order notification sent -
// progress_update - order 1042". A key in `details` that the entry already has replaces its value.
void OrderNotificationService::State::logNotification(const QString &invoiceId, const DateTime &sentAt,
                                                      const QString &type,
                                                      const std::optional<Json> &details) {
    Json entry = {
        {"orderId", toJson(invoiceId)}, {"type", toJson(type)}, {"sentAt", toJson(sentAt.toIsoString())}};
    if (details)
        entry.update(*details);
    log.addLog(u"info"_s, u"Order notification sent - "_s + type + u" - order "_s + invoiceId,
               dumpJsonText(entry), u"sms"_s);
}

OrderItem OrderNotificationService::_buildUpdatedItemNotificationState(const OrderItem &item,
                                                                       const DateTime &now, bool sent) {
    // Exactly one of the two times is set. A success after an earlier failure therefore clears the
    // failure time, and a new failure carries only its own time.
    const std::optional<DateTime> sentAt = sent ? std::optional(now) : std::nullopt;
    const std::optional<DateTime> failedAt = sent ? std::nullopt : std::optional(now);
    const QString status = (sent ? CustomerSmsStatus::sent : CustomerSmsStatus::failed).toString();
    OrderItem updated = item;
    // The status and times are written both to the metadata and to the item's own fields; the two
    // must stay in step.
    updated.metadata = OrderItemNotificationMetadata::withStatus(item.metadata, failedAt, sentAt, status);
    updated.customerSmsStatus = status;
    updated.customerSmsSentAt = sentAt;
    updated.customerSmsFailedAt = failedAt;
    return updated;
}

OrderPrimaryActionState
OrderNotificationService::buildPrimaryActionState(const Order &order, bool allowCloseOrderWithoutReadyItems) {
    return OrderAdapter::toRukOrder(order).primaryActionState(allowCloseOrderWithoutReadyItems);
}
