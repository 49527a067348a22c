#pragma once

#include "models/ruk_order.h"
#include "services/logs/api_log_service.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// Forwards a new order to the external ordering endpoint: one JSON POST in the external order format,
// authenticated by the "x-api-key" header. The certificate is verified against the system's trust
// store, and no redirect is followed (a 3xx answer is a failure), so the key goes to the configured
// address only. Every outcome is written to the console and the application log.
class ExternalApiClient {
public:
    static constexpr std::chrono::milliseconds defaultTransferTimeout = std::chrono::seconds(30);

    // Sends the order, once at most, and gives true when the endpoint answered with a status from 200
    // to 299. Never fails: an empty address or key, an address that does not parse, a refused
    // connection, a TLS failure, a broken answer, an answer over 64 KiB and an exchange that is not
    // complete within transferTimeout (however its bytes come) all give false with their console lines
    // and one log entry; when the order had gone out whole, the entry says its outcome is unknown and it
    // is not sent again. The key is never printed or logged.
    static QCoro::Task<bool> sendOrder(QString apiKey, QString url, std::optional<QString> chainId,
                                       ApiLogService apiLogService, RukOrder order,
                                       std::optional<QString> storeId,
                                       std::chrono::milliseconds transferTimeout = defaultTransferTimeout);

private:
    friend struct ExternalApiClientTestAccess;

    // The order in the external order format; a chain or store that is none is sent as "".
    static Json _convertToExternalOrderFormat(const RukOrder &order, const std::optional<QString> &chainId,
                                              const std::optional<QString> &storeId);
};
