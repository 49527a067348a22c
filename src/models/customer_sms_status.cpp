/*
 * Reduces a free-form status to one of the three known texts or none, and compares only that
 * reduced value, so an unknown text is neither sent nor failed.
 */
#include "customer_sms_status.h"

std::optional<QString> CustomerSmsStatus::normalize(const std::optional<QString> &status) {
    if (status && (*status == pending || *status == sent || *status == failed))
        return status;
    return std::nullopt;
}

bool CustomerSmsStatus::isSent(const std::optional<QString> &status) {
    return normalize(status) == sent;
}

bool CustomerSmsStatus::isFailed(const std::optional<QString> &status) {
    return normalize(status) == failed;
}
