#pragma once

#include "models/order.h"
#include "models/ruk_order.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the main screen's body shows, decided at every rebuild and every notification of the main
// controller.
struct MainScreenBody {
    enum class State {
        // A centred progress indicator: no controller yet, or it loads and holds no orders.
        noController,
        loading,
        // "אין הזמנות כרגע", the database line and the reload button.
        empty,
        // Orders are held but none could be converted for display.
        conversionError,
        // The grid with its layers.
        grid,
    };

    static State decide(bool hasController, bool isLoading, qsizetype heldOrders, qsizetype shownOrders);
};

// The held orders as tickets, in the controller's order; an order that fails to convert is left out.
// An order equal to the one converted last time under its key keeps that ticket, so a reload converts
// only the orders it changed (the controller reads twenty, 20 times a second under a busy night). The
// raw JSON is neither kept nor compared: no ticket reads it, and comparing it was most of a reload's
// conversion.
class DisplayOrders {
public:
    QList<RukOrder> of(const QList<Order> &orders);

private:
    struct Converted {
        // Without its raw JSON.
        Order order;
        // None when the order does not convert.
        std::optional<RukOrder> ticket;
    };
    // The orders of the last call only.
    QHash<QString, Converted> _converted;
};
