#include "main_screen.h"

#include "controllers/main_controller.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/item_database_service.h"
#include "database/item_repository.h"
#include "database/order_repository.h"
#include "services/api_log_service.h"
#include "services/item_routing_service.h"
#include "services/locale_service.h"
#include "services/translation/arb_auto_sync_service.h"
#include "services/update_service.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "utils/console.h"
#include "utils/date_time.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

#include "widgets/header_widget.h"
#include "widgets/orders_grid.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString writer = u"MainScreen"_s;
constexpr auto dbHealthInterval = 10s;
constexpr auto statusScreenInterval = 5s;
constexpr auto clockInterval = 1s;
constexpr std::chrono::seconds updateCheckInterval = 24h;
constexpr qint64 statusScreenActiveMinutes = 2;
template<typename T>
QCoro::Task<std::optional<T>> readSetting(std::shared_ptr<const ScreenSettingsService> settings,
                                          QCoro::Task<T> (ScreenSettingsService::*getter)() const) {
    co_return std::optional<T>(co_await ((*settings).*getter)());
}

// A reader that asks the settings afresh at every call; the settings live as long as the reader.
template<typename T>
std::function<QCoro::Task<std::optional<T>>()>
settingReader(std::shared_ptr<const ScreenSettingsService> settings,
              QCoro::Task<T> (ScreenSettingsService::*getter)() const) {
    return [settings, getter] { return readSetting(settings, getter); };
}

// The server and the database service stay alive until their stop or close has finished.
QCoro::Task<> stopServer(std::shared_ptr<ApiServer> server) {
    co_await server->stop();
}

QCoro::Task<> closeDatabaseOf(std::shared_ptr<DatabaseService> dbService) {
    co_await dbService->close();
}

QCoro::Task<> attachSettings(std::shared_ptr<DisplaySettingsService> display,
                             std::shared_ptr<ScreenSettingsService> screen,
                             std::shared_ptr<DatabaseService> dbService) {
    co_await display->initialize(dbService.get());
    co_await screen->initialize(dbService.get());
}

} // namespace

MainScreen::MainScreen(MainScreenCallbacks callbacks, MainScreenOptions options, QWidget *parent)
    : QWidget(parent)
    , _callbacks(std::move(callbacks))
    , _options(std::move(options))
    , _displaySettingsService(std::make_shared<DisplaySettingsService>())
    , _screenSettingsService(std::make_shared<ScreenSettingsService>())
    , _header(new HeaderWidget)
    , _settingsButton(new QToolButton)
    , _languageButton(new QToolButton)
    , _languageMenu(new QMenu(this))
    , _appBar(new QWidget(this))
    , _emptyStatus(new QLabel)
    , _refreshButton(new QPushButton)
    , _gridScrollController(new OrdersGrid)
    , _gridLoadingBar(new QProgressBar)
    , _tickerSlot(new QWidget)
    , _overlaySlot(new QWidget)
    , _body(new QStackedWidget(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildAppBar());
    layout->addWidget(_buildBody(), 1);
    connect(this, &MainScreen::currentTimeChanged, _header, &HeaderWidget::setCurrentTime);
    _rebuild();

    connect(&_dbHealthTimer, &QTimer::timeout, this,
            [this] { detach(_checkDbHealth(), u"MainScreen: ERROR checking database health: "_s); });
    connect(&_statusScreenTimer, &QTimer::timeout, this,
            [this] { detach(_checkStatusScreenStatus(), u"MainScreen: ERROR checking status screen: "_s); });
    connect(&_clockTimer, &QTimer::timeout, this, [this] {
        _currentTime = AppClock::currentDateTime();
        emit currentTimeChanged(_currentTime);
    });

    _loadLocale();
    detach(_initializeServices(), u"MainScreen: ERROR during start-up: "_s);
}

