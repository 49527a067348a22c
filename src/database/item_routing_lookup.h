#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// What the order repository asks when it saves an item: the names of the point-of-sale printers an
// item code is routed to. `ItemRoutingService` answers it from the catalogue; tests give fixed answers.
class ItemRoutingLookup {
public:
    virtual ~ItemRoutingLookup() = default;

    // Possibly empty; never fails (a failure ends in an empty list and a console line).
    virtual QCoro::Task<QStringList> getItemRoutingNames(const QString &itemCode) = 0;
};
