#pragma once

#include "order_primary_action_state.h"
#include "ruk_item.h"
#include "utils/date_time.h"
#include "utils/json_helpers.h"
#include "worker.h"

#include <QList>
#include <QString>

#include <optional>

class QDebug;

// The intake and display form of one order ticket, read from the point of sale's JSON in either of
// its two formats and written back in the older one (kept with the stored order as its raw JSON).
// Treated as immutable: change it through copyWith.
struct RukOrder {
    // Each field that is given replaces the order's; a field cannot be cleared through it.
    struct Changes {
        std::optional<DateTime> completedAt{};
        std::optional<QString> customerPhone{};
        std::optional<bool> isCompleted{};
        std::optional<bool> isReadyForPickup{};
        std::optional<QList<RukItem>> items{};
        std::optional<QString> phoneIndexed{};
        std::optional<QString> status{};
    };

    QString malvoId{};
    QString docType{};
    QString invoiceId{};
    QString orderId{};
    std::optional<qint64> globalOrderId{};
    std::optional<qint64> dailyOrderId{};
    std::optional<QString> customerName{};
    std::optional<QString> customerPhone{};
    std::optional<QString> phoneIndexed{};
    std::optional<QString> source{};
    std::optional<QString> branchName{};
    std::optional<QString> posName{};
    QString currency = QStringLiteral("ILS");
    double amount = 0;
    double igulAgorot = 0;
    QList<RukItem> items{};
    std::optional<Worker> worker{};
    QString method{};
    QString saleType{};
    std::optional<DateTime> onlineUtc{};
    std::optional<DateTime> offlineUtc{};
    // The readers put the current local time here when the JSON gives none.
    DateTime addedAt{};
    bool isCompleted = false;
    std::optional<DateTime> completedAt{};
    bool isReadyForPickup = false;
    std::optional<QString> status{};
    // Never read from the intake JSON nor written by toJson; set from the stored order.
    std::optional<DateTime> orderReadySmsSentAt{};
    QString customerNotificationMode = QStringLiteral("final_only");
    std::optional<QString> progressReadyItemNumbers{};
    std::optional<DateTime> progressSmsSentAt{};
    bool isRestored = false;

    // The newer format when the object has both "OrderNo" and "Items" (whatever their values), else
    // the older one. Throws FormatError when an item list or an item's container is of the wrong kind,
    // or an integer key ("global_order_id", "daily_order_id", an item's quantity or number) holds a
    // non-number; everything else is read leniently.
    static RukOrder fromJson(const Json &map);
    // The older format, 30 keys; optional fields that are none are written as null.
    Json toJson() const;

    RukOrder copyWith(const Changes &changes) const;
    // The indexed phone, else the customer phone, else a number found in the customer's name.
    std::optional<QString> phoneNumber() const;
    // The lines whose total price is zero or more, in order (discounts and the like are left out).
    QList<RukItem> preparationItems() const;
    // The ticket's Delivered button: shown and enabled when closing without ready items is allowed,
    // or when the order has preparation items and all of them are ready; hidden otherwise.
    OrderPrimaryActionState primaryActionState(bool allowCloseOrderWithoutReadyItems) const;

    bool operator==(const RukOrder &) const = default;
};

QDebug operator<<(QDebug debug, const RukOrder &order);
