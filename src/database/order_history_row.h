#pragma once

#include "utils/date_time.h"

#include <QDebug>
#include <QString>

#include <optional>

struct Order;

// One line of the order history: the fields its collapsed card shows and the five texts its quick filter
// searches, also lower-cased, so that a keystroke over a long history lowers nothing. Made on the
// reading thread from a row's columns (OrderRows::toHistoryRow), or from an order already read.
struct OrderHistoryRow {
    // What the quick filter compares, lower-cased; an unset field is none and matches nothing.
    struct Lowered {
        QString orderId{};
        QString invoiceId{};
        std::optional<QString> customerName{};
        std::optional<QString> customerPhone{};
        std::optional<QString> branchName{};

        friend bool operator==(const Lowered &, const Lowered &) = default;
    };

    QString id{};
    QString orderId{};
    QString invoiceId{};
    std::optional<QString> customerName{};
    std::optional<QString> customerPhone{};
    std::optional<QString> branchName{};
    double amount = 0;
    QString currency{};
    bool isCompleted = false;
    DateTime createdAt{};
    Lowered lowered{};

    static OrderHistoryRow fromOrder(const Order &order);
    // The lower-cased texts of the five fields, as the quick filter compares them.
    void lowerTexts();

    friend bool operator==(const OrderHistoryRow &, const OrderHistoryRow &) = default;
};

QDebug operator<<(QDebug debug, const OrderHistoryRow &row);
