/*
 * Writes an item's message state into a copy of its metadata, leaving other keys alone. The three
 * values replace the old state as a whole: given "failed" and a failure time but no sent time, an
 * earlier "customer_sms_sent_at" is erased.
 */
#include "order_item_notification_metadata.h"

#include "models/customer_sms_status.h"

namespace {

void setOrRemove(Json &object, const char *key, const std::optional<QString> &text) {
    if (text)
        object[key] = toJson(*text);
    else
        object.erase(key);
}

} // namespace

Json OrderItemNotificationMetadata::withStatus(const std::optional<Json> &metadata,
                                               const std::optional<DateTime> &failedAt,
                                               const std::optional<DateTime> &sentAt,
                                               const std::optional<QString> &status) {
    // Metadata that is not an object, such as a list, is dropped for an empty object, since it
    // cannot take the keys.
    Json updated = metadata && metadata->is_object() ? *metadata : Json::object();
    const auto isoText = [](const std::optional<DateTime> &time) {
        return time ? std::optional(time->toIsoString()) : std::nullopt;
    };
    setOrRemove(updated, "customer_sms_status", CustomerSmsStatus::normalize(status));
    setOrRemove(updated, "customer_sms_sent_at", isoText(sentAt));
    setOrRemove(updated, "customer_sms_failed_at", isoText(failedAt));
    return updated;
}
