#pragma once

#include "utils/json_helpers.h"

#include <QCoroTask>

#include <optional>

// The fallback routes file "<Documents>/pos_import/routing/item_routes.json", read when the item
// catalogue is empty: a JSON object whose "items" list holds objects with "itemId" and "routingList".
class PosImportStorage {
public:
    // The file's JSON object; none when the file is missing, cannot be read, is not JSON or holds
    // another kind of value. Never fails.
    QCoro::Task<std::optional<Json>> loadItemRoutes() const;
};
