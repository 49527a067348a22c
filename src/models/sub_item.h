#pragma once

#include "utils/json_helpers.h"

#include <QString>

class QDebug;

// One answer of a question: a modifier of an order line as the ticket shows it.
struct SubItem {
    QString id{};
    QString name{};
    qint64 quantity = 1;
    double price = 0;
    // The answer was chosen; only chosen answers count in the total and are printed on labels.
    bool included = false;

    // Lenient: the price comes from "selected_price", else "price", and may be a text or an object of
    // prices per service method. Throws FormatError when "quantity" is not a number.
    static SubItem fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const SubItem &) const = default;
};

QDebug operator<<(QDebug debug, const SubItem &subItem);
