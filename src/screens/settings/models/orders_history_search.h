#pragma once

#include "database/order_repository.h"

#include <QDate>
#include <QDebug>
#include <QString>

#include <optional>

// What the advanced search dialog gives: only what was filled in (texts trimmed, present when not
// empty) and the days chosen. The dialog checks nothing: a from-date after the to-date goes on as it is.
struct OrdersHistorySearch {
    std::optional<QString> orderId{};
    std::optional<QString> invoiceId{};
    std::optional<QString> customerName{};
    std::optional<QString> customerPhone{};
    std::optional<QString> branchName{};
    std::optional<QDate> fromDate{};
    std::optional<QDate> toDate{};

    // A field's text as the result holds it: trimmed, none when empty.
    static std::optional<QString> given(const QString &text);
    // The repository's search: the from-date from midnight at the start of its day, the to-date to the
    // last instant of its day (23:59:59.999999), local time.
    OrderSearch toOrderSearch() const;

    // The days a date may be picked from: the 30 before today, and today.
    static QDate firstPickableDay(QDate today) { return today.addDays(-30); }
    // Where the picker opens: the entry's day, else today.
    static QDate initialDay(const std::optional<QDate> &entry, QDate today) { return entry.value_or(today); }

    friend bool operator==(const OrdersHistorySearch &, const OrdersHistorySearch &) = default;
};

QDebug operator<<(QDebug debug, const OrdersHistorySearch &search);
