// The settings page's loading and saving: the services it makes as it opens, the read of every setting,
// the machine's addresses, the complete save and the save on leaving.

#include "settings_screen.h"

#include "database/database_queue.h"
#include "screens/settings/models/settings_rows.h"
#include "screens/settings/models/settings_save_plan.h"
#include "screens/settings/sections/logs_tab.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen_services.h"
#include "services/routing/item_routing_service.h"
#include "utils/await_all.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "utils/network_reply.h"
#include "utils/with_timeout.h"
#include "widgets/awaitable_dialog.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString writer = u"SettingsScreen"_s;
// An address is a few dozen characters; a longer answer is cut there.
constexpr qint64 maxEchoBody = 256;

template<typename T> QCoro::Task<std::optional<T>> asOptional(QCoro::Task<T> read) {
    co_return co_await std::move(read);
}

// A key with a default reads as its getter gives it; the profile ID has none, and the customer-updates
// flag follows the default notification mode while it is not stored.
template<typename Row>
auto readStored(const DisplaySettingsService &display, const ScreenSettingsService &screen, const Row &row) {
    using Key = std::remove_cvref_t<decltype(row.key)>;
    using T = typename Key::Value;
    if constexpr (std::is_same_v<Key, OptionalSetting<T>>) {
        if constexpr (std::is_same_v<T, bool>) {
            if (row.key.name == ScreenSettingKeys::instance().customerOrderUpdatesEnabled.name)
                return asOptional(screen.getCustomerOrderUpdatesEnabled());
        }
        return screen.find(row.key);
    } else {
        if (row.owner == SettingsOwner::display)
            return asOptional(display.get(row.key));
        return asOptional(screen.get(row.key));
    }
}

template<typename T, typename Copy>
QCoro::Task<> readInto(QCoro::Task<std::optional<T>> read, std::shared_ptr<SettingsCopies> into,
                       Copy SettingsCopies::*copy) {
    const std::optional<T> stored = co_await std::move(read);
    fillCopy((*into).*copy, stored);
}

// Every read starts before the first wait, in the reading order.
QCoro::Task<SettingsCopies> readAllSettings(std::shared_ptr<const DisplaySettingsService> display,
                                            std::shared_ptr<const ScreenSettingsService> screen,
                                            SettingsCopies start) {
    const auto loaded = std::make_shared<SettingsCopies>(std::move(start));
    std::vector<QCoro::Task<>> reads;
    forEachSettingsRow(SettingsRowOrder::reading, [&](const auto &row) {
        reads.push_back(readInto(readStored(*display, *screen, row), loaded, row.copy));
    });
    co_await awaitAll(reads);
    co_return *loaded;
}

// The screen service's part of a save: its keys as one write, then the profile ID's removal, so that
// the removal of a later save comes after the write of an earlier one.
QCoro::Task<> writeScreenSettings(std::shared_ptr<ScreenSettingsService> screen, QList<SettingChange> changes,
                                  bool removeProfileId) {
    co_await screen->setMany(std::move(changes));
    if (removeProfileId)
        co_await screen->setActiveTrailSmsProfileId(std::nullopt);
}

// One GET to the echo service, no redirects, within the environment's limit; none for another status.
QCoro::Task<std::optional<QString>> fetchPublicAddress(SettingsPageEnvironment environment) {
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> client(environment.createNetworkAccess());
    QNetworkRequest request(environment.ipEchoUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(environment.ipEchoTimeout.count()));
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(client->get(request));
    co_await reply.get();
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw TimeoutError(u"The public address look-up timed out"_s);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || !status.isValid())
        throw KordalError(reply->errorString());
    if (status.toInt() != 200)
        co_return std::nullopt;
    co_return trimBlanks(QString::fromUtf8(reply->read(maxEchoBody)));
}

} // namespace

// Steps that fail leave what they made; the load runs all the same.
QCoro::Task<> SettingsScreen::_initializeServices() {
    const QPointer<SettingsScreen> self(this);
    const std::shared_ptr<Services> services = _services;
    const SettingsPageEnvironment environment = SettingsPageEnvironment::current();
    try {
        services->database = std::make_shared<DatabaseService>();
        co_await services->database->initialize();
        co_await services->display->initialize(services->database.get());
        co_await services->screen->initialize(services->database.get());
        services->orders = std::make_shared<OrderRepository>(
            services->database, std::make_shared<DatabaseQueue>(), std::make_shared<ItemRoutingService>());
        const std::optional<QString> configured = co_await services->screen->getUpdateServerUrl();
        const QString manifestUrl = configured.value_or(UpdateService::placeholderManifestUrl());
        services->updates = Services::updateServiceFor(manifestUrl, environment.updateOptions);
        if (self) {
            _held.updateServerUrl = manifestUrl;
            _fields.updateServerUrl = manifestUrl;
        }
        const AppVersion version = co_await services->updates->getCurrentVersion();
        if (self)
            _currentVersion = version.toString();
    } catch (const std::exception &error) {
        console(u"Error initializing services: "_s + errorText(error));
    }
    if (!self)
        co_return;
    co_await _loadSettings();
    if (!self)
        co_return;
    co_await _loadIpAddresses();
}

