/*
 * Builds and runs the services behind the main screen and reports their progress through signals.
 * The constructor wires the timers and starts a coroutine that walks a fixed list of steps, from
 * storage to the update service. Later steps use objects that earlier ones made, so the order of
 * the list matters. After start-up the timers repeat the checks, while server and controller
 * events cause reloads and notices. A coroutine can outlive the object, which is why many hold a
 * QPointer to it and test that after an await. An orderly exit calls stopForExit(), then
 * closeDatabase().
 */
#include "running_system.h"

#include "controllers/main_controller.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/item_database_service.h"
#include "database/item_repository.h"
#include "database/order_repository.h"
#include "preferences/preference_store.h"
#include "services/logs/api_log_service.h"
#include "services/logs/log_service.h"
#include "services/order_notifications/order_notification_service.h"
#include "services/routing/item_routing_service.h"
#include "services/update/update_service.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "translation/arb_auto_sync_service.h"
#include "utils/console.h"
#include "utils/date_time.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "widgets/window_control.h"

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The console lines keep the name of the screen that once ran start-up: their wording is part of the
// program's observable behaviour.
const QString writer = u"MainScreen"_s;
constexpr auto dbHealthInterval = 10s;
constexpr auto statusScreenInterval = 5s;
constexpr auto clockInterval = 1s;
constexpr std::chrono::seconds updateCheckInterval = 24h;
constexpr qint64 statusScreenActiveMinutes = 2;

// Wraps a plain reading in an optional, the result type settingReader() promises. The settings
// come in by value, so the coroutine's frame keeps them alive until the reading ends; a failed
// reading throws instead of giving an empty optional.
template<typename T>
QCoro::Task<std::optional<T>> readSetting(std::shared_ptr<const ScreenSettingsService> settings,
                                          QCoro::Task<T> (ScreenSettingsService::*getter)() const) {
    T value = co_await ((*settings).*getter)();
    co_return std::optional<T>(std::move(value));
}

// A reader that asks the settings afresh at every call; the settings live as long as the reader.
template<typename T>
std::function<QCoro::Task<std::optional<T>>()>
settingReader(std::shared_ptr<const ScreenSettingsService> settings,
              QCoro::Task<T> (ScreenSettingsService::*getter)() const) {
    // The lambda is not a coroutine itself: it passes copies to readSetting(), so a task already
    // started stays valid when the reader is destroyed.
    return [settings, getter] { return readSetting(settings, getter); };
}

// The server and the database service stay alive until their stop or close has finished.
QCoro::Task<> stopServer(std::shared_ptr<ApiServer> server) {
    co_await server->stop();
}

QCoro::Task<> closeDatabaseOf(std::shared_ptr<DatabaseService> dbService) {
    co_await dbService->close();
}

// Attaches the two one after the other; when the first fails, the exception leaves the second
// unattached. The services are given a raw pointer, and the by-value parameter holds the database
// service through both awaits.
QCoro::Task<> attachSettings(std::shared_ptr<DisplaySettingsService> display,
                             std::shared_ptr<ScreenSettingsService> screen,
                             std::shared_ptr<DatabaseService> dbService) {
    co_await display->initialize(dbService.get());
    co_await screen->initialize(dbService.get());
}

} // namespace

RunningSystem::RunningSystem(ApiServerBinding apiServerBinding, QObject *parent)
    : MainScreenSource(parent)
    , _apiServerBinding(std::move(apiServerBinding))
    , _displaySettingsService(std::make_shared<DisplaySettingsService>())
    , _screenSettingsService(std::make_shared<ScreenSettingsService>()) {
    connect(&_dbHealthTimer, &QTimer::timeout, this,
            [this] { detach(_checkDbHealth(), u"MainScreen: ERROR checking database health: "_s); });
    connect(&_statusScreenTimer, &QTimer::timeout, this,
            [this] { detach(_checkStatusScreenStatus(), u"MainScreen: ERROR checking status screen: "_s); });
    connect(&_clockTimer, &QTimer::timeout, this, [this] {
        _currentTime = AppClock::currentDateTime();
        emit currentTimeChanged(_currentTime);
    });
    // Comes last because a QCoro task starts at once: the first steps run inside this constructor
    // until something really suspends, and they rely on the members and connections above.
    detach(_initializeServices(), u"MainScreen: ERROR during start-up: "_s);
}

