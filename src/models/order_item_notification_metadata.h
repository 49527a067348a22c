#pragma once

#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QString>

#include <optional>

// The customer-message state of one item as its metadata keeps it.
class OrderItemNotificationMetadata {
public:
    // A copy of the metadata (an empty object when there is none) in which "customer_sms_status" holds
    // the status when it is exactly "pending", "sent" or "failed" and is removed otherwise, and
    // "customer_sms_sent_at" and "customer_sms_failed_at" hold the two times, each removed when none.
    static Json withStatus(const std::optional<Json> &metadata, const std::optional<DateTime> &failedAt,
                           const std::optional<DateTime> &sentAt, const std::optional<QString> &status);
};
