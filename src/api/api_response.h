#pragma once

#include "utils/json_helpers.h"

#include <QString>

#include <optional>

// The envelope of almost every JSON answer of the local API: {"success": true, "data": …, "message": …}
// or {"success": false, "error": …}.
struct ApiResponse {
    bool isSuccess = false;
    // Any JSON value; JSON null counts as none.
    std::optional<Json> data{};
    std::optional<QString> errorMessage{};
    std::optional<QString> message{};

    static ApiResponse success(Json data = nullptr, std::optional<QString> message = std::nullopt);
    static ApiResponse error(QString error);

    // "success" first, then "data", "error" and "message", each only when present. A response used up
    // by its conversion hands its data over instead of copying it.
    Json toJson() const &;
    Json toJson() &&;
};
