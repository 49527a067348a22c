#pragma once

#include "utils/json_helpers.h"

#include <QString>

class QDebug;

// The person at the point of sale who took the order.
struct Worker {
    QString name{};
    QString role{};

    // "name" and "role" by their text forms, empty when absent.
    static Worker fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const Worker &) const = default;
};

QDebug operator<<(QDebug debug, const Worker &worker);
