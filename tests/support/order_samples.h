#pragma once

#include "database/sql_value.h"
#include "models/order.h"
#include "utils/date_time.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

class DatabaseService;

// Stored orders for the repository tests, and direct access to the orders database beside them.

// 2025-03-01 at 10:00 local time plus the given minutes.
DateTime sampleTime(int minutes);

// An order with the given key (also its order and, with "inv-" in front, its invoice number), created
// at that time, with itemCount items numbered from 1 with the item codes "C1", "C2", ….
Order sampleOrder(const QString &id, const DateTime &createdAt, int itemCount = 2);

// Runs one statement on the orders connection, outside any repository, and gives its rows.
QCoro::Task<QList<SqlRow>> queryOrdersDatabase(std::shared_ptr<DatabaseService> dbService, QString sql,
                                               QList<SqlValue> values = {});
