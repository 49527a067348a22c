/*
 * Chooses which page the body shows and converts orders to tickets, reusing those of unchanged
 * orders from the call before.
 */
#include "main_screen_body.h"

#include "models/order_adapter.h"

MainScreenBody::State MainScreenBody::decide(bool hasController, bool isLoading, qsizetype heldOrders,
                                             qsizetype shownOrders) {
    if (!hasController)
        return State::noController;
    // Held orders win over loading, so a reload keeps the tickets visible. With 3 held and 0
    // converted, the result is conversionError.
    if (heldOrders == 0)
        return isLoading ? State::loading : State::empty;
    return shownOrders == 0 ? State::conversionError : State::grid;
}

namespace {

std::optional<RukOrder> ticketOf(const Order &order) {
    try {
        return OrderAdapter::toRukOrder(order);
    } catch (const std::exception &) {
        // Left out without a message; the error text stands in when none converts.
        return std::nullopt;
    }
}

} // namespace

QList<RukOrder> DisplayOrders::of(const QList<Order> &orders) {
    // Takes the old cache out; entries not moved back below go with it, so orders that left the
    // list are forgotten.
    QHash<QString, Converted> previous = std::exchange(_converted, {});
    QList<RukOrder> shown;
    shown.reserve(orders.size());
    for (const Order &order : orders) {
        const auto found = previous.find(order.id);
        const bool unchanged = found != previous.end() && found->order.sameBesideRawJson(order);
        // A failed conversion is kept too and is not retried until its order changes.
        Converted converted = unchanged ? std::move(*found) : Converted{order, ticketOf(order)};
        if (unchanged)
            previous.erase(found);
        // The comparison ignores the raw JSON, so the cache need not hold it.
        converted.order.rawJson.reset();
        if (converted.ticket)
            shown.append(*converted.ticket);
        _converted.emplace(order.id, std::move(converted));
    }
    return shown;
}
