#pragma once

#include "models/ruk_item.h"
#include "models/ruk_order.h"

#include <QList>
#include <QString>

#include <set>

// Item numbers, ascending.
using ItemNumberSet = std::set<qint64>;

// When an order in its display form is due a customer message. Only preparation items count (those
// whose total is zero or more), and of their numbers only those above 0; an item without a number
// counts as 0. Stateless.
class OrderNotificationPolicy {
public:
    bool hasPreparationItems(const RukOrder &order) const;
    // False without preparation items.
    bool isFullyReady(const RukOrder &order) const;
    // In the order's item order.
    QList<RukItem> getReadyPreparationItems(const RukOrder &order) const;
    ItemNumberSet getReadyPreparationItemNumbers(const RukOrder &order) const;
    // The numbers the stored list of announced items names, read leniently: pieces between commas are
    // trimmed and those that are no integer are skipped; null or blank names none.
    ItemNumberSet getProgressNotifiedItemNumbers(const RukOrder &order) const;
    // Ready numbers not announced yet.
    ItemNumberSet getNewlyReadyItemNumbers(const RukOrder &order) const;
    // In "in_progress" mode, with preparation items of which some but not all are ready, and at least
    // one ready number not announced yet.
    bool canSendProgressUpdate(const RukOrder &order) const;
    // The announced and the ready numbers together, ascending, joined by "," ("" when there are none).
    QString buildUpdatedProgressReadyItemNumbers(const RukOrder &order) const;
};
