// Today's main window under each theme, with a few posted orders from the fixtures.

#include "database/database_service.h"
#include "main_window_setup.h"
#include "settings/screen_settings_service.h"
#include "shot_scenario.h"
#include "utils/kordal_error.h"

#include <QEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<std::unique_ptr<QWidget>> mainWindow(AppThemeKey key) {
    // Named before the await: g++ 12 destroys temporaries made inside a co_await expression twice.
    // Saved as the settings page saves it, into the settings table and its preference copy: the table's
    // row is the one a start applies.
    DatabaseService database;
    ScreenSettingsService settings;
    co_await settings.initialize(&database);
    const QString stored = AppTheme::storageName(key);
    co_await settings.setAppTheme(stored);
    co_await database.close();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    const quint16 port = MainWindowSetup::systemOf(*shell).apiServer()->listeningPort();
    const QList<QByteArray> orders = MainWindowSetup::fixtureOrders();
    for (const QByteArray &body : orders)
        MainWindowSetup::postOrder(port, body);
    co_await MainWindowSetup::waitForOrders(*shell, orders.size());
    // The counters follow the screen's rebuilds, as the health check's would.
    QEvent rebuild(QEvent::LocaleChange);
    QCoreApplication::sendEvent(shell->mainScreen(), &rebuild);
    if (shell->themeKey() != key)
        throw KordalError(u"the stored theme was not applied"_s);
    co_return std::move(shell);
}

QList<ShotScenario> mainWindowScenarios() {
    QList<ShotScenario> scenarios;
    for (const AppThemeKey key : {AppThemeKey::hiTech, AppThemeKey::israeliNature})
        scenarios.append({u"main_window_"_s + AppTheme::storageName(key), [key] { return mainWindow(key); }});
    return scenarios;
}

const bool registered = registerShotScenarios(mainWindowScenarios());

} // namespace
