#pragma once

#include "database/order_history_row.h"
#include "database/sql_value.h"
#include "models/order.h"
#include "models/order_item.h"

#include <QList>
#include <QString>

#include <optional>

// The row form of stored orders and their items in the orders database: the values written for a
// record, and the strict reading of a row back into a record. Readers throw FormatError naming the
// column when a required column is missing or null, a column holds another kind of value, a time does
// not parse, or a JSON column is not a JSON object. Safe on any thread.
class OrderRows {
public:
    // "INSERT OR REPLACE INTO orders" of all 23 columns, one parameter each, in orderValues' order.
    static QString insertOrderSql();
    static QList<SqlValue> orderValues(const Order &order);

    // "INSERT OR REPLACE INTO items" of all 12 columns, in itemValues' order.
    static QString insertItemSql();
    static QList<SqlValue> itemValues(const OrderItem &item, const std::optional<QString> &routingName);

    // The columns a status board shows, for a SELECT list, and a row of them as an order whose other
    // fields keep their defaults (no items).
    static QString boardColumns();
    static Order toBoardOrder(const SqlRow &row);

    // The columns an order history line shows and filters on, for a SELECT list, and a row of them as
    // that line with its texts lowered; the columns are read as strictly as toOrder reads them.
    static QString historyColumns();
    static OrderHistoryRow toHistoryRow(const SqlRow &row);

    // An orders row with the order's items (read beforehand).
    static Order toOrder(const SqlRow &row, QList<OrderItem> items);
    // An items row with its routing name and the customer-message state its metadata holds (the
    // metadata itself goes onto the item unchanged).
    static OrderItem toItem(const SqlRow &row);
    // An items row without its routing name and message state, which stay empty.
    static OrderItem toPlainItem(const SqlRow &row);

    // A row as one line of JSON text, for console lines about rows that did not read.
    static QString describe(const SqlRow &row);
};
