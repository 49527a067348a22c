#pragma once

#include "preferences/preference_store.h"
#include "screens/settings/settings_screen.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <memory>

// The settings page alone, as the technician tests open it: callbacks counted, the technician tab shown.
namespace TechnicianPageFixture {

struct Opened {
    std::unique_ptr<SettingsScreen> page;
    std::shared_ptr<int> settingsChanged = std::make_shared<int>(0);
};

// Opens a page, waits for its load and shows its technician tab.
inline Opened openLoaded() {
    Opened opened;
    opened.page = std::make_unique<SettingsScreen>(
        [count = opened.settingsChanged]() -> QCoro::Task<> {
            ++*count;
            co_return;
        },
        [](AppThemeKey) {});
    SettingsScreen &page = *opened.page;
    if (!QTest::qWaitFor([&page] { return !page.isLoading(); }, 10000))
        qFatal("the settings page never loaded");
    page.findChild<QTabBar *>(QStringLiteral("settings_tabs"))
        ->setCurrentIndex(SettingsScreen::technicianTab);
    return opened;
}

template<typename T> T *child(const SettingsScreen &page, const QString &name) {
    T *found = page.findChild<T *>(name);
    if (!found)
        qFatal("no %s on the page", qPrintable(name));
    return found;
}

// Types the text into the code field and taps "Unlock".
inline void tryCode(SettingsScreen &page, const QString &text) {
    auto *field = child<QLineEdit>(page, QStringLiteral("technician_code"));
    // Emptied as a user empties it, so the page hears of it.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    child<QAbstractButton>(page, QStringLiteral("technician_unlock"))->click();
}

} // namespace TechnicianPageFixture
