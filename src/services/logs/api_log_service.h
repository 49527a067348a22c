#pragma once

#include "log_service.h"

// Turns one HTTP exchange of the local server or of an outbound client into an application-log entry.
class ApiLogService {
public:
    // Logs the exchange through its own LogService (see LogService::addApiLog); returns once it is
    // appended, which happens on the spot.
    void addLog(const QString &method, const QString &path, std::optional<bool> success,
                const ApiLogDetails &details = {});

private:
    LogService _logService;
};
