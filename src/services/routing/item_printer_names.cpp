/*
 * Finds the printer names for one item card or for a whole list of items. A card first tries the
 * routing name stored with its ticket and turns to the catalogue and the printers list only when
 * that gives nothing; the overview goes to the catalogue for each item. Both catch standard
 * exceptions from these look-ups, write them to the console and still return a result. The
 * database services come in as a shared pointer, which keeps them alive across the waits.
 */
#include "item_printer_names.h"

#include "database/routing_codes.h"
#include "database/sqlite_connection.h"
#include "services/routing/item_card_services.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/scoped_count.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const auto progress = u"_getRoutingNames"_s;

void writeProgress(const QString &line) {
    console(progress + u": "_s + line);
}

QString listed(const QStringList &texts) {
    return u'[' + texts.join(u", "_s) + u']';
}

// A plain int is enough because look-ups start and resume on the main thread.
int running = 0;

} // namespace

QCoro::Task<QStringList> ItemPrinterNames::resolve(std::shared_ptr<ItemCardServices> services,
                                                   QString itemId) {
    const QString code = normalizeItemCode(itemId, progress);
    const QStringList codes = co_await services->catalogue.getItemRoutingList(code);
    // Without codes the printers list is not read at all.
    if (codes.isEmpty()) {
        writeProgress(u"No routing codes found for item "_s + code);
        co_return {};
    }
    writeProgress(u"Routing codes for item "_s + code + u": "_s + listed(codes));
    const QList<Json> printers = co_await services->printers.getAllPrinters();
    writeProgress(u"Loaded "_s + QString::number(printers.size()) + u" printers"_s);
    QStringList names;
    for (const QString &listedCode : codes) {
        const QString trimmed = trimBlanks(listedCode);
        writeProgress(u"Looking up routing code: "_s + trimmed);
        const QString name = printerNameFor(printers, trimmed);
        // printerNameFor answers with the code itself when no printer matches, so equality is
        // taken as "not found".
        if (name == trimmed)
            writeProgress(u"Printer not found for routing code: "_s + trimmed + u", using code as name"_s);
        else
            writeProgress(u"Found printer "_s + name + u" for routing code: "_s + trimmed);
        names.append(name);
    }
    writeProgress(u"Printer names for item "_s + code + u": "_s + listed(names));
    co_return names;
}

QCoro::Task<std::optional<QString>>
ItemPrinterNames::storedRoutingName(std::shared_ptr<ItemCardServices> services, QString ticketKey,
                                    QString itemCode) {
    const DatabaseConnection db = co_await services->orders.database();
    // The key and the code are captured by value, so the work owns its inputs while it runs on the
    // worker.
    const auto work = [ticketKey, itemCode](SqliteConnection &sqlite) {
        return sqlite.query(u"SELECT routing_name FROM items WHERE order_id = ? AND item_code = ? LIMIT 1"_s,
                            {ticketKey, itemCode});
    };
    const QList<SqlRow> rows = co_await db.run(work);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().values().value(0).text();
}

QCoro::Task<ItemPrinters> ItemPrinterNames::forItemCard(std::shared_ptr<ItemCardServices> services,
                                                        QString ticketKey, QString itemId) {
    // Lives in the coroutine frame, so the look-up stays counted across its waits and is uncounted
    // on every way out.
    const ScopedCount counted(running);
    ItemPrinters found;
    if (!ticketKey.isEmpty()) {
        try {
            // The id is bound as received, whereas resolve() normalises it before asking the
            // catalogue.
            found.routingName = co_await storedRoutingName(services, ticketKey, itemId);
        } catch (const std::exception &error) {
            console(u"_ItemCard: Error loading routing_name from database: "_s + errorText(error));
        }
    }
    // Both a missing and an empty stored name lead on to resolve(). A stored "Grill, Bar" gives
    // Grill and Bar and ends here, without a catalogue read.
    if (found.routingName && !found.routingName->isEmpty()) {
        found.printerNames = splitRoutingCodes(*found.routingName);
        co_return found;
    }
    try {
        found.printerNames = co_await resolve(services, itemId);
    } catch (const std::exception &error) {
        // A stored name that was read but empty remains in the result; only the printer names are
        // left empty.
        console(u"Error getting routing names for item "_s + itemId + u": "_s + errorText(error));
    }
    co_return found;
}

QCoro::Task<QList<RoutingOverviewEntry>>
ItemPrinterNames::forRoutingOverview(std::shared_ptr<ItemCardServices> services, QList<RukItem> items) {
    const ScopedCount counted(running);
    QList<RoutingOverviewEntry> entries;
    // Items are resolved one after another, so entries keep the order of `items`, and the printers
    // list is read again for each item that has codes.
    for (const RukItem &item : items) {
        RoutingOverviewEntry entry{item.name, {}};
        try {
            entry.printerNames = co_await resolve(services, item.id);
        } catch (const std::exception &error) {
            console(u"Error getting printer names for item "_s + item.id + u": "_s + errorText(error));
        }
        // Outside the try block, so an item whose look-up failed still gets its line.
        entries.append(std::move(entry));
    }
    co_return entries;
}

// Counts forItemCard() and forRoutingOverview() only; a direct call of resolve() or
// storedRoutingName() does not show here.
int ItemPrinterNames::runningLookUps() {
    return running;
}

// The shared holder is fetched during the call itself, so the caller must already be on the main
// thread.
QCoro::Task<ItemPrinters> lookUpItemPrinters(QString ticketKey, QString itemId) {
    return ItemPrinterNames::forItemCard(ItemCardServices::shared(), std::move(ticketKey), std::move(itemId));
}

QCoro::Task<QList<RoutingOverviewEntry>> lookUpRoutingOverview(QList<RukItem> items) {
    return ItemPrinterNames::forRoutingOverview(ItemCardServices::shared(), std::move(items));
}
