#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The state of an item's "ready" message to the customer, kept as plain text. Any other text, and
// none, mean that no message was attempted.
class CustomerSmsStatus {
public:
    static constexpr QStringView pending = u"pending";
    static constexpr QStringView sent = u"sent";
    static constexpr QStringView failed = u"failed";

    // The status when it is exactly one of the three texts (case-sensitive), none otherwise.
    static std::optional<QString> normalize(const std::optional<QString> &status);
    static bool isSent(const std::optional<QString> &status);
    static bool isFailed(const std::optional<QString> &status);
};
