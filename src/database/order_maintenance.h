#pragma once

#include "database/database_connection.h"
#include "utils/date_time.h"

#include <QCoroTask>

// Repairs of the stored orders that run as one statement straight on the orders connection, outside
// every database queue: the database itself serialises them with the other writers.
class OrderMaintenance {
public:
    // Every order whose status is not "delivered" (or is null), or whose is_completed is 0 or null,
    // becomes "delivered" and completed, keeps a completion time it has (else takes `now`) and is
    // updated at `now`. Gives the number of changed rows; throws the storage's failure, with no row
    // changed.
    static QCoro::Task<int> markAllDelivered(DatabaseConnection connection, DateTime now);
};
