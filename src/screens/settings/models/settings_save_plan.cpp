/*
 * Walks the settings rows in saving order and turns the held copies into the changes one save
 * writes, sorted by the service that owns each row. Nothing is stored here; the caller gets the
 * plan to carry out.
 */
#include "settings_save_plan.h"

#include "screens/settings/models/settings_rows.h"
#include "settings/screen_settings_service.h"

SettingsSavePlan settingsSavePlan(const SettingsCopies &copies) {
    SettingsSavePlan plan;
    const ScreenSettingKeys &screen = ScreenSettingKeys::instance();
    forEachSettingsRow(SettingsRowOrder::saving, [&plan, &copies, &screen](const auto &row) {
        QList<SettingChange> &changes = row.owner == SettingsOwner::display ? plan.display : plan.screen;
        const auto stored = storedForm(copies.*row.copy, row.key);
        // Adds no change for this row; the return ends only this row's call, and the walk goes on.
        if (!stored) {
            plan.removeProfileId = true;
            return;
        }
        changes.append(SettingChange::of(row.key, *stored));
        if (row.key.name == screen.customerOrderUpdatesEnabled.name) {
            changes.append(SettingChange::of(
                screen.defaultCustomerNotificationMode,
                ScreenSettingsService::notificationModeFor(copies.customerOrderUpdatesEnabled)));
        }
    });
    return plan;
}
