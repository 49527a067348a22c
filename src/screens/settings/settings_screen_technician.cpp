// The settings page's technician tab: the lock, the change handlers of its sub-tabs, the window mode
// and the update section's address, check and install.

#include "settings_screen.h"

#include "l10n/app_localizations.h"
#include "preferences/preference_store.h"
#include "screens/settings/models/integrations_model.h"
#include "screens/settings/sections/icon_text_button.h"
#include "screens/settings/sections/integrations_sub_tab.h"
#include "screens/settings/sections/languages_data_sub_tab.h"
#include "screens/settings/sections/maintenance_section.h"
#include "screens/settings/sections/technician_tab.h"
#include "screens/settings/sections/update_section.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen_services.h"
#include "screens/settings/settings_style.h"
#include "settings/technician_access_code.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "widgets/kit/icons.h"
#include "widgets/window_control.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The sub-tabs' own signals can only be connected once those widgets exist, so each built signal
// leads to the method that wires that sub-tab. These connections are made after the constructor
// returns, so a built signal emitted inside it would be missed. The maintenance sub-tab comes from
// the callback instead and is wired where it is made.
TechnicianTab *SettingsScreen::_buildTechnicianTab() {
    auto *tab = new TechnicianTab([this] { return _buildMaintenanceSubTab(); }, _tabBodies);
    // Typing only records the code; it is judged when unlockRequested arrives.
    connect(tab, &TechnicianTab::accessCodeTyped, this,
            [this](const QString &text) { _fields.accessCode = text; });
    connect(tab, &TechnicianTab::unlockRequested, this, &SettingsScreen::_unlockTechnicianSettings);
    connect(tab, &TechnicianTab::integrationsBuilt, this, &SettingsScreen::_connectIntegrations);
    connect(tab, &TechnicianTab::smsBuilt, this, &SettingsScreen::_connectSmsSubTab);
    connect(tab, &TechnicianTab::languagesDataBuilt, this, &SettingsScreen::_connectLanguagesDataSubTab);
    return tab;
}

// Has to run once for each sub-tab built: Qt keeps duplicate connections, so a second call with
// the same widget would run every handler twice per signal.
void SettingsScreen::_connectIntegrations(IntegrationsSubTab *integrations) {
    connect(integrations, &IntegrationsSubTab::switchToggled, this, &SettingsScreen::_toggleTechnicianSwitch);
    connect(integrations, &IntegrationsSubTab::statusModeChosen, this, &SettingsScreen::_chooseStatusMode);
    connect(integrations, &IntegrationsSubTab::textTyped, this, &SettingsScreen::_typeTechnicianText);
    // Taken only by the general tab's save button and by leaving.
    connect(integrations, &IntegrationsSubTab::apiPortTyped, this,
            [this](const QString &text) { _fields.apiPort = text; });
    connect(integrations, &IntegrationsSubTab::borderlessToggled, this, [this](bool on) {
        detach(_applyFullscreenBorderless(on), u"SettingsScreen: Failed to apply fullscreen: "_s);
    });
    _connectPrinterSection(integrations->printerSection());
    UpdateSection *update = integrations->updateSection();
    connect(update, &UpdateSection::addressTyped, this, &SettingsScreen::_changeUpdateServerUrl);
    connect(update, &UpdateSection::checkRequested, this,
            [this] { detach(_checkForUpdates(), u"SettingsScreen: Error checking for updates: "_s); });
    connect(update, &UpdateSection::installRequested, this,
            [this] { detach(_installUpdate(), u"SettingsScreen: Error installing the update: "_s); });
}

QWidget *SettingsScreen::_buildMaintenanceSubTab() {
    auto *section = new MaintenanceSection(this, nullptr);
    connect(section, &MaintenanceSection::lockRequested, this, &SettingsScreen::_lockTechnicianSettings);
    return section;
}

// Read at every attempt, so a code set while the page is open counts; the code never leaves this call.
void SettingsScreen::_unlockTechnicianSettings() {
    // The result replaces the whole lock state, whichever way the attempt went. The typed code
    // stays in _fields until _lockTechnicianSettings clears it.
    _technicianLock = TechnicianLock::afterAttempt(_fields.accessCode,
                                                   TechnicianAccessCode::read(PreferenceStore::instance()));
    _refresh();
}

void SettingsScreen::_lockTechnicianSettings() {
    _technicianLock = {};
    // Left in place, the old code would be submitted again by the next unlock request without
    // anyone typing it.
    _fields.accessCode.clear();
    _refresh();
}

void SettingsScreen::_toggleTechnicianSwitch(const IntegrationsSwitch &control, bool on) {
    SettingsCopies copies = _held.copies;
    // The control carries a pointer to the member it edits, so this one handler serves every such
    // switch. The edit is made on a local copy, and _held is left to _keepAndSave.
    copies.*control.copy = on;
    _keepAndSave(copies);
}

void SettingsScreen::_chooseStatusMode(const QString &mode) {
    SettingsCopies copies = _held.copies;
    copies.statusMode = mode;
    _keepAndSave(copies);
}

