#pragma once

#include "database/order_history_row.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

struct Order;
class DateTime;

// A label and its value on an opened history card.
struct OrderHistoryInfoRow {
    QString label{};
    QString value{};

    friend bool operator==(const OrderHistoryInfoRow &, const OrderHistoryInfoRow &) = default;
};

QDebug operator<<(QDebug debug, const OrderHistoryInfoRow &row);

// One item line of an opened card: "2x המבורגר" and the line's price with the order's currency.
struct OrderHistoryItemLine {
    QString text{};
    QString price{};

    friend bool operator==(const OrderHistoryItemLine &, const OrderHistoryItemLine &) = default;
};

QDebug operator<<(QDebug debug, const OrderHistoryItemLine &line);

// What a history card shows, without widgets: the collapsed card from its line, the opened part and the
// JSON text from the order read when it opens, and the copy a restore stores.
struct OrderHistoryCardModel {
    bool completed = false;
    QString title{};
    QStringList subtitleLines{};

    static OrderHistoryCardModel fromRow(const OrderHistoryRow &row);
    // How many subtitle lines fromRow gives, without making them: a list lays out 200 000 lines by it.
    static int subtitleCount(const OrderHistoryRow &row) {
        return 2 + (row.customerName ? 1 : 0) + (row.branchName ? 1 : 0);
    }

    // The rows of the opened card, in their order; a row shown "when set" is there when its field is set,
    // an empty text included.
    static QList<OrderHistoryInfoRow> infoRows(const Order &order);
    // "פריטים (2):"
    static QString itemsTitle(const Order &order);
    static QList<OrderHistoryItemLine> itemLines(const Order &order);
    // The stored JSON form, two spaces a level, other scripts kept as they are.
    static QString jsonText(const Order &order);
    // The order as a restore stores it: preparing, not completed, created and changed now, restored,
    // every item not ready; the rest as stored.
    static Order restoredCopy(const Order &order, const DateTime &now);

    friend bool operator==(const OrderHistoryCardModel &, const OrderHistoryCardModel &) = default;
};
