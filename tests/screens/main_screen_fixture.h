#pragma once

#include "controllers/main_controller.h"
#include "database/database_connection.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "database/sqlite_connection.h"
#include "models/order_adapter.h"
#include "preferences/preference_store.h"
#include "screens/main_screen.h"
#include "screens/main_screen_source.h"
#include "services/order_notifications/order_notification_service.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "support/await_or_fail.h"
#include "support/fixed_routing_lookup.h"
#include "support/loopback_only_network.h"
#include "support/sql_fixture.h"
#include "support/temporary_preference_store.h"
#include "support/translation_work.h"
#include "utils/date_time.h"
#include "utils/detach.h"
#include "utils/json_helpers.h"
#include "utils/paths.h"

#include <QDir>
#include <QTest>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// What the main screen, running-system and shell tests share: a small intake order, the orders
// database, the world each test starts from, and a source for a screen alone.
namespace MainScreenFixture {

// A started system checks for updates when the last check is a day old; a check recorded now keeps it
// from asking the placeholder address. Tests of the check itself point it at a fake instead.
[[nodiscard]] inline bool recordRecentUpdateCheck() {
    return awaitOrFail(PreferenceStore::instance().setString(QStringLiteral("last_update_check"),
                                                             DateTime::currentLocal().toIsoString()));
}

// The orders database's connection, opened (or joined) through a service of its own.
inline DatabaseConnection ordersConnection() {
    DatabaseService service;
    return waitForConnection(service);
}

// Holds the SQLite worker from the moment it is given work until it goes (or is let go), so every
// operation queued behind it waits that long.
class HeldDatabaseWorker {
public:
    void holdFromNow() {
        const DatabaseConnection connection = ordersConnection();
        auto hold = [held = _held](SqliteConnection &) {
            while (held->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        detach(connection.run(hold), QStringLiteral("HeldDatabaseWorker: "));
    }
    void letGo() { _held->store(false); }
    ~HeldDatabaseWorker() { letGo(); }

private:
    const std::shared_ptr<std::atomic<bool>> _held = std::make_shared<std::atomic<bool>>(true);
};

// Waits for the translation work a test started (a system's first auto-sync pass above all), then makes
// one round trip through the SQLite worker and back, so that database work handed over before it (the
// close a destroyed system started) has completed when this returns.
inline void settleDatabaseWork() {
    if (!waitForTranslationWork())
        QFAIL("translation work still runs");
    awaitOrFail([]() -> QCoro::Task<> {
        DatabaseService service;
        co_await service.database();
        co_await service.close();
    }());
}

// An older-format order of one line, created at 12:00 on 1 March 2025 plus the given minutes.
inline QByteArray orderBody(const QString &orderId, int minutes = 0) {
    const QString addedAt = QStringLiteral("2025-03-01T12:%1:00.000").arg(minutes, 2, 10, QLatin1Char('0'));
    const Json order = {{"invoice_id", toJson(QStringLiteral("inv-") + orderId)},
                        {"order_id", toJson(orderId)},
                        {"customer_name", "רון כהן"},
                        {"order", Json::array({{{"_id", "201"},
                                                {"name", "המבורגר"},
                                                {"quantity", 1},
                                                {"selected_price", 48.9},
                                                {"itemNumber", 1}}})},
                        {"addedAt", toJson(addedAt)}};
    return dumpJson(order);
}

// What each test of a screen or a running system starts from: preferences of its own, no network beyond
// 127.0.0.1, today's update check recorded and no orders folder. `end` lets the test's work end first.
class World {
public:
    [[nodiscard]] bool start() {
        _preferences = std::make_unique<TemporaryPreferenceStore>();
        _network = std::make_unique<LoopbackOnlyNetwork>();
        QDir(Paths::join(Paths::documents(), {QStringLiteral("ruk_orders_central")})).removeRecursively();
        return recordRecentUpdateCheck();
    }

    void end() {
        settleDatabaseWork();
        verifyNothingDiverted(std::move(_network));
        _preferences.reset();
    }

private:
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<LoopbackOnlyNetwork> _network;
};

// What a screen alone shows: the orders database with its settings attached, a main controller over it
// once started, and flags and a clock the test sets. Saves of the screen reach the database.
class Source : public MainScreenSource {
public:
    Source()
        : _dbService(std::make_shared<DatabaseService>())
        , _orderRepository(std::make_shared<OrderRepository>(_dbService, std::make_shared<DatabaseQueue>(),
                                                             std::make_shared<FixedRoutingLookup>()))
        , _displaySettings(std::make_shared<DisplaySettingsService>())
        , _screenSettings(std::make_shared<ScreenSettingsService>()) {}

    ~Source() override {
        if (_controller)
            _controller->dispose();
        awaitOrFail(_dbService->close());
    }

    MainController *mainController() const override { return _controller.get(); }
    bool isDbHealthy() const override { return _isDbHealthy; }
    bool isStatusScreenActive() const override { return _isStatusScreenActive; }
    const QDateTime &currentTime() const override { return _currentTime; }
    std::shared_ptr<const DisplaySettingsService> displaySettingsService() const override {
        return _displaySettings;
    }
    std::shared_ptr<const ScreenSettingsService> screenSettingsService() const override {
        return _screenSettings;
    }

    // As the running system starts: the settings attached, the controller made and loaded, one health
    // check, then the title and display settings read from the settings table.
    [[nodiscard]] bool start() {
        return awaitOrFail([](Source *self) -> QCoro::Task<> {
            co_await self->_displaySettings->initialize(self->_dbService.get());
            co_await self->_screenSettings->initialize(self->_dbService.get());
            self->_controller = std::make_unique<MainController>(
                self->_dbService, self->_orderRepository,
                std::make_shared<OrderNotificationService>(self->_orderRepository, self->_screenSettings));
            emit self->mainControllerStarted();
            co_await self->_controller->init();
            const auto healthy = co_await self->_dbService->checkHealth();
            self->checkHealth(healthy);
            const auto titleSettings = co_await MainScreenTitleSettings::load(self->_screenSettings);
            emit self->titleSettingsLoaded(titleSettings);
            const auto displaySettings =
                co_await MainScreenDisplaySettings::load(self->_displaySettings, self->_screenSettings);
            emit self->displaySettingsLoaded(displaySettings);
        }(this));
    }

    // An intake order as the HTTP server stores it, then the controller's reload.
    [[nodiscard]] bool addOrder(const QByteArray &body) {
        return awaitOrFail([](Source *self, Order order) -> QCoro::Task<> {
            co_await self->_orderRepository->saveOrder(std::move(order));
            co_await self->_controller->loadOrders();
        }(this, OrderAdapter::fromRukOrder(RukOrder::fromJson(parseJson(body)))));
    }

    void checkHealth(bool healthy) {
        if (healthy != _isDbHealthy) {
            _isDbHealthy = healthy;
            emit dbHealthyChanged(healthy);
        }
        emit dbHealthChecked();
    }

    void setStatusScreenActive(bool active) {
        _isStatusScreenActive = active;
        emit statusScreenActiveChanged(active);
    }

    void tick(const QDateTime &time) {
        _currentTime = time;
        emit currentTimeChanged(time);
    }

private:
    const std::shared_ptr<DatabaseService> _dbService;
    const std::shared_ptr<OrderRepository> _orderRepository;
    const std::shared_ptr<DisplaySettingsService> _displaySettings;
    const std::shared_ptr<ScreenSettingsService> _screenSettings;
    std::unique_ptr<MainController> _controller;
    bool _isDbHealthy = false;
    bool _isStatusScreenActive = false;
    QDateTime _currentTime = QDateTime::currentDateTime();
};

} // namespace MainScreenFixture
