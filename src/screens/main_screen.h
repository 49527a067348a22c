#pragma once

#include "api/api_server.h"
#include "printer/printer_config.h"
#include "screens/main_screen_display_settings.h"
#include "theme/app_theme.h"
#include "utils/app_clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ArbAutoSyncService;
class DatabaseQueue;
class DatabaseService;
class DisplaySettingsService;
class ItemRepository;
class MainController;
class OrderRepository;
class QLabel;
struct RukItem;
struct RukOrder;
class ScreenSettingsService;
class UpdateService;

// What the application shell hands the main screen: run after the user picks a language in the app
// bar, handed on to the settings page for a chosen theme, and run when the stored full-screen setting is
// on at start-up (it may throw; the screen reports the failure).
struct MainScreenCallbacks {
    std::function<void(const QLocale &)> onLocaleChanged{};
    std::function<void(AppThemeKey)> onThemeChanged{};
    std::function<void()> applyFullScreen{};
};

// The label-printing actions the ticket grid hands to its cards; each is empty while its condition
// fails. Both run on the event loop and never throw: every outcome becomes a transient message of the
// screen. onPrintItem answers whether the label went to the printer.
struct LabelPrintCallbacks {
    std::function<QCoro::Task<>(RukOrder)> onPrintOrderLabels{};
    std::function<QCoro::Task<bool>(RukOrder, RukItem)> onPrintItem{};
};

// Where the HTTP server listens: every IPv4 interface on port 9999 in the program; tests and benchmarks
// give a loopback address and port 0.
struct MainScreenOptions {
    ApiServerBinding apiServerBinding{};
};

// The application's home page and the composition root of the running system. When it is created it
// starts, without waiting, the load of the UI language and the start-up of every long-lived service:
// the orders database and its settings, the operation queue, the repositories, the main controller, the
// HTTP server, the translation-file sync and the daily update check. It owns them until it goes, runs
// the 10-second database health check, the 5-second status-screen check and the 1-second clock, and
// holds the display settings that drive the tickets.
//
// Every start-up step that can fail is guarded: its failure writes console lines and start-up goes on
// with the next step, so the clock, the sync and the update check run whatever happened before them.
//
// Until the ticket grid exists the body is a plain text: a loading text before the controller exists
// and while it loads with no orders, then how many orders it holds.
//
// When it goes, it stops its timers and the translation-file sync, starts the server's stop and the
// database's close without waiting, and keeps both objects alive until they have finished. Main
// thread only.
class MainScreen : public QWidget {
    Q_OBJECT

public:
    explicit MainScreen(MainScreenCallbacks callbacks, MainScreenOptions options = {},
                        QWidget *parent = nullptr);
    ~MainScreen() override;

    // The status-screen rule: the time stamp is not empty, reads as an ISO-8601 time (local without a
    // zone), and fewer than 2 whole minutes (truncated towards zero) lie between it and `now`, so a time
    // stamp in the future counts as active.
    static bool statusScreenActiveAt(const QString &lastUpdate, const QDateTime &now);

    // The way out of the program: start-up goes no further, the timers stop, and the server stops
    // (waited for). Nothing when there is no server.
    QCoro::Task<> stopForExit();
    // Closes the orders database for every owner (waited for).
    QCoro::Task<> closeDatabase();

    // The services; none until start-up reaches (and, for the first two, passes) their step.
    MainController *mainController() const { return _mainController.get(); }
    ApiServer *apiServer() const { return _apiServer.get(); }
    const ArbAutoSyncService *arbAutoSyncService() const { return _arbAutoSyncService.get(); }
    const UpdateService *updateService() const { return _updateService.get(); }

    // What the views show.
    const QLocale &currentLocale() const { return _currentLocale; }
    const QDateTime &currentTime() const { return _currentTime; }
    bool isDbHealthy() const { return _isDbHealthy; }
    bool isStatusScreenActive() const { return _isStatusScreenActive; }
    const MainScreenDisplaySettings &displaySettings() const { return _displaySettings; }
    // None until the display settings were first loaded.
    const std::optional<PrinterConfig> &printerConfig() const { return _printerConfig; }
    const QString &screenTitle() const { return _screenTitle; }
    bool showScreenTitle() const { return _showScreenTitle; }
    const QString &rssFeedUrl() const { return _rssFeedUrl; }
    bool showRssFeed() const { return _showRssFeed; }

    // Label printing: the printer is enabled and its loaded configuration is valid; print on tap also
    // needs "print_single_ruk_on_item_tap". The callbacks are made afresh at every call from the
    // settings of the last load, and each print uses a new printing service over a copy of the
    // configuration of that moment.
    bool isLabelPrinterUsable() const;
    bool isPrintOnTap() const;
    LabelPrintCallbacks labelPrintCallbacks();

signals:
    void currentTimeChanged(const QDateTime &time);
    void dbHealthyChanged(bool healthy);
    void statusScreenActiveChanged(bool active);
    // Start-up has run its last step.
    void servicesInitialized();
    // A short message for the main window's toast host, shown for the given time.
    void transientMessageRequested(const QString &text, std::chrono::milliseconds duration);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _loadLocale();
    QCoro::Task<> _initializeServices();
    QCoro::Task<> _createStorage();
    QCoro::Task<> _startController();
    QCoro::Task<> _startApiServer();
    void _startCheckTimers();
    QCoro::Task<> _loadHeaderSettings();
    QCoro::Task<> _loadDisplaySettingsAtStart();
    QCoro::Task<> _applyFullscreenSetting();
    void _startClock();
    void _stopTimers();
    void _startArbAutoSync();
    QCoro::Task<> _startUpdateService();

    QCoro::Task<> _loadDisplaySettings();
    QCoro::Task<> _checkDbHealth();
    QCoro::Task<> _checkStatusScreenStatus();
    static QCoro::Task<> _checkForUpdatesSilently(std::shared_ptr<const UpdateService> updateService);

    ApiServerReaders _settingsReaders() const;
    void _onOrderCreated();
    QCoro::Task<> _onItemUpdated();
    void _notifyOrdersChanged();
    void _setDbHealthy(bool healthy);
    void _setStatusScreenActive(bool active);
    void _rebuild();
    // False once the screen is gone or the program is on its way out.
    static bool _goesOn(const QPointer<MainScreen> &self);

    const MainScreenCallbacks _callbacks;
    const MainScreenOptions _options;

    std::shared_ptr<DatabaseService> _dbService;
    std::shared_ptr<DatabaseQueue> _dbQueue;
    std::shared_ptr<OrderRepository> _orderRepository;
    std::shared_ptr<ItemRepository> _itemRepository;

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
    QLocale _currentLocale{QLocale::Hebrew, QLocale::Israel};

    std::optional<PrinterConfig> _printerConfig;
    MainScreenDisplaySettings _displaySettings;
    QString _screenTitle = QStringLiteral("מסך ראשי");
    bool _showScreenTitle = true;
    QString _rssFeedUrl;
    bool _showRssFeed = false;

    bool _exiting = false;
    QLabel *const _body;
};
