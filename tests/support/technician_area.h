#pragma once

#include "screens/settings/sections/technician_tab.h"

class SettingsScreen;

// Shows the settings page's technician tab, unlocks it with the built-in access code and shows that
// sub-tab; false when the area did not unlock.
bool openTechnicianSubTab(SettingsScreen &page, TechnicianTab::SubTab subTab);
