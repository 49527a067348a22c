// Today's main window under each theme, with a few posted orders from the fixtures.

#include "main_window_setup.h"
#include "shot_scenario.h"
#include "theme/app_theme.h"
#include "utils/kordal_error.h"

#include <QEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<std::unique_ptr<QWidget>> mainWindow(AppThemeKey key) {
    // From a reset world, so the stored theme reaches the settings table at start whatever ran before.
    // Named before the await: g++ 12 destroys temporaries made inside a co_await expression twice.
    const MainWindowSetup::Settings settings{{u"app_theme"_s, AppTheme::storageName(key)}};
    co_await MainWindowSetup::resetWorld(settings);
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
