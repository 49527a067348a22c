/*
 * Hands each exchange unchanged to its own LogService, which builds the entry.
 */
#include "api_log_service.h"

void ApiLogService::addLog(const QString &method, const QString &path, std::optional<bool> success,
                           const ApiLogDetails &details) {
    _logService.addApiLog(method, path, success, details);
}
