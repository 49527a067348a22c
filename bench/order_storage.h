#pragma once

#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/item_repository.h"
#include "database/order_repository.h"
#include "support/fixed_routing_lookup.h"

#include <QCoroTask>

#include <memory>

// The orders database of the benchmark's HOME, emptied, with its queue and repositories; the items are
// routed to no printer.
struct OrderStorage {
    OrderStorage() { QCoro::waitFor(dbService->resetDatabase()); }

    const std::shared_ptr<DatabaseService> dbService = std::make_shared<DatabaseService>();
    const std::shared_ptr<DatabaseQueue> dbQueue = std::make_shared<DatabaseQueue>();
    const std::shared_ptr<OrderRepository> orders =
        std::make_shared<OrderRepository>(dbService, dbQueue, std::make_shared<FixedRoutingLookup>());
    const std::shared_ptr<ItemRepository> items = std::make_shared<ItemRepository>(dbService, dbQueue);
};
