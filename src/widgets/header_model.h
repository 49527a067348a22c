#pragma once

#include "models/ruk_order.h"

#include <QDebug>
#include <QList>
#include <QString>

#include <optional>

// What the main screen's header shows besides the running clock. The counts are none when they are 0,
// and then their label is absent.
struct HeaderModel {
    QString title{};
    bool isDbHealthy = false;
    bool isStatusScreenActive = false;
    std::optional<int> readyCount{};
    std::optional<int> openCount{};

    // A ticket is ready for pickup when its flag is set, its status is "waiting_for_pickup", or it is
    // completed and not "delivered"; a delivered ticket counts in neither.
    static bool isReadyForPickup(const RukOrder &order);
    static bool isDelivered(const RukOrder &order);
    // The counts of the tickets shown; both none while there is no controller or it is loading.
    void countTickets(bool controllerLoaded, const QList<RukOrder> &orders);

    friend bool operator==(const HeaderModel &, const HeaderModel &) = default;
};

QDebug operator<<(QDebug debug, const HeaderModel &model);
