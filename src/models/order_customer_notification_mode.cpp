/*
 * Maps a mode text to one of two known values by an exact, case-sensitive comparison.
 */
#include "order_customer_notification_mode.h"

bool OrderCustomerNotificationMode::isInProgress(const std::optional<QString> &mode) {
    return mode && *mode == inProgress;
}

QString OrderCustomerNotificationMode::normalize(const std::optional<QString> &mode) {
    return (isInProgress(mode) ? inProgress : finalOnly).toString();
}