QCoro::Task<> SettingsScreen::_loadSettings() {
    const QPointer<SettingsScreen> self(this);
    const std::shared_ptr<Services> services = _services;
    const std::chrono::milliseconds limit = SettingsPageEnvironment::current().loadTimeout;
    _loading = true;
    _loaded = false;
    _refresh();
    try {
        QCoro::Task<SettingsCopies> reads =
            readAllSettings(services->display, services->screen, _held.copies);
        const std::optional<SettingsCopies> loaded = co_await withTimeout(std::move(reads), limit);
        if (!loaded) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
            console(u"SettingsScreen: _loadSettings() timed out after %1 seconds"_s.arg(seconds));
            throw KordalError(u"Loading settings timed out after %1 seconds"_s.arg(seconds));
        }
        if (!self)
            co_return;
        _held.copies = *loaded;
        _fields = loadedFieldTexts(*loaded, _fields);
        _loading = false;
        _loaded = true;
        _refresh();
        emit loadEnded(true);
    } catch (const std::exception &error) {
        consoleFailure(writer, u"Error loading settings: "_s, error);
        if (!self)
            co_return;
        _loading = false;
        _refresh();
        _showMessage(u"שגיאה בטעינת ההגדרות: "_s + errorText(error), 5s);
        emit loadEnded(false);
    }
}

// Both look-ups run once; what fails stays unknown.
QCoro::Task<> SettingsScreen::_loadIpAddresses() {
    const QPointer<SettingsScreen> self(this);
    const SettingsPageEnvironment environment = SettingsPageEnvironment::current();
    std::optional<QString> local;
    try {
        local = co_await environment.localAddress();
    } catch (const std::exception &error) {
        console(u"Error getting internal IP: "_s + errorText(error));
    }
    std::optional<QString> found;
    if (!environment.ipEchoUrl.isEmpty()) {
        try {
            found = co_await fetchPublicAddress(environment);
        } catch (const std::exception &error) {
            console(u"Error getting external IP: "_s + errorText(error));
        }
    }
    if (!self)
        co_return;
    _localAddress = local;
    _publicAddress = found;
    _refresh();
}

// Writes the copies as they stand now, both services' writes issued before the first wait. Nothing is
// stored until a load has succeeded.
QCoro::Task<bool> SettingsScreen::_saveSettings() {
    const QPointer<SettingsScreen> self(this);
    const std::shared_ptr<Services> services = _services;
    _held.copies.smsTestPhone = _fields.smsTestPhone;
    if (!_loaded) {
        console(u"SettingsScreen: Not saving: the settings have not been loaded"_s);
        emit saveEnded(false);
        co_return false;
    }
    const SettingsSavePlan plan = settingsSavePlan(_held.copies);
    std::vector<QCoro::Task<>> writes;
    writes.push_back(services->display->setMany(plan.display));
    writes.push_back(writeScreenSettings(services->screen, plan.screen, plan.removeProfileId));
    try {
        co_await awaitAll(writes);
    } catch (const std::exception &error) {
        consoleFailure(writer, u"Error saving settings: "_s, error);
        if (self)
            emit saveEnded(false);
        co_return false;
    }
    if (!self)
        co_return false;
    // The theme shown now: a later pick is not undone by an earlier save that ends after it.
    if (_onThemeChanged)
        _onThemeChanged(_held.copies.appTheme);
    _showMessage(u"ההגדרות נשמרו בהצלחה"_s);
    if (_onSettingsChanged)
        detach(_onSettingsChanged(), u"SettingsScreen: Error applying the saved settings: "_s);
    emit saveEnded(true);
    co_return true;
}

// Unloaded settings are not saved: the page just closes. A failed save keeps it open for ten seconds
// in which a second back leaves without saving.
QCoro::Task<> SettingsScreen::_saveSettingsOnClose() {
    const QPointer<SettingsScreen> self(this);
    if (!_loaded) {
        console(u"SettingsScreen: Leaving without saving: the settings have not been loaded"_s);
        finish();
        co_return;
    }
    _leaving = true;
    _held = takeFields(SettingsFieldTake::leaving, _fields, _held);
    _refresh();
    const bool saved = co_await _saveSettings();
    if (!self)
        co_return;
    _leaving = false;
    if (saved) {
        finish();
        co_return;
    }
    _leaveAgainUntil = QDeadlineTimer(leaveAgainWindow);
    _showMessage(u"ההגדרות לא נשמרו"_s, ToastHost::defaultDuration, ToastHost::Variant::failure);
}

QCoro::Task<> SettingsScreen::_saveFromButton() {
    if (currentTab() == generalTab)
        _held = takeFields(SettingsFieldTake::generalTab, _fields, _held);
    else if (currentTab() == technicianTab)
        _held = takeFields(SettingsFieldTake::technicianTab, _fields, _held);
    _refresh();
    co_await _saveSettings();
}

QCoro::Task<> SettingsScreen::_deleteLogs() {
    const QPointer<SettingsScreen> self(this);
    const QPointer<AwaitableDialog> dialog(
        new AwaitableDialog({.title = u"מחיקת לוגים"_s,
                             .text = u"האם אתה בטוח שברצונך למחוק את כל הלוגים?"_s,
                             .rejectText = u"ביטול"_s,
                             .acceptText = u"מחק"_s},
                            window()));
    dialog->setObjectName(u"settings_delete_logs_dialog"_s);
    const bool confirmed = co_await dialog->ask();
    if (dialog)
        dialog->deleteLater();
    if (!confirmed || !self)
        co_return;
    _services->logs->clearLogs();
    _refresh();
    _logsTab->reload();
    _showMessage(u"הלוגים נמחקו"_s);
}
