#include "main_controller.h"

#include "database/database_service.h"
#include "database/order_repository.h"
#include "models/order_adapter.h"
#include "services/order_notifications/order_notification_service.h"
#include "utils/completion.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/release_off_loop.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString writer = u"MainController"_s;
constexpr int displayedOrders = 20;
constexpr const char *printedKey = "rukPrinted";

bool isPrinted(const std::optional<Json> &metadata) {
    if (!metadata || !metadata->is_object())
        return false;
    const auto found = metadata->find(printedKey);
    return found != metadata->end() && found->is_boolean() && found->get<bool>();
}

// The stored metadata wins as a whole, but a label printed on the display stays marked printed.
Json storedMetadataWithPrintedMark(Json stored, const std::optional<Json> &incoming) {
    if (stored.is_object() && isPrinted(incoming))
        stored[printedKey] = true;
    return stored;
}

OrderItem mergedItem(const OrderItem &incoming, const OrderItem &stored) {
    const OrderItem::Changes fromStored{
        .customerSmsFailedAt = stored.customerSmsFailedAt,
        .customerSmsSentAt = stored.customerSmsSentAt,
        .customerSmsStatus = stored.customerSmsStatus,
        .metadata = stored.metadata
                        ? std::optional(storedMetadataWithPrintedMark(*stored.metadata, incoming.metadata))
                        : std::nullopt,
    };
    return incoming.copyWith(fromStored);
}

Order mergedOrder(const Order &incoming, const Order &stored) {
    QHash<qint64, OrderItem> storedItems;
    for (const OrderItem &item : stored.items)
        storedItems.insert(item.itemNumber, item);
    QList<OrderItem> items;
    items.reserve(incoming.items.size());
    for (const OrderItem &item : incoming.items) {
        const auto twin = storedItems.constFind(item.itemNumber);
        items.append(twin == storedItems.cend() ? item : mergedItem(item, *twin));
    }
    const Order::Changes fromStored{
        .customerNotificationMode = stored.customerNotificationMode,
        .items = items,
        .orderReadySmsSentAt = stored.orderReadySmsSentAt,
        .progressReadyItemNumbers = stored.progressReadyItemNumbers,
        .progressSmsSentAt = stored.progressSmsSentAt,
    };
    return incoming.copyWith(fromStored);
}

} // namespace

// The callers of one folded reload, each told in the order it asked.
struct MainController::ReloadWindow {
    std::vector<std::shared_ptr<Completion<void>>> callers;

    void finish() {
        for (const std::shared_ptr<Completion<void>> &caller : std::exchange(callers, {}))
            caller->resolve();
    }
};

MainController::MainController(std::shared_ptr<DatabaseService> dbService,
                               std::shared_ptr<OrderRepository> orderRepository,
                               std::shared_ptr<OrderNotificationService> notificationService, QObject *parent)
    : QObject(parent)
    , _dbService(std::move(dbService))
    , _orderRepository(std::move(orderRepository))
    , _notificationService(std::move(notificationService)) {
    Q_ASSERT(_notificationService);
}

// Callers still waiting for a reload go on (and stop, their controller being gone).
MainController::~MainController() {
    if (_reloadWindow)
        _reloadWindow->finish();
}

QCoro::Task<> MainController::init() {
    const QPointer<MainController> self(this);
    try {
        co_await _dbService->initialize();
    } catch (const std::exception &error) {
        consoleFailure(writer, u"ERROR during initialization: "_s, error);
        throw;
    }
    if (self)
        co_await loadOrders();
}

QCoro::Task<> MainController::loadOrders() {
    const auto caller = std::make_shared<Completion<void>>();
    if (_reloadWindow) {
        _reloadWindow->callers.push_back(caller);
    } else {
        _reloadWindow = std::make_shared<ReloadWindow>();
        _reloadWindow->callers.push_back(caller);
        const std::chrono::milliseconds spacing =
            _lastReadCallers > 1 ? burstSpacingFrames * _reloadFold : _reloadFold;
        const std::chrono::milliseconds sinceLastRead(_lastRead.isValid() ? _lastRead.elapsed()
                                                                          : spacing.count());
        QTimer::singleShot(std::max(std::chrono::milliseconds(0), spacing - sinceLastRead), this,
                           [this] { detach(_reloadNow(), u"MainController: Error loading orders: "_s); });
        _isLoading = true;
        _notifyListeners();
    }
    co_await *caller;
}

QCoro::Task<> MainController::_reloadNow() {
    const QPointer<MainController> self(this);
    const std::shared_ptr<ReloadWindow> window = std::exchange(_reloadWindow, {});
    _lastRead.start();
    _lastReadCallers = qsizetype(window->callers.size());
    const std::shared_ptr<OrderRepository> repository = _orderRepository;
    std::optional<QList<Order>> loaded;
    try {
        loaded = co_await repository->activeOrders(displayedOrders);
    } catch (const std::exception &error) {
        consoleFailure(writer, u"Error loading orders: "_s, error);
    }
    if (self) {
        // The list it replaces (20 orders with their JSON trees) is freed beside the event loop.
        if (loaded)
            releaseOffLoop(std::make_shared<QList<Order>>(std::exchange(_orders, std::move(*loaded))));
        _isLoading = false;
        _notifyListeners();
    }
    window->finish();
}

