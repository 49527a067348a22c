#pragma once

#include "models/order_item.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class DatabaseQueue;
class DatabaseService;

// Item-level access to the items table without loading whole orders. An item is addressed by its
// order's key (items.order_id, equal to orders.id) and its item number; that pair is not unique in
// the table. Both operations are entries of the given queue and fail with the database's error. Main
// thread only.
class ItemRepository {
public:
    // Neither may be null.
    ItemRepository(std::shared_ptr<DatabaseService> dbService, std::shared_ptr<DatabaseQueue> queue);

    // Marks every item of the pair ready (with the current time) or not ready (ready_at cleared) and
    // moves its order's updated_at to the same time, in one transaction. A pair without rows changes no
    // item and still moves the order's updated_at.
    QCoro::Task<> updateItemReadyStatus(QString orderId, qint64 itemNumber, bool isReady);

    // The first item of the pair, or none; without its routing name and message state. A row that does
    // not read fails with FormatError.
    QCoro::Task<std::optional<OrderItem>> getItemByOrderAndNumber(QString orderId, qint64 itemNumber);

private:
    std::shared_ptr<DatabaseService> _dbService;
    std::shared_ptr<DatabaseQueue> _queue;
};
