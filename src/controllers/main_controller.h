#pragma once

#include "models/order.h"
#include "models/order_primary_action_state.h"
#include "models/ruk_order.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class DatabaseService;
class OrderNotificationService;
class OrderRepository;

// The display's model of the kitchen: holds the active orders the grid shows (the 20 newest, oldest
// first), tells its listeners through changed() when they are reloaded, and carries out every change
// the display makes to an order. Only a reload notifies the listeners, always twice: once when it
// starts (isLoading true) and once when it ends. Main thread only.
//
// Every ticket that comes from the display first takes the stored order's customer-message state
// (message records, notification mode, per-item message status and item metadata), so a message
// recorded after the display took its copy is never lost by a save. The printed mark of an item
// ("rukPrinted") is kept when either side has it, so a label printed on the display is not printed
// again after a restart.
//
// Reloads fold: reads of the orders start a frame (`readSpacing`) apart at the most, three frames while
// changes come in bursts (the last read folded several reloads). A reload asked for after a quiet spell
// reads at the next turn; one asked sooner after the last read waits until the spacing has passed, and
// every reload asked meanwhile is the same reload. So a burst of changes (an order post and item updates
// from the point of sale, several taps) costs one read and one change notification, and the read comes
// after every change of its window in the queue, so it shows them all. Each caller still waits for a
// reload that started after its own call. Three frames in bursts: every read takes the database
// worker's turn beside the saves the point of sale's answers wait for, and at one read a frame the
// answers fell seconds behind under 70 changes a second; one frame otherwise, so a lone change shows at
// once.
//
// An operation whose controller is destroyed while it waits stops at its next step: database work
// already handed over completes, nothing after it runs.
class MainController : public QObject {
    Q_OBJECT

public:
    // Customer messages go through the notification service, which may not be null.
    MainController(std::shared_ptr<DatabaseService> dbService,
                   std::shared_ptr<OrderRepository> orderRepository,
                   std::shared_ptr<OrderNotificationService> notificationService, QObject *parent = nullptr);
    ~MainController() override;

    // Prepares the database service, then loads the orders. A failure writes two console lines and
    // reaches the caller.
    QCoro::Task<> init();

    // The least time between two reads of the orders.
    static constexpr std::chrono::milliseconds readSpacing{16};
    static constexpr int burstSpacingFrames = 3;
    // Tests widen the window, so that changes they make one after another fold whatever the machine's
    // speed.
    void setReloadFold(std::chrono::milliseconds fold) { _reloadFold = fold; }

    // Reloads the active orders, folded with the other reloads asked for within one frame; never
    // fails. The listeners hear at once that a reload is coming (isLoading) and again when it has
    // read. On a failed read the previous list stays, with two console lines.
    QCoro::Task<> loadOrders();

    // A copy of the held list; while a reload runs, the list before it.
    QList<Order> orders() const { return _orders; }
    // True at construction and while a reload runs.
    bool isLoading() const { return _isLoading; }

    // Saves a ticket edited on the display, sends the final "ready" message when it is due, reloads and
    // emits ordersSaved(). Failures reach the caller; one after the save leaves the order saved,
    // without the reload and the signal.
    QCoro::Task<> saveRukOrderAndHandleReadyNotification(RukOrder rukOrder, bool preserveExistingCreatedAt);
    // As above, without the message step.
    QCoro::Task<> saveRukOrder(RukOrder rukOrder, bool preserveExistingCreatedAt);
    // Saves the order with the current time as its update time, reloads and emits ordersSaved().
    QCoro::Task<> updateOrder(Order order, bool preserveExistingCreatedAt);

    // Closes a ticket: it is stored delivered and leaves the display at the reload.
    QCoro::Task<> markRukOrderAsDelivered(RukOrder rukOrder);
    // Stores the order delivered and completed now, with its own creation time; reloads, emits
    // ordersSaved().
    QCoro::Task<> markOrderAsDelivered(Order order);

    // True when the customer was sent the message for that ready item. Reloads after asking the
    // service; an order that is not stored gives false and does nothing else.
    QCoro::Task<bool> sendReadyItemCustomerNotification(QString orderId, qint64 itemNumber);
    // True when a progress message was sent; reloads only then. An order that is not stored gives false.
    QCoro::Task<bool> sendCustomerProgressUpdateByOrderId(QString orderId);
    QCoro::Task<bool> sendCustomerProgressUpdate(Order order);

    // The ticket's main button; the flag is the setting "allow_close_order_without_ready_items".
    OrderPrimaryActionState getPrimaryActionState(const Order &order,
                                                  bool allowCloseOrderWithoutReadyItems) const;

    // Drops every listener; no listener is told anything afterwards.
    void dispose();

signals:
    // The held orders or isLoading changed.
    void changed();
    // A change made here was saved and the orders reloaded (the running system tells the HTTP server).
    void ordersSaved();

private:
    struct ReloadWindow;

    // The read of the window that has passed, then every caller of that window goes on.
    QCoro::Task<> _reloadNow();
    // The order with the stored order's customer-message state; unchanged when none is stored.
    QCoro::Task<Order> _mergeNotificationState(Order order);
    QCoro::Task<> _reloadAndNotifyOrdersChanged();
    void _notifyListeners();
    void _notifyOrdersChanged();

    const std::shared_ptr<DatabaseService> _dbService;
    const std::shared_ptr<OrderRepository> _orderRepository;
    // Shared with running sends, which may outlive the controller.
    const std::shared_ptr<OrderNotificationService> _notificationService;
    QList<Order> _orders;
    // The reload still taking callers; none between windows.
    std::shared_ptr<ReloadWindow> _reloadWindow;
    std::chrono::milliseconds _reloadFold = readSpacing;
    QElapsedTimer _lastRead;
    // How many reloads the last read folded.
    qsizetype _lastReadCallers = 0;
    bool _isLoading = true;
    bool _disposed = false;
};
