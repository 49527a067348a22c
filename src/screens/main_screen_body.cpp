#include "main_screen_body.h"

#include "models/order_adapter.h"

MainScreenBody::State MainScreenBody::decide(bool hasController, bool isLoading, qsizetype heldOrders,
                                             qsizetype shownOrders) {
    if (!hasController)
        return State::noController;
    if (heldOrders == 0)
        return isLoading ? State::loading : State::empty;
    return shownOrders == 0 ? State::conversionError : State::grid;
}

QList<RukOrder> MainScreenBody::displayOrders(const QList<Order> &orders) {
    QList<RukOrder> shown;
    shown.reserve(orders.size());
    for (const Order &order : orders) {
        try {
            shown.append(OrderAdapter::toRukOrder(order));
        } catch (const std::exception &) {
            // Left out without a message; the error text stands in when none converts.
        }
    }
    return shown;
}
