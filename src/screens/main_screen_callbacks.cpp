// What the ticket cards and the enlarged ticket hand back to the main screen: saves, the delivered
// close, the per-item customer message, the primary-action resolver and the enlarged ticket's copy.

#include "main_screen.h"

#include "controllers/main_controller.h"
#include "models/order_adapter.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/finished_task.h"
#include "utils/kordal_error.h"
#include "widgets/card/ruk_card.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds customerMessageDuration = 2s;

} // namespace

// Plain lambdas over a guard: a card may call after the screen has gone, and then nothing happens.
RukCardCallbacks MainScreen::_cardCallbacks() {
    const QPointer<MainScreen> self(this);
    const LabelPrintCallbacks printing = labelPrintCallbacks();
    return {
        .onOrderUpdated =
            [self](RukOrder order) {
                return self ? self->_handleRukOrderUpdated(std::move(order)) : finishedTask();
            },
        .onReadyItemCustomerNotification =
            [self](RukOrder order, qint64 itemNumber) {
                return self ? self->_handleReadyItemCustomerNotification(std::move(order), itemNumber)
                            : finishedTask();
            },
        .onDelivered =
            [self](RukOrder order) {
                return self ? self->_handleDelivered(std::move(order)) : finishedTask();
            },
        .onShowEnlarged =
            [self](const RukOrder &order) {
                if (self)
                    self->_showEnlarged(order);
            },
        .onReadyForPickup =
            [self](RukOrder order) {
                return self ? self->_handleReadyForPickup(std::move(order)) : finishedTask();
            },
        .resolvePrimaryAction =
            [self](const RukOrder &order) {
                return self ? self->_resolvePrimaryAction(order) : OrderPrimaryActionState{};
            },
        .onPrintOrderLabels = printing.onPrintOrderLabels,
        .onPrintItem = printing.onPrintItem,
    };
}

bool MainScreen::_preserveExistingCreatedAt() const {
    return !_displaySettings.promoteUpdatedOrdersToTop;
}

// The controller's failures reach the awaiting card, which reports them.
QCoro::Task<> MainScreen::_handleRukOrderUpdated(RukOrder order) {
    if (MainController *const controller = _source.mainController())
        co_await controller->saveRukOrderAndHandleReadyNotification(std::move(order),
                                                                    _preserveExistingCreatedAt());
}

QCoro::Task<> MainScreen::_handleReadyForPickup(RukOrder order) {
    if (MainController *const controller = _source.mainController())
        co_await controller->saveRukOrder(std::move(order), _preserveExistingCreatedAt());
}

QCoro::Task<> MainScreen::_handleDelivered(RukOrder order) {
    if (MainController *const controller = _source.mainController())
        co_await controller->markRukOrderAsDelivered(std::move(order));
}

// A request that fails counts as a message not sent.
QCoro::Task<> MainScreen::_handleReadyItemCustomerNotification(RukOrder order, qint64 itemNumber) {
    const QPointer<MainScreen> self(this);
    bool sent = false;
    if (MainController *const controller = _source.mainController()) {
        try {
            sent = co_await controller->sendReadyItemCustomerNotification(OrderAdapter::orderKey(order),
                                                                          itemNumber);
        } catch (const std::exception &error) {
            console(u"MainScreen: ERROR sending the ready item message: "_s + errorText(error));
        }
    }
    if (self)
        emit self->transientMessageRequested(sent ? u"Customer SMS sent"_s : u"Customer SMS failed to send"_s,
                                             customerMessageDuration);
}

// Asked at every redraw of every card: the rule reads the display form itself, with no round trip
// through the stored form. No button before the controller is there.
OrderPrimaryActionState MainScreen::_resolvePrimaryAction(const RukOrder &order) const {
    if (!_source.mainController())
        return {};
    return order.primaryActionState(_displaySettings.allowCloseOrderWithoutReadyItems);
}

void MainScreen::_showEnlarged(const RukOrder &order) {
    _focusedOrder = order;
    _rebuild();
}

void MainScreen::_closeFocusedOrder() {
    _focusedOrder.reset();
    _rebuild();
}

// The enlarged copy changes at once; its save follows without waiting.
void MainScreen::_toggleFocusedItem(int index) {
    if (!_focusedOrder || index < 0 || index >= _focusedOrder->items.size())
        return;
    QList<RukItem> items = _focusedOrder->items;
    RukItem::Changes toggled;
    toggled.isReady = !items.at(index).isReady;
    items[index] = items.at(index).copyWith(toggled);
    RukOrder::Changes changes;
    changes.items = items;
    _focusedOrder = _focusedOrder->copyWith(changes);
    _rebuild();
    detach(_saveFocusedOrder(*_focusedOrder), u"MainScreen: ERROR saving the enlarged ticket: "_s);
}

// A failed save shows the stored order again and says the change was not saved; the failure still
// reaches the console.
QCoro::Task<> MainScreen::_saveFocusedOrder(RukOrder order) {
    const QPointer<MainScreen> self(this);
    const QString key = OrderAdapter::orderKey(order);
    try {
        co_await _handleRukOrderUpdated(std::move(order));
    } catch (...) {
        if (self)
            self->_showStoredFocusedOrder(key);
        throw;
    }
}

void MainScreen::_showStoredFocusedOrder(const QString &orderKey) {
    showChangeNotSaved(this);
    if (!_focusedOrder || OrderAdapter::orderKey(*_focusedOrder) != orderKey)
        return;
    for (const RukOrder &stored : _displayOrders()) {
        if (OrderAdapter::orderKey(stored) == orderKey) {
            _focusedOrder = stored;
            _rebuild();
            return;
        }
    }
}

// The enlarged view closes only after the save; a failed save keeps it open and reaches the caller.
QCoro::Task<> MainScreen::_deliverFocusedOrder() {
    if (!_focusedOrder)
        co_return;
    const QPointer<MainScreen> self(this);
    RukOrder order = *_focusedOrder;
    co_await _handleDelivered(std::move(order));
    if (self)
        _closeFocusedOrder();
}