QCoro::Task<> MainController::saveRukOrderAndHandleReadyNotification(RukOrder rukOrder,
                                                                     bool preserveExistingCreatedAt) {
    const QPointer<MainController> self(this);
    const std::shared_ptr<OrderNotificationService> notifications = _notificationService;
    const Order converted = OrderAdapter::fromRukOrder(rukOrder);
    const Order merged = co_await _mergeNotificationState(converted);
    if (!self)
        co_return;
    co_await _orderRepository->saveOrder(merged, preserveExistingCreatedAt);
    if (!self)
        co_return;
    co_await notifications->sendFinalReadyNotificationIfEligible(merged);
    if (self)
        co_await _reloadAndNotifyOrdersChanged();
}

QCoro::Task<> MainController::saveRukOrder(RukOrder rukOrder, bool preserveExistingCreatedAt) {
    const QPointer<MainController> self(this);
    const Order converted = OrderAdapter::fromRukOrder(rukOrder);
    const Order merged = co_await _mergeNotificationState(converted);
    if (self)
        co_await updateOrder(merged, preserveExistingCreatedAt);
}

QCoro::Task<> MainController::updateOrder(Order order, bool preserveExistingCreatedAt) {
    const QPointer<MainController> self(this);
    const Order::Changes touched{.updatedAt = DateTime::currentLocal()};
    const Order updated = order.copyWith(touched);
    co_await _orderRepository->saveOrder(updated, preserveExistingCreatedAt);
    if (self)
        co_await _reloadAndNotifyOrdersChanged();
}

QCoro::Task<> MainController::markRukOrderAsDelivered(RukOrder rukOrder) {
    const QPointer<MainController> self(this);
    const Order converted = OrderAdapter::fromRukOrder(rukOrder);
    const Order merged = co_await _mergeNotificationState(converted);
    if (self)
        co_await markOrderAsDelivered(merged);
}

QCoro::Task<> MainController::markOrderAsDelivered(Order order) {
    const QPointer<MainController> self(this);
    const DateTime now = DateTime::currentLocal();
    const Order::Changes delivered{
        .completedAt = now, .isCompleted = true, .status = u"delivered"_s, .updatedAt = now};
    const Order closed = order.copyWith(delivered);
    co_await _orderRepository->saveOrder(closed, false);
    if (self)
        co_await _reloadAndNotifyOrdersChanged();
}

QCoro::Task<bool> MainController::sendReadyItemCustomerNotification(QString orderId, qint64 itemNumber) {
    const QPointer<MainController> self(this);
    const std::shared_ptr<OrderNotificationService> notifications = _notificationService;
    const std::optional<Order> stored = co_await _orderRepository->getOrderById(orderId);
    if (!stored || !self)
        co_return false;
    const bool sent = co_await notifications->sendReadyItemNotification(*stored, itemNumber);
    if (self)
        co_await loadOrders();
    co_return sent;
}

QCoro::Task<bool> MainController::sendCustomerProgressUpdateByOrderId(QString orderId) {
    const QPointer<MainController> self(this);
    const std::optional<Order> stored = co_await _orderRepository->getOrderById(orderId);
    if (!stored || !self)
        co_return false;
    co_return co_await sendCustomerProgressUpdate(*stored);
}

QCoro::Task<bool> MainController::sendCustomerProgressUpdate(Order order) {
    const QPointer<MainController> self(this);
    const std::shared_ptr<OrderNotificationService> notifications = _notificationService;
    const bool sent = co_await notifications->sendProgressUpdateIfEligible(order);
    if (sent && self)
        co_await loadOrders();
    co_return sent;
}

OrderPrimaryActionState MainController::getPrimaryActionState(const Order &order,
                                                              bool allowCloseOrderWithoutReadyItems) const {
    return OrderNotificationService::buildPrimaryActionState(order, allowCloseOrderWithoutReadyItems);
}

void MainController::dispose() {
    _disposed = true;
    disconnect(this, &MainController::changed, nullptr, nullptr);
}

QCoro::Task<Order> MainController::_mergeNotificationState(Order order) {
    const std::optional<Order> stored = co_await _orderRepository->getOrderById(order.id);
    co_return stored ? mergedOrder(order, *stored) : order;
}

QCoro::Task<> MainController::_reloadAndNotifyOrdersChanged() {
    const QPointer<MainController> self(this);
    co_await loadOrders();
    if (self)
        _notifyOrdersChanged();
}

void MainController::_notifyListeners() {
    if (!_disposed)
        emit changed();
}

void MainController::_notifyOrdersChanged() {
    emit ordersSaved();
}
