#pragma once

#include "screens/settings/sections/technician_tab.h"

class SettingsScreen;

// Shows the page's technician tab, unlocks it with the code in force while none is stored (as a user
// types it) and opens the sub-tab. False when a piece of the way is missing or the code did not unlock.
[[nodiscard]] bool showTechnicianSubTab(SettingsScreen &page, TechnicianTab::SubTab subTab);
