/*
 * Reads the fallback item routes from disk with a plain blocking read; there is no wait in the
 * coroutine, so the result is ready when the call returns.
 */
#include "pos_import_storage.h"

#include "database/routing_folder.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<Json>> PosImportStorage::loadItemRoutes() const {
    try {
        QFile file(RoutingFolder::filePath(u"item_routes.json"_s));
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        Json routes = parseJson(file.readAll());
        if (routes.is_object())
            co_return routes;
    } catch (const std::exception &) {
        // Unreadable, or not JSON: there are no fallback routes.
    }
    co_return std::nullopt;
}