RunningSystem::~RunningSystem() {
    _stopTimers();
    if (_apiServer) {
        // A destructor cannot await, so the stop is only started here and finishes on its own; the
        // same goes for closing the database below.
        detach(stopServer(_apiServer), u"MainScreen: ERROR stopping API server: "_s);
        _apiServer->dispose();
    }
    if (_arbAutoSyncService)
        _arbAutoSyncService->stopAutoSync();
    if (_mainController)
        _mainController->dispose();
    if (_dbService)
        detach(closeDatabaseOf(_dbService), u"MainScreen: ERROR closing database: "_s);
}

// Tells whether the status screen reported recently enough to count as active. An empty or
// unreadable time counts as inactive. With a limit of 2 whole minutes, a report 119 seconds old
// gives 119000 / 60000 = 1 and is active, while one 120 seconds old gives 2 and is not.
bool RunningSystem::statusScreenActiveAt(const QString &lastUpdate, const QDateTime &now) {
    if (lastUpdate.isEmpty())
        return false;
    const std::optional<DateTime> time = DateTime::parse(lastUpdate);
    if (!time)
        return false;
    // Integer division truncates towards zero, so any time in the future gives 0 whole minutes.
    const qint64 wholeMinutes = time->toQDateTime().msecsTo(now) / 60'000;
    return wholeMinutes < statusScreenActiveMinutes;
}

void RunningSystem::setMainWindow(QWidget *window) {
    _mainWindow = window;
}

QCoro::Task<> RunningSystem::stopForExit() {
    // Set before the await, so a start-up that is suspended inside a step ends before its next one
    // instead of creating more services during the exit.
    _exiting = true;
    _stopTimers();
    // The local copy holds the server until its stop has finished, even if the system is destroyed
    // meanwhile. When the exit comes before the server step, there is nothing to stop.
    if (const std::shared_ptr<ApiServer> server = _apiServer)
        co_await server->stop();
}

// Separate from stopForExit() so that ProgramExit can flush the preference store between the two.
QCoro::Task<> RunningSystem::closeDatabase() {
    if (const std::shared_ptr<DatabaseService> dbService = _dbService)
        co_await dbService->close();
}

std::shared_ptr<const DisplaySettingsService> RunningSystem::displaySettingsService() const {
    return _displaySettingsService;
}

std::shared_ptr<const ScreenSettingsService> RunningSystem::screenSettingsService() const {
    return _screenSettingsService;
}

// Tests the pointer first, so _exiting is read only on a live object.
bool RunningSystem::_goesOn(const QPointer<RunningSystem> &self) {
    return self && !self->_exiting;
}

// The start-up order, each step with the console text for its failure. An empty text means that an
// exception from the step is not caught by the loop. Storage leads because the controller and the
// server are built from its repositories, and the theme and settings steps read from services it
// attaches. The list is static, so the loop's reference to a step stays valid even when the system
// is destroyed during an await.
const std::vector<RunningSystem::StartUpStep> &RunningSystem::_startUpSteps() {
    static const std::vector<StartUpStep> steps{
        {&RunningSystem::_createStorage, {}},
        {&RunningSystem::_loadAppTheme, u"ERROR loading theme: "_s},
        {&RunningSystem::_startController, u"ERROR initializing controller: "_s},
        {&RunningSystem::_startApiServer, u"ERROR starting API server: "_s},
        {&RunningSystem::_checkDbHealth, {}},
        {&RunningSystem::_checkStatusScreenStatus, {}},
        {&RunningSystem::_startCheckTimers, {}},
        {&RunningSystem::_loadTitleSettings, u"ERROR loading screen title and news feed settings: "_s},
        {&RunningSystem::_loadDisplaySettings, u"ERROR loading display settings: "_s},
        {&RunningSystem::_applyFullscreenSetting, u"ERROR reading fullscreen setting: "_s},
        {&RunningSystem::_startClock, {}},
        {&RunningSystem::_startArbAutoSync, u"ERROR initializing ARB auto-sync service: "_s},
        {&RunningSystem::_startUpdateService, u"ERROR initializing update service: "_s},
    };
    return steps;
}

