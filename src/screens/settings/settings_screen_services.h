#pragma once

#include "database/database_service.h"
#include "database/order_repository.h"
#include "screens/settings/settings_screen.h"
#include "services/logs/log_service.h"
#include "services/update/update_service.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"

#include <memory>

// What the settings page works with. Shared with its coroutines, so a wait that outlives the page still
// has them; the database, repository and update service are made by _initializeServices.
struct SettingsScreen::Services {
    const std::shared_ptr<DisplaySettingsService> display = std::make_shared<DisplaySettingsService>();
    const std::shared_ptr<ScreenSettingsService> screen = std::make_shared<ScreenSettingsService>();
    const std::shared_ptr<LogService> logs = std::make_shared<LogService>();
    std::shared_ptr<DatabaseService> database;
    std::shared_ptr<OrderRepository> orders;
    std::shared_ptr<UpdateService> updates;

    // The page's update service for a manifest address; the built-in one for an empty address.
    static std::shared_ptr<UpdateService> updateServiceFor(const QString &manifestUrl,
                                                           const UpdateServiceOptions &options) {
        using namespace std::chrono_literals;
        return std::make_shared<UpdateService>(
            manifestUrl.isEmpty() ? UpdateService::placeholderManifestUrl() : manifestUrl, 86400s, options);
    }
};
