#pragma once

#include "models/ruk_order.h"

#include <QCoroTask>

#include <functional>

// Marks an order ready for pickup and saves it, for the ticket card's manual mode.
class ReadyForPickupHandler {
public:
    using SaveOrder = std::function<QCoro::Task<>(RukOrder)>;

    // Puts the marked copy (ready for pickup, completed now, status "waiting_for_pickup") into the card
    // through onLocalUpdate, then starts onOrderUpdated with it and, once that has finished (whether it
    // failed or not), onReadyForPickup. Returns at once. A failing first save writes its console line and
    // the second save still runs; the second save's failure goes to the console too.
    void handleReadyForPickup(const RukOrder &order, SaveOrder onOrderUpdated, SaveOrder onReadyForPickup,
                              const std::function<void(const RukOrder &)> &onLocalUpdate) const;
};
