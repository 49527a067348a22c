// The settings page over the main screen, and what happens when it reports a change or closes.

#include "main_screen.h"

#include "controllers/main_controller.h"
#include "screens/settings/settings_screen.h"
#include "utils/detach.h"
#include "utils/finished_task.h"

using namespace Qt::Literals::StringLiterals;

void MainScreen::_openSettings() {
    const PageNavigator &navigator = _callbacks.navigator;
    // A page that could not be pushed, or not popped again, is not created at all.
    if (!navigator.push || !navigator.pop)
        return;
    const QPointer<MainScreen> self(this);
    // The page may call this after the screen is gone, so the guard is tested at each call; a
    // finished task then gives the page something to await.
    auto *page = new SettingsScreen([self] { return self ? self->_onSettingsChanged() : finishedTask(); },
                                    _callbacks.onThemeChanged);
    page->setNavigator(navigator);
    connect(page, &SettingsScreen::transientMessageRequested, this, &MainScreen::transientMessageRequested);
    connect(page, &SettingsScreen::transientActionRequested, this, &MainScreen::transientActionRequested);
    // With the screen as context object, the slot is dropped once the screen is destroyed, so the
    // plain this is valid here.
    connect(page, &SettingsScreen::finished, this, [this, page](std::optional<bool> result) {
        // Popping comes first, so the page leaves the stack without waiting for the reload. A slot
        // cannot await, so detach takes over the coroutine.
        _callbacks.navigator.pop(page);
        detach(_afterSettingsClosed(result), u"MainScreen: ERROR reloading after the settings page: "_s);
    });
    navigator.push(page);
}

QCoro::Task<> MainScreen::_onSettingsChanged() {
    const QPointer<MainScreen> self(this);
    co_await _reloadSettings();
    // The screen can be destroyed while the reload is suspended, and _source is its member, so the
    // guard comes before any use of it.
    if (!self)
        co_return;
    if (MainController *const controller = _source.mainController())
        co_await controller->loadOrders();
}

// Every way of closing reloads the settings; a restored order first reloads the orders.
QCoro::Task<> MainScreen::_afterSettingsClosed(std::optional<bool> result) {
    const QPointer<MainScreen> self(this);
    // An empty result compares unequal to true, so it skips the orders just as false does.
    if (result == true) {
        if (MainController *const controller = _source.mainController())
            co_await controller->loadOrders();
    }
    if (!self)
        co_return;
    co_await _reloadSettings();
}

// Applied together once every read has finished, so of two overlapping loads the one that finishes
// last stays whole.
QCoro::Task<> MainScreen::_reloadSettings() {
    const QPointer<MainScreen> self(this);
    // Local shared pointers keep both services alive across the awaits, even if the screen goes
    // away.
    const std::shared_ptr<const DisplaySettingsService> display = _source.displaySettingsService();
    const std::shared_ptr<const ScreenSettingsService> screen = _source.screenSettingsService();
    const MainScreenDisplaySettings loaded = co_await MainScreenDisplaySettings::load(display, screen);
    const MainScreenTitleSettings title = co_await MainScreenTitleSettings::load(screen);
    // One check after both awaits is enough, as nothing between them touches the screen. If either
    // load throws, the earlier settings all stay.
    if (!self)
        co_return;
    _applyDisplaySettings(loaded);
    _applyTitleSettings(title);
    _rebuild();
}

// Sets the members only; the caller must rebuild afterwards for them to show.
void MainScreen::_applyTitleSettings(const MainScreenTitleSettings &settings) {
    _screenTitle = settings.screenTitle;
    _showScreenTitle = settings.showScreenTitle;
    _rssFeedUrl = settings.rssFeedUrl;
    _showRssFeed = settings.showRssFeed;
}