// Each keystroke starts a complete save with the text as typed; the page is not refreshed, so the field
// keeps its cursor.
void SettingsScreen::_typeTechnicianText(const IntegrationsTextField &control, const QString &text) {
    // Both halves go in and both come back, and both are put back before the save starts, because
    // _saveSettings builds its plan from _held.copies and takes the SMS test number from _fields.
    // Typing "80" into an empty field therefore starts two saves, the first with "8" and the
    // second with "80". Before a load has succeeded the text is kept here but not stored.
    const TypedSettings typed = withTypedText(control, {_held.copies, _fields}, text);
    _held.copies = typed.copies;
    _fields = typed.fields;
    detach(_saveSettings(), u"SettingsScreen: Error saving settings: "_s);
}

// The setting alone, stored before the window changes; no complete save and no message.
QCoro::Task<> SettingsScreen::_applyFullscreenBorderless(bool on) {
    const QPointer<SettingsScreen> self(this);
    const std::shared_ptr<Services> services = _services;
    // Set before the wait, so a complete save started meanwhile works from the new value. If the
    // write below throws, the window stays as it was and the copy keeps the new value.
    _held.copies.fullscreenBorderless = on;
    _refresh();
    try {
        co_await services->screen->setFullscreenBorderless(on);
        if (!self)
            co_return;
        // The window is looked up only after the page is known to be still there, since window()
        // is called on the page itself.
        WindowControl control(window());
        if (on) {
            control.setTitleBarHidden(true);
            control.setFullScreen(true);
        } else {
            // Undoes the two steps above in reverse order: full screen ends first, then the title
            // bar returns.
            control.setFullScreen(false);
            control.setTitleBarHidden(false);
        }
    } catch (const std::exception &error) {
        console(u"SettingsScreen: Failed to apply fullscreen: "_s + errorText(error));
    }
}

// Stored alone at every edit without waiting; a page that has an update service gets one for the new
// address, and a check already running ends on the one it started with.
void SettingsScreen::_changeUpdateServerUrl(const QString &text) {
    _held.updateServerUrl = text;
    _fields.updateServerUrl = text;
    detach(_services->screen->setUpdateServerUrl(text),
           u"SettingsScreen: Error saving the update server URL: "_s);
    // While there is no service yet, none is made here; _initializeServices makes the first one
    // from the stored address. With an empty text the new service uses the built-in address, while
    // the field itself stays empty.
    if (_services->updates)
        _services->updates =
            Services::updateServiceFor(text, SettingsPageEnvironment::current().updateOptions);
}

QCoro::Task<> SettingsScreen::_checkForUpdates() {
    const QPointer<SettingsScreen> self(this);
    // This copy of the pointer keeps the service alive through the wait, even if an address edit
    // replaces _services->updates meanwhile.
    const std::shared_ptr<UpdateService> service = _services->updates;
    if (!service) {
        _showMessage(UpdateSectionMessages::serviceUnavailable());
        co_return;
    }
    _updates.checking = true;
    _refresh();
    // Every path that reaches the end has filled this, either in the try or in the catch, so the
    // dereference there always has a value.
    std::optional<QString> message;
    try {
        const std::optional<UpdateInfo> found = co_await service->checkForUpdates();
        if (!self)
            co_return;
        // Nothing newer drops a release found earlier.
        _updates.found = found;
        message = UpdateSectionMessages::checked(found);
    } catch (const std::exception &error) {
        // A failed check does not touch _updates.found, so a release found earlier can still be
        // installed.
        message = UpdateSectionMessages::checkFailed(errorText(error));
    }
    if (!self)
        co_return;
    _updates.checking = false;
    _refresh();
    _showMessage(*message);
}

QCoro::Task<> SettingsScreen::_installUpdate() {
    const QPointer<SettingsScreen> self(this);
    const std::shared_ptr<UpdateService> service = _services->updates;
    if (!service || !_updates.found) {
        _showMessage(UpdateSectionMessages::nothingToInstall());
        co_return;
    }
    // Copied before the wait, because a check that ends during the download may replace or empty
    // _updates.found.
    const UpdateInfo release = *_updates.found;
    _updates.downloading = true;
    _refresh();
    std::optional<QString> message;
    try {
        const QString file = co_await service->downloadUpdate(release);
        if (!self)
            co_return;
        // The download's flag gives way to the installer's in one step before the refresh, so the
        // section is never shown with both set.
        _updates.downloading = false;
        _updates.installing = true;
        _refresh();
        const bool launched = co_await service->installUpdate(file);
        if (!self)
            co_return;
        message = UpdateSectionMessages::installerLaunched(launched);
    } catch (const std::exception &error) {
        message = UpdateSectionMessages::installFailed(errorText(error));
    }
    if (!self)
        co_return;
    // A failure can come from either phase, so both flags are cleared whichever one was set.
    _updates.downloading = false;
    _updates.installing = false;
    _refresh();
    _showMessage(*message);
}

// Built anew at each call from the state that the check and the install change, with the texts of
// the localization current at that moment.
UpdateSectionView SettingsScreen::_updateSectionView() const {
    return UpdateSectionView::of(_updates, _currentVersion,
                                 UpdateSectionTexts::of(AppLocalizations::current()));
}
