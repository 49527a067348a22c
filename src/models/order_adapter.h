#pragma once

#include "order.h"
#include "ruk_order.h"

#include <QString>

// Converts between the intake and display form of an order and its stored form. Everything of an
// intake line that has no column of its own travels in the stored item's metadata; what the intake
// JSON held beyond the columns and the metadata (cashier, source, the point of sale's order numbers,
// sale type, rounding) lives only in the raw JSON and does not come back.
class OrderAdapter {
public:
    // The stored order, with the current local time as its update time. Lines without an item
    // number are numbered by their position from 1; lines that share a number share a stored id.
    static Order fromRukOrder(const RukOrder &order);
    // Throws FormatError when an item's metadata holds a list or text of the wrong kind, or an answer
    // in it is refused.
    static RukOrder toRukOrder(const Order &order);

    // The order id when it is not empty, else the invoice id.
    static QString orderKey(const RukOrder &order);
};
