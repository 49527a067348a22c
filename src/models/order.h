#pragma once

#include "order_item.h"
#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QList>
#include <QString>

#include <optional>

class QDebug;

// The stored form of an order: one field per column of the "orders" table, its lines, and the intake
// order's JSON as it arrived (rawJson). Treated as immutable: change it through copyWith.
struct Order {
    // Each field that is given replaces the order's; a field cannot be cleared through it.
    struct Changes {
        std::optional<DateTime> completedAt{};
        std::optional<DateTime> createdAt{};
        std::optional<QString> customerNotificationMode{};
        std::optional<bool> isCompleted{};
        std::optional<bool> isRestored{};
        std::optional<QList<OrderItem>> items{};
        std::optional<DateTime> orderReadySmsSentAt{};
        std::optional<QString> progressReadyItemNumbers{};
        std::optional<DateTime> progressSmsSentAt{};
        std::optional<QString> status{};
        std::optional<DateTime> updatedAt{};
    };

    // The order key: the intake order id, else the invoice id.
    QString id{};
    QString orderId{};
    QString invoiceId{};
    std::optional<QString> malvoId{};
    std::optional<QString> customerName{};
    std::optional<QString> customerPhone{};
    std::optional<QString> phoneIndexed{};
    std::optional<QString> branchName{};
    std::optional<QString> posName{};
    double amount = 0;
    QString currency = QStringLiteral("ILS");
    QString method = QStringLiteral("inplace");
    // "preparing", "ready" or "delivered".
    QString status = QStringLiteral("preparing");
    bool isCompleted = false;
    DateTime createdAt{};
    DateTime updatedAt{};
    std::optional<DateTime> completedAt{};
    std::optional<DateTime> orderReadySmsSentAt{};
    QString customerNotificationMode = QStringLiteral("final_only");
    std::optional<QString> progressReadyItemNumbers{};
    std::optional<DateTime> progressSmsSentAt{};
    bool isRestored = false;
    QList<OrderItem> items{};
    // The only field sameBesideRawJson leaves out; a field added to Order is added there too.
    std::optional<Json> rawJson{};

    // Strict about the keys that make an order (see OrderItem::fromJson for the lines); throws
    // FormatError and defaults nothing when a key is missing or of another kind or a time does not
    // parse. "is_restored" is read when present, though toJson does not write it.
    static Order fromJson(const Json &map);
    // 22 keys, then "raw_json" only when there is raw JSON.
    Json toJson() const;
    // The same form through a JsonTreeWriter or a JsonTextWriter.
    template<typename Writer> void writeJson(Writer &writer) const;

    Order copyWith(const Changes &changes) const;
    // The indexed phone, else the customer phone, else a number found in the customer's name.
    std::optional<QString> phoneNumber() const;

    bool operator==(const Order &) const = default;
    // Equal in every field but the raw JSON, the intake's copy of the whole order that can be as large
    // as all the rest together: what a display ticket is made from, no ticket reading the raw JSON.
    bool sameBesideRawJson(const Order &other) const;
};

QDebug operator<<(QDebug debug, const Order &order);
