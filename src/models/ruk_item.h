#pragma once

#include "ingredient.h"
#include "question.h"
#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QList>
#include <QString>

#include <optional>

class QDebug;

// One line of an intake order: a dish or product with its questions, ingredients, comment, and the
// kitchen's and the customer message's state of the line. Treated as immutable: change it through
// copyWith.
struct RukItem {
    // Each field that is given replaces the item's; a field cannot be cleared through it.
    struct Changes {
        std::optional<bool> rukPrinted{};
        std::optional<QString> customerSmsStatus{};
        std::optional<bool> isReady{};
    };

    QString id{};
    QString name{};
    qint64 quantity = 1;
    double price = 0;
    std::optional<QString> descriptionEn{};
    std::optional<QString> priceSelector{};
    std::optional<QString> comment{};
    QList<Question> mandatory{};
    QList<Question> optional{};
    QList<Ingredient> ingredients{};
    bool isReady = false;
    bool rukPrinted = false;
    std::optional<qint64> itemNumber{};
    std::optional<QString> customerSmsStatus{};
    std::optional<DateTime> customerSmsSentAt{};
    std::optional<DateTime> customerSmsFailedAt{};

    // An object with "Code", "Name" and "Price" is read as a newer-format line (fromJsonNewFormat),
    // any other by the older keys. Throws FormatError for a wrong container kind or a non-number
    // "quantity" or "itemNumber".
    static RukItem fromJson(const Json &map);
    // A newer-format line, its flat "Modifiers" grouped into optional questions and comment lines.
    // Throws FormatError for a wrong container kind or a non-number "Quantity" or "ItemNumber".
    static RukItem fromJsonNewFormat(const Json &map);
    Json toJson() const;

    RukItem copyWith(const Changes &changes) const;
    // price × quantity plus, for every chosen answer of every question, its price × its quantity ×
    // the line's quantity. Question prices and ingredients do not count.
    double totalPrice() const;
    bool hasCustomerSmsSent() const;
    bool hasCustomerSmsFailure() const;

    bool operator==(const RukItem &) const = default;
};

QDebug operator<<(QDebug debug, const RukItem &item);
