#pragma once

#include "screens/settings/settings_screen.h"

#include <QTest>

#include <memory>

// What the settings page tests share: a page whose callbacks are counted, and the wait for its load.
namespace SettingsPageFixture {

struct Callbacks {
    int settingsChanged = 0;
    QList<AppThemeKey> themes;
};

inline std::unique_ptr<SettingsScreen> openPage(Callbacks &callbacks) {
    return std::make_unique<SettingsScreen>(
        [&callbacks]() -> QCoro::Task<> {
            ++callbacks.settingsChanged;
            co_return;
        },
        [&callbacks](AppThemeKey key) { callbacks.themes.append(key); });
}

[[nodiscard]] inline bool waitForLoad(SettingsScreen &page) {
    return QTest::qWaitFor([&page] { return !page.isLoading(); }, 10000);
}

} // namespace SettingsPageFixture
