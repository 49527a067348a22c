#pragma once

#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QString>

#include <optional>

class QDebug;

// The stored form of one order line: a row of the "items" table, plus its customer-message state,
// which is kept in the metadata. Treated as immutable: change it through copyWith.
struct OrderItem {
    // Each field that is given replaces the item's; a field cannot be cleared through it.
    struct Changes {
        std::optional<DateTime> customerSmsFailedAt{};
        std::optional<DateTime> customerSmsSentAt{};
        std::optional<QString> customerSmsStatus{};
        std::optional<bool> isReady{};
        std::optional<Json> metadata{};
    };

    QString id{};
    QString orderId{};
    qint64 itemNumber = 0;
    QString itemCode{};
    QString name{};
    qint64 quantity = 1;
    double price = 0;
    bool isReady = false;
    std::optional<DateTime> readyAt{};
    DateTime createdAt{};
    std::optional<Json> metadata{};
    std::optional<QString> routingName{};
    std::optional<QString> customerSmsStatus{};
    std::optional<DateTime> customerSmsSentAt{};
    std::optional<DateTime> customerSmsFailedAt{};

    // Strict: throws FormatError when a required key is missing or of another kind, an optional one
    // is of another kind, or a time text does not parse.
    static OrderItem fromJson(const Json &map);
    // Ten fixed keys, then "metadata", "routing_name" and the three message keys when present.
    Json toJson() const;
    // The same form through a JsonTreeWriter or a JsonTextWriter.
    template<typename Writer> void writeJson(Writer &writer) const;

    OrderItem copyWith(const Changes &changes) const;
    bool hasCustomerSmsSent() const;

    // The order key, "-" and the item number: A17 and 3 give A17-3.
    static QString generateId(const QString &orderKey, qint64 itemNumber);

    bool operator==(const OrderItem &) const = default;
};

QDebug operator<<(QDebug debug, const OrderItem &item);