// Each step starts only while the system is there and the program is not on its way out. The health
// and status checks report no failure of their own: a failed check is an unhealthy or inactive answer.
QCoro::Task<> RunningSystem::_initializeServices() {
    const QPointer<RunningSystem> self(this);
    for (const StartUpStep &step : _startUpSteps()) {
        if (!_goesOn(self))
            co_return;
        // An exception from such a step leaves this coroutine: if _createStorage() throws, no
        // later step runs and servicesInitialized() is not sent. A failure in a step with a text,
        // such as the theme, is printed and the controller still starts.
        if (step.failure.isEmpty()) {
            co_await (this->*step.run)();
            continue;
        }
        try {
            co_await (this->*step.run)();
        } catch (const std::exception &error) {
            consoleFailure(writer, step.failure, error);
        }
    }
    // Also sent when steps with a failure text have failed, so it means that the list has been
    // worked through, not that each service is up.
    if (self)
        emit servicesInitialized();
}

// The database service with both settings services attached to it, the queue and the repositories.
QCoro::Task<> RunningSystem::_createStorage() {
    const QPointer<RunningSystem> self(this);
    const auto dbService = std::make_shared<DatabaseService>();
    // Stored before the await, so closeDatabase() and the destructor find the service even while
    // it is still being initialized.
    _dbService = dbService;
    co_await dbService->initialize();
    if (!self)
        co_return;
    co_await attachSettings(_displaySettingsService, _screenSettingsService, dbService);
    if (!self)
        co_return;
    // Both repositories get this one queue, and the API server is later given the same one.
    _dbQueue = std::make_shared<DatabaseQueue>();
    const auto routing = std::make_shared<ItemRoutingService>();
    _orderRepository = std::make_shared<OrderRepository>(_dbService, _dbQueue, routing);
    _itemRepository = std::make_shared<ItemRepository>(_dbService, _dbQueue);
    _notificationService =
        std::make_shared<OrderNotificationService>(_orderRepository, _screenSettingsService);
    // Credentials the key file cannot open were reported on the console when the settings were loaded;
    // the dashboard's log shows it too.
    if (const std::optional<QString> report = PreferenceStore::instance().credentialKeyReport())
        LogService().addLog(u"error"_s, *report, std::nullopt, u"credentials"_s);
}

// Announced before its first load, so the screen shows its progress indicator meanwhile.
QCoro::Task<> RunningSystem::_startController() {
    const QPointer<RunningSystem> self(this);
    _mainController = std::make_unique<MainController>(_dbService, _orderRepository, _notificationService);
    // Connected before the first load. Saved orders then reach _notifyOrdersChanged(), which does
    // nothing until there is a server.
    connect(_mainController.get(), &MainController::ordersSaved, this, &RunningSystem::_notifyOrdersChanged);
    emit mainControllerStarted();
    // A receiver of the announcement may end the system.
    if (!self)
        co_return;
    co_await _mainController->init();
}

// Creates the server and hands it what it works with before start() is awaited. A failure to start
// is logged by the start-up loop, and _apiServer stays set, so the stop paths still apply to it.
QCoro::Task<> RunningSystem::_startApiServer() {
    _apiServer =
        std::make_shared<ApiServer>(_orderRepository, _itemRepository, _dbService, _dbQueue,
                                    std::make_shared<ApiLogService>(), _settingsReaders(), _apiServerBinding);
    connect(_apiServer.get(), &ApiServer::orderCreated, this, &RunningSystem::_onOrderCreated);
    connect(_apiServer.get(), &ApiServer::itemUpdated, this,
            [this] { detach(_onItemUpdated(), u"MainScreen: ERROR reloading after item update: "_s); });
    _apiServer->useNotificationService(_notificationService);
    // Caught here rather than in the start-up loop, because an exception that left this method
    // would skip start() below; this way the server starts without the translation service.
    try {
        _apiServer->initializeAiTranslationService(std::make_shared<ItemDatabaseService>(), _dbService);
        console(u"MainScreen: AI Translation Service initialized for API routes"_s);
    } catch (const std::exception &error) {
        console(u"MainScreen: ERROR initializing AI Translation Service: "_s + errorText(error));
    }
    // Awaited through a local copy, which keeps the server alive if the system goes while it is
    // starting.
    const std::shared_ptr<ApiServer> server = _apiServer;
    co_await server->start();
}

