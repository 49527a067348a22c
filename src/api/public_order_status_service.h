#pragma once

#include "api/api_server_readers.h"
#include "models/order.h"
#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class HttpResponseWriter;
class OrderRepository;

enum class PublicOrderStatusKind { preparing, ready };

// One order as the customer-facing status screens show it.
struct PublicOrderStatusEntry {
    // The text shown in large type.
    QString number;
    PublicOrderStatusKind status = PublicOrderStatusKind::preparing;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<DateTime> completedAt;
    // Only when the screens may show names.
    std::optional<QString> customerName;

    // "number", "status", "created_at", "updated_at", then "completed_at" only when there is a completion
    // time and "customer_name" only when a name is set and not empty.
    Json toJson() const;

    friend bool operator==(const PublicOrderStatusEntry &, const PublicOrderStatusEntry &) = default;
};

struct PublicOrderStatusSnapshot {
    DateTime generatedAt;
    QList<PublicOrderStatusEntry> preparing;
    QList<PublicOrderStatusEntry> ready;

    // {"success": true, "generated_at", "orders": {"preparing": [...], "ready": [...]}}
    Json toJson() const;
};

// What the public order-status paths answer once their gate is open: the snapshot of the orders being
// prepared and ready for pickup, and the fixed status page. The gate itself (the setting read at every
// request, 404 while it is off) is the server's.
class PublicOrderStatusService {
public:
    static constexpr QStringView pagePath = u"/orders-status";
    static constexpr QStringView snapshotPath = u"/api/public/orders-status";
    static constexpr QStringView eventsPath = u"/api/public/orders-status/events";

    static constexpr int maxEntriesPerList = 50;
    static constexpr int defaultReadyDisplayMinutes = 5;

    // The orders (in the order given) that are preparing, oldest created first, and those ready (or
    // waiting for pickup) whose completion, else last change, is at most readyDisplayMinutes before now,
    // newest first; at most 50 of each. Names only when showCustomerName is true. Every other status is
    // left out.
    static PublicOrderStatusSnapshot buildSnapshot(const QList<Order> &orders, int readyDisplayMinutes,
                                                   bool showCustomerName,
                                                   const DateTime &now = DateTime::currentLocal());
    // The minutes setting as read: absent or below 1 counts as 5.
    static int readyMinutesOf(std::optional<int> readyDisplayMinutes);
    // The earliest completion (else last change) a ready order may have to be shown at `now`; none when
    // the window reaches back before the first representable time. Orders read with it in mind
    // (OrderRepository::statusScreenOrders) give the same snapshot as every stored order.
    static std::optional<DateTime> readyWindowStart(std::optional<int> readyDisplayMinutes,
                                                    const DateTime &now);
    // The snapshot JSON of the public paths and of every event, from the settings as read: an absent name
    // setting counts as false, minutes as readyMinutesOf says.
    static Json buildPayload(const QList<Order> &orders, std::optional<int> readyDisplayMinutes,
                             std::optional<bool> showCustomerName,
                             const DateTime &now = DateTime::currentLocal());
    // The payload over the stored orders, with the two snapshot settings as the readers give them. Only
    // the orders of the ready window are read, so the history's length costs a snapshot nothing.
    static QCoro::Task<Json> readPayload(std::shared_ptr<OrderRepository> orderRepository,
                                         ApiServerReaders readers);
    // The invoice id when not empty, else the order id when not empty, else "-".
    static QString _displayNumber(const Order &order);

    // Answers "/orders-status": 200 with the page and its security headers.
    static void sendStatusPage(HttpResponseWriter &writer);
    // Answers "/api/public/orders-status": 200 with the payload as JSON.
    static void sendSnapshot(HttpResponseWriter &writer, const Json &payload);
};
