#pragma once

#include "models/ruk_item.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ItemCardServices;

// What an item card of the enlarged ticket shows as its printers, once loaded.
struct ItemPrinters {
    // The names stored with the item when the ticket was saved; none without a stored row.
    std::optional<QString> routingName{};
    QStringList printerNames{};

    friend bool operator==(const ItemPrinters &, const ItemPrinters &) = default;
};

// One line of the routing overview: an item's name as received and its printers' names.
struct RoutingOverviewEntry {
    QString itemName{};
    QStringList printerNames{};

    friend bool operator==(const RoutingOverviewEntry &, const RoutingOverviewEntry &) = default;
};

// How the enlarged ticket finds the kitchen printers of an item. Every look-up runs on the SQLite
// worker; the event loop never waits. Main thread only.
class ItemPrinterNames {
public:
    // The routing names of an item: one trailing "_TA", else "TA", removed from the id; its routing
    // codes in the item catalogue; for each code, trimmed, the name of the first printer (in the
    // printers list's name order) that has a name and lists the code, else the code itself. Names may
    // repeat. The progress lines begin "_getRoutingNames: ". The catalogue and the printers list
    // answer their own failures with empty lists; anything else is thrown.
    static QCoro::Task<QStringList> resolve(std::shared_ptr<ItemCardServices> services, QString itemId);

    // An item card's printers: with a ticket key, the "routing_name" stored for the ticket's item
    // (a failed read writes "_ItemCard: Error loading routing_name from database: " and counts as
    // none); a stored name that is not empty gives its pieces between commas, trimmed, empty ones
    // dropped; otherwise resolve(), whose failure writes "Error getting routing names for item " and
    // gives no names. Never fails.
    static QCoro::Task<ItemPrinters> forItemCard(std::shared_ptr<ItemCardServices> services,
                                                 QString ticketKey, QString itemId);

    // The routing overview: resolve() for each item in order. A failure for one item writes "Error
    // getting printer names for item " with the id and the error, and records it without printers.
    // Never fails.
    static QCoro::Task<QList<RoutingOverviewEntry>>
    forRoutingOverview(std::shared_ptr<ItemCardServices> services, QList<RukItem> items);

    // How many item-card and overview look-ups are running, so a test can let them end before it does.
    static int runningLookUps();

    // The stored "routing_name" of the ticket's item, bound as values, one row at most. Throws the
    // database's error.
    static QCoro::Task<std::optional<QString>> storedRoutingName(std::shared_ptr<ItemCardServices> services,
                                                                 QString ticketKey, QString itemCode);
};

// The enlarged ticket's look-ups over the process's shared database holder (ItemCardServices), so that
// no widget holds a database object: ItemPrinterNames::forItemCard and forRoutingOverview.
QCoro::Task<ItemPrinters> lookUpItemPrinters(QString ticketKey, QString itemId);
QCoro::Task<QList<RoutingOverviewEntry>> lookUpRoutingOverview(QList<RukItem> items);
