// The settings page over the shell: loading, a failed load, the general tab at its top and at the
// public-status card, the general tab under the nature theme, each tab still to come and the delete-logs
// dialog. The page shows fixed addresses: the local one from the environment, the public one from an
// echo served here on the loopback.

#include "database/database_service.h"
#include "main_window_setup.h"
#include "screens/settings/sections/general_tab.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "settings_page_setup.h"
#include "shot_scenario.h"
#include "support/fake_web_server.h"
#include "support/scoped_settings_page_environment.h"
#include "utils/kordal_error.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString localAddress = u"192.168.1.20"_s;
const QByteArray publicAddress = "203.0.113.7";

// The fixed local address; the public one from an echo that lives as long as the shell.
SettingsPageEnvironment fixedAddresses(QObject *echoOwner) {
    SettingsPageEnvironment environment = SettingsPageEnvironment::current();
    environment.localAddress = []() -> QCoro::Task<std::optional<QString>> { co_return localAddress; };
    auto *echo = new FakeWebServer(std::nullopt, echoOwner);
    if (!echo->listen())
        throw KordalError(u"the address echo cannot listen"_s);
    echo->setAnswer(u"/"_s, {.contentType = "text/plain", .body = publicAddress});
    environment.ipEchoUrl = QUrl(echo->url(u"/"_s));
    return environment;
}

SettingsScreen *openSettings(KordalMainApp &shell) {
    shell.show();
    QTest::mouseClick(shell.findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
    // The pointer leaves the spot where the page's save action now stands, so nothing shows it hovered.
    QTest::mouseMove(&shell, QPoint(shell.width() / 2, shell.height() - 1));
    auto *page = shell.findChild<SettingsScreen *>();
    if (!page)
        throw KordalError(u"the settings page did not open"_s);
    return page;
}

template<typename Condition> void waitFor(Condition condition, const QString &what) {
    if (!QTest::qWaitFor(condition, 10000))
        throw KordalError(what);
}

} // namespace

// The page loaded and its addresses known.
QCoro::Task<std::unique_ptr<KordalMainApp>> loadedSettingsPage(int tab,
                                                               std::function<QCoro::Task<>()> prepare) {
    co_await MainWindowSetup::resetWorld();
    if (prepare)
        co_await prepare();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    const ScopedSettingsPageEnvironment scoped;
    scoped.environment() = fixedAddresses(shell.get());
    SettingsScreen *const page = openSettings(*shell);
    waitFor([page] { return page->isLoaded() && page->publicAddress(); }, u"the page never loaded"_s);
    page->findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(tab);
    co_return std::move(shell);
}

namespace {

QCoro::Task<std::unique_ptr<QWidget>> loading() {
    co_await MainWindowSetup::resetWorld();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    co_await MainWindowSetup::stallTheDatabase();
    if (!openSettings(*shell)->isLoading())
        throw KordalError(u"the page was not loading"_s);
    co_return std::move(shell);
}

// The worker is held from just before the page's reads start, once its own services are in place.
QCoro::Task<std::unique_ptr<QWidget>> loadFailed() {
    co_await MainWindowSetup::resetWorld();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    DatabaseService dbService;
    const DatabaseConnection connection = co_await dbService.database();
    const ScopedSettingsPageEnvironment scoped;
    SettingsPageEnvironment &environment = scoped.environment();
    environment.loadTimeout = 1s;
    environment.updateOptions.productVersion = [connection,
                                                version = environment.updateOptions.productVersion] {
        MainWindowSetup::stallTheDatabase(connection);
        return version();
    };
    SettingsScreen *const page = openSettings(*shell);
    QSignalSpy ended(page, &SettingsScreen::loadEnded);
    waitFor([&ended] { return !ended.isEmpty(); }, u"the load never ended"_s);
    if (ended.at(0).at(0).toBool())
        throw KordalError(u"the load did not fail"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> generalTop() {
    co_return co_await loadedSettingsPage(SettingsScreen::generalTab);
}

QCoro::Task<std::unique_ptr<QWidget>> generalStatusCard() {
    std::unique_ptr<KordalMainApp> shell = co_await loadedSettingsPage(SettingsScreen::generalTab);
    auto *tab = shell->findChild<SettingsTab *>();
    auto *statusCard = shell->findChild<QWidget *>(u"settings_public_status_card"_s);
    waitFor([tab] { return tab->verticalScrollBar()->maximum() > 0; }, u"the tab never scrolled"_s);
    tab->verticalScrollBar()->setValue(statusCard->mapTo(tab->widget(), QPoint(0, 0)).y());
    co_return std::move(shell);
}

// A tap on the theme's tile applies it at once.
QCoro::Task<std::unique_ptr<QWidget>> generalNature() {
    std::unique_ptr<KordalMainApp> shell = co_await loadedSettingsPage(SettingsScreen::generalTab);
    shell->findChild<QAbstractButton *>(u"settings_theme_israeliNature"_s)->click();
    // The picture shows the new theme, not its cross-fade from the old one.
    waitFor([&shell] { return !shell->findChild<QWidget *>(u"theme_cross_fade"_s); },
            u"the cross-fade never ended"_s);
    co_return std::move(shell);
}

ShotScenario tabScenario(const QString &name, int tab) {
    return {name,
            [tab]() -> QCoro::Task<std::unique_ptr<QWidget>> { co_return co_await loadedSettingsPage(tab); }};
}

QCoro::Task<std::unique_ptr<QWidget>> deleteLogsDialog() {
    std::unique_ptr<KordalMainApp> shell = co_await loadedSettingsPage(SettingsScreen::logsTab);
    QTest::mouseClick(shell->findChild<QWidget *>(u"settings_delete_logs"_s), Qt::LeftButton);
    auto *dialog = shell->findChild<QDialog *>(u"settings_delete_logs_dialog"_s);
    if (!dialog)
        throw KordalError(u"the dialog did not open"_s);
    waitFor([dialog] { return dialog->isVisible(); }, u"the dialog was never shown"_s);
    co_return std::move(shell);
}

const bool registered = registerShotScenarios({
    {u"settings_loading"_s, loading},
    {u"settings_load_failed"_s, loadFailed},
    {u"settings_general_top"_s, generalTop},
    {u"settings_general_status_card"_s, generalStatusCard},
    {u"settings_general_nature"_s, generalNature},
    tabScenario(u"settings_legal"_s, SettingsScreen::legalTab),
    tabScenario(u"settings_logs"_s, SettingsScreen::logsTab),
    tabScenario(u"settings_history"_s, SettingsScreen::historyTab),
    tabScenario(u"settings_filters"_s, SettingsScreen::filtersTab),
    tabScenario(u"settings_technician"_s, SettingsScreen::technicianTab),
    {u"settings_delete_logs_dialog"_s, deleteLogsDialog},
});

} // namespace
