#pragma once

#include "models/ruk_item.h"
#include "models/ruk_order.h"

#include <QList>
#include <QString>

// The fixed texts of the progress message (Hebrew) and of the message for one ready item (English).
// The final "ready" message comes from the configurable template instead. Stateless.
class OrderNotificationMessageBuilder {
public:
    // Three lines: the order's invoice id, the names of the given items (trimmed, blank ones left out;
    // a fixed phrase when none remains) and that more items are still being prepared.
    QString buildProgressUpdateMessage(const RukOrder &order, const QList<RukItem> &readyItems) const;
    // Two lines: the order's invoice id and the item's trimmed name (a fixed phrase when it is blank).
    QString buildReadyItemMessage(const RukItem &item, const RukOrder &order) const;
};
