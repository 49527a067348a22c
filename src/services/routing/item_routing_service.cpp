#include "item_routing_service.h"

#include "database/item_database_service.h"
#include "database/printer_database_service.h"
#include "database/routing_codes.h"
#include "services/routing/pos_import_storage.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/date_time.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QScopeGuard>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The catalogue is read in pages of this many rows.
constexpr qint64 pageSize = 100;

// The text form of the object's value under `key`; empty when it has none.
QString fieldText(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() ? QString() : textForm(*found).value_or(QString());
}

// The routing codes of the first entry for `code` that has a routing list, with the console line of
// each way of finding none.
QStringList codesInRoutes(const Json &routes, const QString &code) {
    const auto items = routes.find("items");
    if (items == routes.end() || !items->is_array()) {
        console(u"getItemRoutingList: No items in routes or items is not a List"_s);
        return {};
    }
    for (const Json &entry : *items) {
        if (!entry.is_object() || trimBlanks(fieldText(entry, "itemId")) != code)
            continue;
        if (const auto list = entry.find("routingList"); list != entry.end() && list->is_array())
            return routingCodesOf(*list);
    }
    console(u"getItemRoutingList: Item "_s + code + u" not found in routes"_s);
    return {};
}

Json routesItem(const Json &catalogueRow) {
    Json item = Json::object();
    for (const char *key : {"itemId", "itemName", "routingList", "tag", "source"})
        item[key] = catalogueRow.at(key);
    return item;
}

} // namespace

struct ItemRoutingService::State {
    PosImportStorage storage;
    ItemDatabaseService itemDb;
    PrinterDatabaseService printerDb;
    // Once set, kept for the life of the service.
    Routes cachedRoutes;
    // True while the routes came from the catalogue, which is then asked first at every look-up.
    bool fromDatabase = false;
    // The load in flight; callers that arrive meanwhile wait for it instead of loading again.
    std::optional<QFuture<void>> routesLoad;
};

ItemRoutingService::ItemRoutingService()
    : _state(std::make_shared<State>()) {}

ItemRoutingService::~ItemRoutingService() = default;

QCoro::Task<QStringList> ItemRoutingService::getItemRoutingList(const QString &itemId) {
    return _routingList(_state, itemId);
}

QCoro::Task<QStringList> ItemRoutingService::getItemRoutingNames(const QString &itemCode) {
    return _routingNames(_state, itemCode);
}

QCoro::Task<QStringList> ItemRoutingService::_routingList(std::shared_ptr<State> state, QString itemId) {
    if (itemId.isEmpty()) {
        console(u"getItemRoutingList: Empty itemId"_s);
        co_return {};
    }
    const QString code = normalizeItemCode(itemId, u"ItemRoutingService");
    if (state->fromDatabase) {
        // The catalogue answers its own failures with an empty list.
        QStringList codes = co_await state->itemDb.getItemRoutingList(code);
        if (!codes.isEmpty())
            co_return codes;
    }
    const Routes routes = co_await _loadRoutes(state);
    if (!routes) {
        console(u"getItemRoutingList: No routes loaded"_s);
        co_return {};
    }
    co_return codesInRoutes(*routes, code);
}

QCoro::Task<QStringList> ItemRoutingService::_routingNames(std::shared_ptr<State> state, QString itemCode) {
    try {
        const QStringList codes = co_await _routingList(state, itemCode);
        if (codes.isEmpty())
            co_return {};
        const QList<Json> printers = co_await state->printerDb.getAllPrinters();
        QStringList names;
        for (const QString &code : codes)
            names.append(printerNameFor(printers, trimBlanks(code)));
        co_return names;
    } catch (const std::exception &error) {
        console(u"Error getting routing names for item "_s + itemCode + u": "_s + errorText(error));
        co_return {};
    }
}

QCoro::Task<ItemRoutingService::Routes> ItemRoutingService::_loadRoutes(std::shared_ptr<State> state) {
    // Copies throughout: QCoro 0.8 moves from a non-const lvalue handed to co_return.
    if (state->cachedRoutes)
        co_return Routes(state->cachedRoutes);
    if (state->routesLoad) {
        const QFuture<void> running = *state->routesLoad;
        co_await running;
        co_return Routes(state->cachedRoutes);
    }
    QPromise<void> promise;
    promise.start();
    state->routesLoad = promise.future();
    // Also on a failure, so the next caller loads anew; the promise then finishes as it goes.
    const auto endLoad = qScopeGuard([&state] { state->routesLoad.reset(); });
    const Routes routes = co_await _readRoutes(state);
    promise.finish();
    co_return routes;
}

QCoro::Task<ItemRoutingService::Routes> ItemRoutingService::_readRoutes(std::shared_ptr<State> state) {
    // The catalogue answers its own failures with a count of 0 or an empty page.
    if (co_await state->itemDb.getItemCount() > 0) {
        state->fromDatabase = true;
        state->cachedRoutes = co_await _routesFromCatalogue(state);
        co_return Routes(state->cachedRoutes);
    }
    // fromDatabase is still false: only a load that found catalogue rows sets it, and that load leaves
    // routes behind for good.
    if (std::optional<Json> file = co_await state->storage.loadItemRoutes())
        state->cachedRoutes = std::make_shared<const Json>(std::move(*file));
    co_return Routes(state->cachedRoutes);
}

QCoro::Task<ItemRoutingService::Routes>
ItemRoutingService::_routesFromCatalogue(std::shared_ptr<State> state) {
    Json items = Json::array();
    for (qint64 offset = 0;; offset += pageSize) {
        const QList<Json> page = co_await state->itemDb.getItemsPaginated(pageSize, offset);
        for (const Json &row : page)
            items.push_back(routesItem(row));
        if (page.size() < pageSize)
            break;
    }
    Json document = Json::object();
    document["generatedAt"] = toJson(DateTime::currentLocal().toIsoString());
    document["items"] = std::move(items);
    document["uniqueRoutingLists"] = Json::array();
    co_return std::make_shared<const Json>(std::move(document));
}
