#pragma once

#include "database/item_routing_lookup.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

// Finds the point-of-sale printers an item code is routed to. Routing codes come from the item
// catalogue, else from a routes document loaded once per service (the whole catalogue read in pages,
// or the fallback routes file when the catalogue is empty); printer names from the printers list.
// Callers that ask while the routes document is loading all wait for that one load. Once loaded from
// the catalogue, every look-up asks the catalogue first, so items imported later are found; once
// loaded from the file, the catalogue is not asked again. Main thread only. A service may be destroyed
// while one of its look-ups runs; the look-up still finishes.
class ItemRoutingService : public ItemRoutingLookup {
public:
    ItemRoutingService();
    ~ItemRoutingService() override;
    ItemRoutingService(const ItemRoutingService &) = delete;
    ItemRoutingService &operator=(const ItemRoutingService &) = delete;

    // The routing codes of an item code ("1234_TA" and "1234TA" look up "1234"), possibly empty. Never
    // fails: every failure ends in an empty list and a console line.
    QCoro::Task<QStringList> getItemRoutingList(const QString &itemId);

    // For each routing code of the item, the name of the first printer (by name) that carries it, or
    // the code itself when none does; possibly empty. Never fails.
    QCoro::Task<QStringList> getItemRoutingNames(const QString &itemCode) override;

private:
    struct State;
    using Routes = std::shared_ptr<const Json>;

    static QCoro::Task<QStringList> _routingList(std::shared_ptr<State> state, QString itemId);
    static QCoro::Task<QStringList> _routingNames(std::shared_ptr<State> state, QString itemCode);
    // The routes document, or none; at most one load runs at a time.
    static QCoro::Task<Routes> _loadRoutes(std::shared_ptr<State> state);
    static QCoro::Task<Routes> _readRoutes(std::shared_ptr<State> state);
    static QCoro::Task<Routes> _routesFromCatalogue(std::shared_ptr<State> state);

    std::shared_ptr<State> _state;
};
