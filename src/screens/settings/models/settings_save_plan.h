#pragma once

#include "screens/settings/models/settings_copies.h"
#include "settings/settings_store_selector.h"

#include <QList>

// What one complete save writes, in the saving order: one several-key write per settings service, and
// the first gateway's profile ID removed on its own when its text is no number. The customer-updates
// flag brings the default notification mode it stands for along, as its setter does.
struct SettingsSavePlan {
    QList<SettingChange> display;
    QList<SettingChange> screen;
    bool removeProfileId = false;
};

SettingsSavePlan settingsSavePlan(const SettingsCopies &copies);
