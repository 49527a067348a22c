#pragma once

#include "database/item_routing_lookup.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// A routing look-up with fixed answers: the names given for a code (an empty list for any other), or a
// KordalError for a code marked failing. It records every code it was asked for, in order.
class FixedRoutingLookup : public ItemRoutingLookup {
public:
    void setNames(const QString &itemCode, const QStringList &names) { _names.insert(itemCode, names); }
    void setFailing(const QString &itemCode) { _failing.insert(itemCode); }
    const QStringList &askedCodes() const { return _asked; }

    QCoro::Task<QStringList> getItemRoutingNames(const QString &itemCode) override;

private:
    QHash<QString, QStringList> _names;
    QSet<QString> _failing;
    QStringList _asked;
};
