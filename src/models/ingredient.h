#pragma once

#include "utils/json_helpers.h"

#include <QString>

class QDebug;

// An ingredient of an order line; the display lists only those that apply.
struct Ingredient {
    QString id{};
    QString name{};
    double price = 0;
    bool included = false;

    // Lenient; the id comes from "_id", else "itemId". Never throws for a JSON object.
    static Ingredient fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const Ingredient &) const = default;
};

QDebug operator<<(QDebug debug, const Ingredient &ingredient);
