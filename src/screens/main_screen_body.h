#pragma once

#include "models/order.h"
#include "models/ruk_order.h"

#include <QList>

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
    // The held orders as tickets, in the controller's order; an order that fails to convert is left out.
    static QList<RukOrder> displayOrders(const QList<Order> &orders);
};