MainScreen::~MainScreen() {
    _stopTimers();
    if (_apiServer) {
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

bool MainScreen::statusScreenActiveAt(const QString &lastUpdate, const QDateTime &now) {
    if (lastUpdate.isEmpty())
        return false;
    const std::optional<DateTime> time = DateTime::parse(lastUpdate);
    if (!time)
        return false;
    // Integer division truncates towards zero, so any time in the future gives 0 whole minutes.
    const qint64 wholeMinutes = time->toQDateTime().msecsTo(now) / 60'000;
    return wholeMinutes < statusScreenActiveMinutes;
}

QCoro::Task<> MainScreen::stopForExit() {
    _exiting = true;
    _stopTimers();
    if (const std::shared_ptr<ApiServer> server = _apiServer)
        co_await server->stop();
}

QCoro::Task<> MainScreen::closeDatabase() {
    if (const std::shared_ptr<DatabaseService> dbService = _dbService)
        co_await dbService->close();
}

void MainScreen::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
        _rebuild();
    QWidget::changeEvent(event);
}

void MainScreen::_loadLocale() {
    _currentLocale = LocaleService().getLocale();
    _rebuild();
}

bool MainScreen::_goesOn(const QPointer<MainScreen> &self) {
    return self && !self->_exiting;
}

QCoro::Task<> MainScreen::_initializeServices() {
    const QPointer<MainScreen> self(this);
    co_await _createStorage();
    if (!_goesOn(self))
        co_return;
    co_await _startController();
    if (!_goesOn(self))
        co_return;
    co_await _startApiServer();
    if (!_goesOn(self))
        co_return;
    co_await _checkDbHealth();
    if (!_goesOn(self))
        co_return;
    co_await _checkStatusScreenStatus();
    if (!_goesOn(self))
        co_return;
    _startCheckTimers();
    co_await _loadHeaderSettings();
    if (!_goesOn(self))
        co_return;
    co_await _loadDisplaySettingsAtStart();
    if (!_goesOn(self))
        co_return;
    co_await _applyFullscreenSetting();
    if (!_goesOn(self))
        co_return;
    _startClock();
    _startArbAutoSync();
    co_await _startUpdateService();
    if (self)
        emit servicesInitialized();
}

// The database service with both settings services attached to it, the queue and the repositories.
QCoro::Task<> MainScreen::_createStorage() {
    const QPointer<MainScreen> self(this);
    const auto dbService = std::make_shared<DatabaseService>();
    _dbService = dbService;
    co_await dbService->initialize();
    if (!self)
        co_return;
    co_await attachSettings(_displaySettingsService, _screenSettingsService, dbService);
    if (!self)
        co_return;
    _dbQueue = std::make_shared<DatabaseQueue>();
    const auto routing = std::make_shared<ItemRoutingService>();
    _orderRepository = std::make_shared<OrderRepository>(_dbService, _dbQueue, routing);
    _itemRepository = std::make_shared<ItemRepository>(_dbService, _dbQueue);
}

// Kept before its first load, so the body shows its progress indicator meanwhile.
QCoro::Task<> MainScreen::_startController() {
    _mainController = std::make_unique<MainController>(
        _dbService,
        [self = QPointer<MainScreen>(this)] {
            if (self)
                self->_notifyOrdersChanged();
        },
        _orderRepository);
    connect(_mainController.get(), &MainController::changed, this, &MainScreen::_onControllerChanged);
    _rebuild();
    try {
        co_await _mainController->init();
    } catch (const std::exception &error) {
        consoleFailure(writer, u"ERROR initializing controller: "_s, error);
    }
}

QCoro::Task<> MainScreen::_startApiServer() {
    const QPointer<MainScreen> self(this);
    try {
        _apiServer = std::make_shared<ApiServer>(
            _orderRepository, _itemRepository, _dbService, _dbQueue,
            [self] {
                if (self)
                    self->_onOrderCreated();
            },
            [self] {
                if (self)
                    detach(self->_onItemUpdated(), u"MainScreen: ERROR reloading after item update: "_s);
            },
            std::make_shared<ApiLogService>(), _settingsReaders(), _options.apiServerBinding);
        try {
            _apiServer->initializeAiTranslationService(std::make_shared<ItemDatabaseService>(), _dbService);
            console(u"MainScreen: AI Translation Service initialized for API routes"_s);
        } catch (const std::exception &error) {
            console(u"MainScreen: ERROR initializing AI Translation Service: "_s + errorText(error));
        }
        const std::shared_ptr<ApiServer> server = _apiServer;
        co_await server->start();
    } catch (const std::exception &error) {
        consoleFailure(writer, u"ERROR starting API server: "_s, error);
    }
}

ApiServerReaders MainScreen::_settingsReaders() const {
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

void MainScreen::_startCheckTimers() {
    _dbHealthTimer.start(dbHealthInterval);
    _statusScreenTimer.start(statusScreenInterval);
}

// The title and the news-feed settings; the display settings' rebuild follows.
QCoro::Task<> MainScreen::_loadHeaderSettings() {
    const QPointer<MainScreen> self(this);
    try {
        const MainScreenTitleSettings loaded = co_await MainScreenTitleSettings::load(_screenSettingsService);
        if (self)
            _applyTitleSettings(loaded);
    } catch (const std::exception &error) {
        consoleFailure(writer, u"ERROR loading screen title and news feed settings: "_s, error);
    }
}

QCoro::Task<> MainScreen::_loadDisplaySettingsAtStart() {
    try {
        co_await _loadDisplaySettings();
    } catch (const std::exception &error) {
        consoleFailure(writer, u"ERROR loading display settings: "_s, error);
    }
}

// Fails when any read fails; then every previous value stays.
QCoro::Task<> MainScreen::_loadDisplaySettings() {
    const QPointer<MainScreen> self(this);
    const MainScreenDisplaySettings loaded =
        co_await MainScreenDisplaySettings::load(_displaySettingsService, _screenSettingsService);
    if (!self)
        co_return;
    _displaySettings = loaded;
    _printerConfig = loaded.printerConfig();
    _rebuild();
}

// Applied again after the next frame, even when the entry point already did so.
QCoro::Task<> MainScreen::_applyFullscreenSetting() {
    const QPointer<MainScreen> self(this);
    try {
        const std::shared_ptr<const ScreenSettingsService> settings = _screenSettingsService;
        const bool fullscreen = co_await settings->getFullscreenBorderless();
        if (!self || !fullscreen)
            co_return;
        QTimer::singleShot(0, this, [this] {
            try {
                if (_callbacks.applyFullScreen)
                    _callbacks.applyFullScreen();
            } catch (const std::exception &error) {
                console(u"MainScreen: Failed to apply fullscreen on startup: "_s + errorText(error));
            }
        });
    } catch (const std::exception &error) {
        consoleFailure(writer, u"ERROR reading fullscreen setting: "_s, error);
    }
}

void MainScreen::_stopTimers() {
    _dbHealthTimer.stop();
    _statusScreenTimer.stop();
    _clockTimer.stop();
}

void MainScreen::_startClock() {
    _clockTimer.start(clockInterval);
}

void MainScreen::_startArbAutoSync() {
    try {
        _arbAutoSyncService =
            std::make_unique<ArbAutoSyncService>(_dbService, std::make_shared<ItemDatabaseService>());
        _arbAutoSyncService->startAutoSync();
        console(u"MainScreen: ARB auto-sync service started"_s);
    } catch (const std::exception &error) {
        consoleFailure(writer, u"ERROR initializing ARB auto-sync service: "_s, error);
    }
}

QCoro::Task<> MainScreen::_startUpdateService() {
    const QPointer<MainScreen> self(this);
    try {
        const std::shared_ptr<const ScreenSettingsService> settings = _screenSettingsService;
        const std::optional<QString> configured = co_await settings->getUpdateServerUrl();
        if (!self)
            co_return;
        const QString url = configured.value_or(UpdateService::placeholderManifestUrl());
        const auto updateService = std::make_shared<const UpdateService>(url, updateCheckInterval);
        _updateService = updateService;
        console(u"MainScreen: Update service initialized with URL: "_s + url);
        const bool due = co_await updateService->shouldCheckForUpdates();
        if (due) {
            console(u"MainScreen: Checking for updates automatically..."_s);
            detach(_checkForUpdatesSilently(updateService),
                   u"MainScreen: Error checking for updates silently: "_s);
        } else {
            console(u"MainScreen: Update check skipped (already checked today)"_s);
        }
    } catch (const std::exception &error) {
        consoleFailure(writer, u"ERROR initializing update service: "_s, error);
    }
}

// Holds the service itself, so its outcome is written even when the screen has gone meanwhile.
QCoro::Task<> MainScreen::_checkForUpdatesSilently(std::shared_ptr<const UpdateService> updateService) {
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

QCoro::Task<> MainScreen::_checkDbHealth() {
    const QPointer<MainScreen> self(this);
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
    _rebuild();
}

QCoro::Task<> MainScreen::_checkStatusScreenStatus() {
    const QPointer<MainScreen> self(this);
    try {
        const std::shared_ptr<const ScreenSettingsService> settings = _screenSettingsService;
        const QString lastUpdate = co_await settings->getStatusScreenLastUpdate();
        if (!self)
            co_return;
        const bool active = statusScreenActiveAt(lastUpdate, AppClock::currentDateTime());
        if (active != _isStatusScreenActive) {
            _setStatusScreenActive(active);
            _rebuild();
        }
    } catch (const std::exception &) {
        if (self && _isStatusScreenActive) {
            _setStatusScreenActive(false);
            _rebuild();
        }
    }
}

void MainScreen::_onOrderCreated() {
    if (_mainController)
        detach(_mainController->loadOrders(), u"MainScreen: ERROR reloading orders: "_s);
}

QCoro::Task<> MainScreen::_onItemUpdated() {
    const QPointer<MainScreen> self(this);
    if (_mainController)
        co_await _mainController->loadOrders();
    if (self)
        _rebuild();
}

// Looked up at each call: the controller exists before the server does.
void MainScreen::_notifyOrdersChanged() {
    if (_apiServer)
        _apiServer->notifyOrdersChanged();
}

void MainScreen::_setDbHealthy(bool healthy) {
    if (healthy == _isDbHealthy)
        return;
    _isDbHealthy = healthy;
    emit dbHealthyChanged(healthy);
}

void MainScreen::_setStatusScreenActive(bool active) {
    _isStatusScreenActive = active;
    emit statusScreenActiveChanged(active);
}
