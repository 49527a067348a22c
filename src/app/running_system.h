#pragma once

#include "api/api_server.h"
#include "screens/main_screen_source.h"
#include "utils/app_clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class ArbAutoSyncService;
class DatabaseQueue;
class DatabaseService;
class ItemRepository;
class OrderNotificationService;
class OrderRepository;
class UpdateService;

// The running system of the program, the composition root. When it is created it starts, without
// waiting, the start-up of every long-lived service: the orders database and its settings, the
// operation queue, the repositories, the main controller, the HTTP server, the translation-file sync and
// the daily update check. It owns them until it goes, runs the 10-second database health check, the
// 5-second status-screen check and the 1-second clock, and reads at start-up the settings the main
// screen shows (the view over it, see MainScreenSource).
//
// Start-up is a table of steps run one after the other. Every step that can fail is guarded: its
// failure writes console lines and start-up goes on with the next step, so the clock, the sync and the
// update check run whatever happened before them. Only the storage step ends start-up when it fails.
//
// When it goes, it stops its timers and the translation-file sync, starts the server's stop and the
// database's close without waiting, and keeps both objects alive until they have finished. Main
// thread only.
class RunningSystem : public MainScreenSource {
    Q_OBJECT

public:
    // Where the HTTP server listens: every IPv4 interface on port 9999 in the program; tests and
    // benchmarks give a loopback address and port 0.
    explicit RunningSystem(ApiServerBinding apiServerBinding = {}, QObject *parent = nullptr);
    ~RunningSystem() override;

    // The status-screen rule: the time stamp is not empty, reads as an ISO-8601 time (local without a
    // zone), and fewer than 2 whole minutes (truncated towards zero) lie between it and `now`, so a time
    // stamp in the future counts as active.
    static bool statusScreenActiveAt(const QString &lastUpdate, const QDateTime &now);

    // The window the stored full-screen setting applies to at start-up (borderless and full screen).
    // Without one the setting changes nothing.
    void setMainWindow(QWidget *window);

    // The way out of the program: start-up goes no further, the timers stop, and the server stops
    // (waited for). Nothing when there is no server.
    QCoro::Task<> stopForExit();
    // Closes the orders database for every owner (waited for).
    QCoro::Task<> closeDatabase();

    // The services; none until start-up reaches (and, for the first two, passes) their step.
    MainController *mainController() const override { return _mainController.get(); }
    ApiServer *apiServer() const { return _apiServer.get(); }
    const ArbAutoSyncService *arbAutoSyncService() const { return _arbAutoSyncService.get(); }
    const UpdateService *updateService() const { return _updateService.get(); }

    const QDateTime &currentTime() const override { return _currentTime; }
    bool isDbHealthy() const override { return _isDbHealthy; }
    bool isStatusScreenActive() const override { return _isStatusScreenActive; }
    std::shared_ptr<const DisplaySettingsService> displaySettingsService() const override;
    std::shared_ptr<const ScreenSettingsService> screenSettingsService() const override;

signals:
    // Start-up has run its last step.
    void servicesInitialized();
    // The stored theme's name, read once the settings are attached to the orders database (the value
    // every start reads alike); a failed read sends nothing.
    void appThemeLoaded(const QString &stored);

private:
    // One row of the start-up table: the step, and the console text its failure is written under
    // (none: a failure ends start-up).
    struct StartUpStep {
        QCoro::Task<> (RunningSystem::*run)();
        QString failure;
    };
    static const std::vector<StartUpStep> &_startUpSteps();

    QCoro::Task<> _initializeServices();
    QCoro::Task<> _createStorage();
    QCoro::Task<> _startController();
    QCoro::Task<> _startApiServer();
    QCoro::Task<> _checkDbHealth();
    QCoro::Task<> _checkStatusScreenStatus();
    QCoro::Task<> _startCheckTimers();
    QCoro::Task<> _loadAppTheme();
    QCoro::Task<> _loadTitleSettings();
    QCoro::Task<> _loadDisplaySettings();
    QCoro::Task<> _applyFullscreenSetting();
    QCoro::Task<> _startClock();
    QCoro::Task<> _startArbAutoSync();
    QCoro::Task<> _startUpdateService();
    static QCoro::Task<> _checkForUpdatesSilently(std::shared_ptr<const UpdateService> updateService);

    void _applyFullScreen();
    void _stopTimers();
    ApiServerReaders _settingsReaders() const;
    void _onOrderCreated();
    QCoro::Task<> _onItemUpdated();
    void _notifyOrdersChanged();
    void _setDbHealthy(bool healthy);
    void _setStatusScreenActive(bool active);
    // False once the system is gone or the program is on its way out.
    static bool _goesOn(const QPointer<RunningSystem> &self);

    const ApiServerBinding _apiServerBinding;
    QPointer<QWidget> _mainWindow;

    std::shared_ptr<DatabaseService> _dbService;
    std::shared_ptr<DatabaseQueue> _dbQueue;
    std::shared_ptr<OrderRepository> _orderRepository;
    std::shared_ptr<ItemRepository> _itemRepository;
    // The customer messages of both the display and the local API, over the attached settings.
    std::shared_ptr<OrderNotificationService> _notificationService;

    std::unique_ptr<MainController> _mainController;
    std::shared_ptr<ApiServer> _apiServer;
    std::unique_ptr<ArbAutoSyncService> _arbAutoSyncService;
    std::shared_ptr<const UpdateService> _updateService;

    QTimer _dbHealthTimer;
    QTimer _statusScreenTimer;
    QTimer _clockTimer;

    QDateTime _currentTime = AppClock::currentDateTime();
    bool _isDbHealthy = false;
    bool _isStatusScreenActive = false;

    const std::shared_ptr<DisplaySettingsService> _displaySettingsService;
    const std::shared_ptr<ScreenSettingsService> _screenSettingsService;

    bool _exiting = false;
};
