#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How the customer of an order is kept informed: one message when the whole order is ready (the
// default), or progress messages as items become ready, then the final one.
class OrderCustomerNotificationMode {
public:
    static constexpr QStringView finalOnly = u"final_only";
    static constexpr QStringView inProgress = u"in_progress";

    // True only for exactly "in_progress".
    static bool isInProgress(const std::optional<QString> &mode);
    // "in_progress" for exactly that text, "final_only" for anything else and for none.
    static QString normalize(const std::optional<QString> &mode);
};
