/*
 * Passes an order to ExternalApiClient::sendOrder once the settings allow it: the switch is read
 * first, and the address, key and ids only when it is on. The result of sendOrder is not used
 * here.
 */
#include "order_forwarding_service.h"

#include "services/forwarding/external_api_client.h"
#include "services/logs/api_log_service.h"
#include "settings/screen_settings_service.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty setting counts as not set: "" gives none, "12" stays "12".
std::optional<QString> givenText(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

OrderForwardingService::OrderForwardingService(std::shared_ptr<const ScreenSettingsService> settings)
    : _settings(std::move(settings)) {}

// The console lines name the client, as they always have: operators search the console by that name.
QCoro::Task<> OrderForwardingService::forward(RukOrder order) const {
    // An exception from a settings read surfaces at its co_await and ends here, so the order is
    // dropped with one console line and the caller goes on.
    try {
        const ScreenSettingsService &settings = *_settings;
        if (!co_await settings.getExternalApiEnabled())
            co_return;
        const QString url = co_await settings.getExternalApiUrl();
        const QString key = co_await settings.getExternalApiKey();
        const QString chainId = co_await settings.getExternalApiChainId();
        const QString storeId = co_await settings.getExternalApiStoreId();
        // Checked before the client is called, so an incomplete setup leaves no application log
        // entry, which sendOrder would write for each order.
        if (url.isEmpty() || key.isEmpty()) {
            console(u"ExternalApiClient: API URL or Key is empty, skipping send"_s);
            co_return;
        }
        const ApiLogService forwardLog;
        co_await ExternalApiClient::sendOrder(key, url, givenText(chainId), forwardLog, std::move(order),
                                              givenText(storeId));
    } catch (const std::exception &error) {
        console(u"ExternalApiClient: Error sending order: "_s + errorText(error));
    }
}