// Gives the server functions instead of values: each call reads the setting again, so a changed
// setting shows at the next call without a new server. The readers share ownership of the settings
// service and do not refer to this object.
ApiServerReaders RunningSystem::_settingsReaders() const {
    const std::shared_ptr<const ScreenSettingsService> settings = _screenSettingsService;
    return {
        .authEnabledReader = settingReader(settings, &ScreenSettingsService::getApiServerAuthEnabled),
        .authSecretReader = settingReader(settings, &ScreenSettingsService::getApiServerAuthSecret),
        .publicOrderStatusEnabledReader =
            settingReader(settings, &ScreenSettingsService::getPublicOrderStatusEnabled),
        .showCustomerNameReader =
            settingReader(settings, &ScreenSettingsService::getPublicOrderStatusShowCustomerName),
        .readyDisplayMinutesReader =
            settingReader(settings, &ScreenSettingsService::getPublicOrderStatusReadyDisplayMinutes),
    };
}

// Both checks have already run once as steps of their own, so the first results do not wait for a
// timer. The next follow 10 and 5 seconds from here.
QCoro::Task<> RunningSystem::_startCheckTimers() {
    _dbHealthTimer.start(dbHealthInterval);
    _statusScreenTimer.start(statusScreenInterval);
    co_return;
}

QCoro::Task<> RunningSystem::_loadAppTheme() {
    const QPointer<RunningSystem> self(this);
    const std::shared_ptr<const ScreenSettingsService> settings = _screenSettingsService;
    // Passed on as stored, without parsing: the main window turns the text into a theme key and
    // from then on ignores the value from its own earlier read.
    const QString stored = co_await settings->getAppTheme();
    if (self)
        emit appThemeLoaded(stored);
}

// The title and the news-feed settings; the display settings' rebuild follows.
QCoro::Task<> RunningSystem::_loadTitleSettings() {
    const QPointer<RunningSystem> self(this);
    const MainScreenTitleSettings loaded = co_await MainScreenTitleSettings::load(_screenSettingsService);
    if (self)
        emit titleSettingsLoaded(loaded);
}

// Fails when any read fails; then the screen keeps every previous value.
QCoro::Task<> RunningSystem::_loadDisplaySettings() {
    const QPointer<RunningSystem> self(this);
    const MainScreenDisplaySettings loaded =
        co_await MainScreenDisplaySettings::load(_displaySettingsService, _screenSettingsService);
    if (self)
        emit displaySettingsLoaded(loaded);
}

// Applied again after the next frame, even when the entry point already did so.
QCoro::Task<> RunningSystem::_applyFullscreenSetting() {
    const QPointer<RunningSystem> self(this);
    const std::shared_ptr<const ScreenSettingsService> settings = _screenSettingsService;
    const bool fullscreen = co_await settings->getFullscreenBorderless();
    if (!self || !fullscreen)
        co_return;
    // The call runs from the event loop, outside the start-up loop's try block, so it has to catch
    // its own exceptions. With this object as context, Qt drops the call if the system is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        try {
            _applyFullScreen();
        } catch (const std::exception &error) {
            console(u"MainScreen: Failed to apply fullscreen on startup: "_s + errorText(error));
        }
    });
}

// Works on the window last given to setMainWindow(). The main window registers itself in its
// constructor, and the deferred call above leaves time for that.
void RunningSystem::_applyFullScreen() {
    WindowControl windowControl(_mainWindow);
    windowControl.setTitleBarHidden(true);
    windowControl.setFullScreen(true);
}

void RunningSystem::_stopTimers() {
    _dbHealthTimer.stop();
    _statusScreenTimer.stop();
    _clockTimer.stop();
}

// The timer's first tick comes one second after the start, and currentTimeChanged() is not sent
// before it.
QCoro::Task<> RunningSystem::_startClock() {
    _clockTimer.start(clockInterval);
    co_return;
}

QCoro::Task<> RunningSystem::_startArbAutoSync() {
    // Kept as a member because the destructor has to stop the sync; the service uses the database
    // service that _createStorage() made.
    _arbAutoSyncService =
        std::make_unique<ArbAutoSyncService>(_dbService, std::make_shared<ItemDatabaseService>());
    _arbAutoSyncService->startAutoSync();
    console(u"MainScreen: ARB auto-sync service started"_s);
    co_return;
}

