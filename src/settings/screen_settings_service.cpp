/*
 * Handles the settings that need more than a plain read or write of one key: an address whose
 * empty text means none, an entry that is removed when none is set, and an updates flag tied to
 * the notification mode. The flag's getter falls back on the mode and its setter writes both.
 */
#include "screen_settings_service.h"

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<QString>> ScreenSettingsService::getUpdateServerUrl() const {
    const QString url = co_await get(keys().updateServerUrl);
    if (url.isEmpty())
        co_return std::nullopt;
    co_return url;
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsProfileId(std::optional<int> value) {
    if (value)
        return set(keys().activeTrailSmsProfileId, *value);
    return _settings.remove(keys().activeTrailSmsProfileId);
}

// Both reads start before the first wait, so the object may go meanwhile.
QCoro::Task<bool> ScreenSettingsService::getCustomerOrderUpdatesEnabled() const {
    QCoro::Task<std::optional<bool>> stored = find(keys().customerOrderUpdatesEnabled);
    QCoro::Task<QString> mode = getDefaultCustomerNotificationMode();
    // Tests whether an entry exists, not its value: a stored false is returned as false and does
    // not fall back on the mode.
    if (const std::optional<bool> enabled = co_await stored)
        co_return *enabled;
    const QString notificationMode = co_await mode;
    co_return customerOrderUpdatesFor(notificationMode);
}

// Must stay the inverse of customerOrderUpdatesFor: true gives "in_progress", which reads back as
// true, and false gives "final_only", which reads back as false.
QString ScreenSettingsService::notificationModeFor(bool updatesEnabled) {
    return updatesEnabled ? u"in_progress"_s : u"final_only"_s;
}

QCoro::Task<> ScreenSettingsService::setCustomerOrderUpdatesEnabled(bool value) {
    QCoro::Task<> flag = set(keys().customerOrderUpdatesEnabled, value);
    QCoro::Task<> mode = setDefaultCustomerNotificationMode(notificationModeFor(value));
    co_await flag;
    co_await mode;
}
