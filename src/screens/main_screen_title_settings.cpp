/*
 * Reads the title and ticker settings from the screen settings service one await at a time, and
 * hands them back only when every read has succeeded.
 */
#include "main_screen_title_settings.h"

#include "settings/screen_settings_service.h"

QCoro::Task<MainScreenTitleSettings>
MainScreenTitleSettings::load(std::shared_ptr<const ScreenSettingsService> settings) {
    MainScreenTitleSettings loaded;
    loaded.screenTitle = co_await settings->getScreenTitle();
    loaded.showScreenTitle = co_await settings->getShowScreenTitle();
    loaded.rssFeedUrl = co_await settings->getRssFeedUrl();
    loaded.showRssFeed = co_await settings->getShowRssFeed();
    co_return loaded;
}