QCoro::Task<> RunningSystem::_startUpdateService() {
    const QPointer<RunningSystem> self(this);
    const std::shared_ptr<const ScreenSettingsService> settings = _screenSettingsService;
    const std::optional<QString> configured = co_await settings->getUpdateServerUrl();
    if (!self)
        co_return;
    // Only a missing setting falls back to the placeholder address; an empty string that was
    // stored is used as it is.
    const QString url = configured.value_or(UpdateService::placeholderManifestUrl());
    const auto updateService = std::make_shared<const UpdateService>(url, updateCheckInterval);
    _updateService = updateService;
    console(u"MainScreen: Update service initialized with URL: "_s + url);
    // Awaited through the local pointer, so the service stays alive even if the system and its
    // _updateService member go meanwhile.
    const bool due = co_await updateService->shouldCheckForUpdates();
    if (due) {
        console(u"MainScreen: Checking for updates automatically..."_s);
        // Detached, so start-up does not wait for the outcome and servicesInitialized() can be
        // sent while the check is still running.
        detach(_checkForUpdatesSilently(updateService),
               u"MainScreen: Error checking for updates silently: "_s);
    } else {
        console(u"MainScreen: Update check skipped (already checked today)"_s);
    }
}

// Holds the service itself, so its outcome is written even when the system has gone meanwhile.
QCoro::Task<> RunningSystem::_checkForUpdatesSilently(std::shared_ptr<const UpdateService> updateService) {
    try {
        const std::optional<UpdateInfo> update = co_await updateService->checkForUpdates();
        if (update)
            console(u"MainScreen: Update available: "_s + update->version + u'+' +
                    QString::number(update->build));
        else
            console(u"MainScreen: No updates available"_s);
    } catch (const std::exception &error) {
        console(u"MainScreen: Error checking for updates silently: "_s + errorText(error));
    }
}

// Runs as a start-up step and at each tick of the health timer. A missing database service and a
// check that throws both count as unhealthy, so no exception from the check gets out to end
// start-up, where this step has no failure text.
QCoro::Task<> RunningSystem::_checkDbHealth() {
    const QPointer<RunningSystem> self(this);
    bool healthy = false;
    try {
        const std::shared_ptr<DatabaseService> dbService = _dbService;
        if (dbService)
            healthy = co_await dbService->checkHealth();
    } catch (const std::exception &) {
        healthy = false;
    }
    if (!self)
        co_return;
    _setDbHealthy(healthy);
    // Sent after each check that finishes while the system lives, even with an unchanged result;
    // dbHealthyChanged() comes first, and only on a change.
    emit dbHealthChecked();
}

// Reads the time of the last report and announces only a change of state, so the timer's repeated
// runs stay silent while the answer is the same.
QCoro::Task<> RunningSystem::_checkStatusScreenStatus() {
    const QPointer<RunningSystem> self(this);
    try {
        const std::shared_ptr<const ScreenSettingsService> settings = _screenSettingsService;
        const QString lastUpdate = co_await settings->getStatusScreenLastUpdate();
        if (!self)
            co_return;
        const bool active = statusScreenActiveAt(lastUpdate, AppClock::currentDateTime());
        if (active != _isStatusScreenActive)
            _setStatusScreenActive(active);
    } catch (const std::exception &) {
        // A failed read counts as inactive. The system may have gone during the await, so the
        // pointer is tested before the member.
        if (self && _isStatusScreenActive)
            _setStatusScreenActive(false);
    }
}

// Starts the reload without waiting for it, since a slot cannot await; a failure goes to the
// console through detach().
void RunningSystem::_onOrderCreated() {
    if (_mainController)
        detach(_mainController->loadOrders(), u"MainScreen: ERROR reloading orders: "_s);
}

// Sends its signal only after the reload has finished, so receivers find the new orders. If the
// reload throws, the signal is not sent and the caller's detach() reports the error; without a
// controller it is sent straight away.
QCoro::Task<> RunningSystem::_onItemUpdated() {
    const QPointer<RunningSystem> self(this);
    if (_mainController)
        co_await _mainController->loadOrders();
    if (self)
        emit ordersReloadedAfterItemUpdate();
}

// Looked up at each call: the controller exists before the server does.
void RunningSystem::_notifyOrdersChanged() {
    if (_apiServer)
        _apiServer->notifyOrdersChanged();
}

// Drops an unchanged value. The member is written before the signal goes out, so a receiver that
// looks at the state sees the new one.
void RunningSystem::_setDbHealthy(bool healthy) {
    if (healthy == _isDbHealthy)
        return;
    _isDbHealthy = healthy;
    emit dbHealthyChanged(healthy);
}

// Emits without comparing; _checkStatusScreenStatus() makes sure beforehand that the value really
// changes.
void RunningSystem::_setStatusScreenActive(bool active) {
    _isStatusScreenActive = active;
    emit statusScreenActiveChanged(active);
}
