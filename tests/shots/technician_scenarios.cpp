// The settings page's technician tab over the shell: the lock card empty and after a wrong code, the
// Integrations sub-tab at its top with a stored mode no button stands for, at the external API (off)
// and API authentication (on) sections, and its update section with a found release in the three UI
// languages, during a check and during a download. Manifests come from a server here on the loopback.

#include "main_window_setup.h"
#include "preferences/preference_store.h"
#include "screens/settings/sections/integrations_sub_tab.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "shot_scenario.h"
#include "support/fake_web_server.h"
#include "support/scoped_settings_page_environment.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using MainWindowSetup::Settings;

// One line each in Hebrew, English and Arabic, so every UI language shows text of both directions.
const QString changelog =
    u"• כרטיסים נטענים מהר יותר\n• Printer reconnects after a power cut\n• تحسين عرض الطلبات"_s;

// Runs the event loop while polling; a condition still false after 10 seconds fails the scenario
// with `what`.
template<typename Condition> void waitUntil(Condition condition, const QString &what) {
    if (!QTest::qWaitFor(condition, 10000))
        throw KordalError(what);
}

// Throws instead of returning null, so callers use the result unchecked and a renamed object fails
// with its name in the message. A null name matches by type alone.
template<typename T> T *part(const QWidget &shell, const QString &name) {
    T *found = shell.findChild<T *>(name);
    if (!found)
        throw KordalError(u"no "_s + name);
    return found;
}

// Version 1.5.0 build 18 is newer than the 1.4.2+12 that `technicianPage` reports as installed, so
// a check has a release to find. Raise this one if that one is raised.
QByteArray manifest(const QString &installerUrl) {
    const Json json = {{"version", "1.5.0"},
                       {"build", 18},
                       {"release_date", "2026-12-10"},
                       {"download_url", toJson(installerUrl)},
                       {"changelog", toJson(changelog)},
                       {"checksum", "0000000000000000000000000000000000000000000000000000000000000000"}};
    return dumpJson(json);
}

// A manifest and an installer served over plain HTTP on this machine; the installer never answers,
// so a download stays under way.
FakeWebServer *releaseServer(QObject *owner, bool stallManifest) {
    // The shell owns the server, which therefore answers for as long as the window lives and can
    // be found again among the shell's children.
    auto *server = new FakeWebServer(std::nullopt, owner);
    if (!server->listen())
        throw KordalError(u"the release server cannot listen"_s);
    server->setAnswer(u"/setup.exe"_s, {.stall = true});
    // The manifest names the installer on this same server. With `stallManifest` set it is held
    // back as well, which keeps a check under way instead of a download.
    server->setAnswer(u"/manifest.json"_s, {.contentType = "application/json",
                                            .body = manifest(server->url(u"/setup.exe"_s)),
                                            .stall = stallManifest});
    return server;
}

// What differs between the scenarios: the settings stored before the shell starts, and whether the
// manifest is held back.
struct TechnicianShot {
    Settings settings{};
    bool stallManifest = false;
};

// The shell with the settings page on its technician tab, locked, and a release server beside it.
QCoro::Task<std::unique_ptr<KordalMainApp>> technicianPage(TechnicianShot shot) {
    // The settings go in before the shell starts, so that it starts with them, the UI language
    // among them.
    co_await MainWindowSetup::resetWorld(shot.settings);
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    // The returned pointer is not kept; `pointAtReleaseServer` finds the server through the shell.
    releaseServer(shell.get(), shot.stallManifest);
    // This guard ends with the coroutine, so the page must have taken its version before the
    // return; the wait on `currentVersion()` below sees to that.
    const ScopedSettingsPageEnvironment scoped;
    SettingsPageEnvironment &environment = scoped.environment();
    environment.updateOptions.productVersion = [] { return u"1.4.2+12"_s; };
    shell->show();
    QTest::mouseClick(part<QWidget>(*shell, u"settings_button"_s), Qt::LeftButton);
    // At 1280×800 this is the point (640, 799), away from the button just clicked, so that nothing
    // is drawn hovered.
    QTest::mouseMove(shell.get(), QPoint(shell->width() / 2, shell->height() - 1));
    auto *page = part<SettingsScreen>(*shell, u"settings_screen"_s);
    // Being loaded is not enough: the version must also have moved off 1.0.0. An installed version
    // of 1.0.0 set above would therefore run into the timeout.
    waitUntil([page] { return page->isLoaded() && page->currentVersion() != u"1.0.0"_s; },
              u"the page never loaded"_s);
    part<QTabBar>(*shell, u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::technicianTab);
    co_return std::move(shell);
}

// Does not look at the outcome, so it serves the accepted code and the refused one alike.
void typeCode(const KordalMainApp &shell, const QString &code) {
    auto *field = part<QLineEdit>(shell, u"technician_code"_s);
    QTest::keyClicks(field, code);
    part<QAbstractButton>(shell, u"technician_unlock"_s)->click();
}

// Unlocked, on Integrations, scrolled so the named part stands at the top.
void showIntegrationsAt(const KordalMainApp &shell, const QString &name) {
    typeCode(shell, u"731904"_s);
    part<QTabBar>(shell, u"technician_sub_tabs"_s)->setCurrentIndex(1);
    auto *tab = part<IntegrationsSubTab>(shell, u"settings_integrations_sub_tab"_s);
    // An empty name means the sub-tab stays where it opens, at its top.
    if (name.isEmpty())
        return;
    QWidget *target = part<QWidget>(shell, name);
    // A scroll bar clamps its value to its range, so before the layout gives it one, any position
    // set would end up as 0.
    waitUntil([tab] { return tab->verticalScrollBar()->maximum() > 0; }, u"the sub-tab never scrolled"_s);
    // The position is measured within the scrolled content, with 8 pixels left above the part: one
    // at 500 scrolls to 492. Near the end of the content the value is clamped and the part stands
    // lower.
    tab->verticalScrollBar()->setValue(target->mapTo(tab->widget(), QPoint(0, 0)).y() - 8);
}

// The manifest address typed into the update section, as a technician would.
void pointAtReleaseServer(const KordalMainApp &shell) {
    // Found by type alone, since the server is looked up without a name.
    const QString address = part<FakeWebServer>(shell, {})->url(u"/manifest.json"_s);
    auto *field = part<QLineEdit>(shell, u"settings_field_update_server_url"_s);
    // With the old text selected, the first key replaces it; otherwise the address would be added
    // to what the field already holds.
    field->selectAll();
    QTest::keyClicks(field, address);
    // Each keystroke stored it; the picture waits for the last.
    waitUntil([&address] { return PreferenceStore::instance().getString(u"update_server_url"_s) == address; },
              u"the address was never stored"_s);
}

QCoro::Task<std::unique_ptr<QWidget>> lockEmpty() {
    co_return co_await technicianPage(TechnicianShot{});
}

QCoro::Task<std::unique_ptr<QWidget>> lockWrongPassword() {
    std::unique_ptr<KordalMainApp> shell = co_await technicianPage(TechnicianShot{});
    // Any code other than the one `showIntegrationsAt` types would do here.
    typeCode(*shell, u"1234"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> integrationsTop() {
    const TechnicianShot shot{.settings = {{u"status_mode"_s, u"manual"_s}}};
    std::unique_ptr<KordalMainApp> shell = co_await technicianPage(shot);
    showIntegrationsAt(*shell, {});
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> externalOffAuthOn() {
    // The external API has its address, key and chain stored although it is off, so the picture
    // shows a filled-in section behind an off switch.
    const TechnicianShot shot{.settings = {{u"external_api_enabled"_s, false},
                                           {u"external_api_url"_s, u"https://orders.example.com"_s},
                                           {u"external_api_key"_s, u"k-5521-secret"_s},
                                           {u"external_api_chain_id"_s, u"12"_s},
                                           {u"api_server_auth_enabled"_s, true},
                                           {u"api_server_auth_secret"_s, u"kitchen-secret"_s}}};
    std::unique_ptr<KordalMainApp> shell = co_await technicianPage(shot);
    showIntegrationsAt(*shell, u"settings_external_api_section"_s);
    co_return std::move(shell);
}

// Checked once; the found release shows with its changes.
QCoro::Task<std::unique_ptr<QWidget>> foundRelease(QString locale) {
    // `locale` is a parameter by value, so the coroutine keeps its own copy across the waits.
    const TechnicianShot shot{.settings = {{u"app_locale"_s, locale}}};
    std::unique_ptr<KordalMainApp> shell = co_await technicianPage(shot);
    showIntegrationsAt(*shell, u"settings_update_section"_s);
    // The address must be stored before the check is pressed, or the check would not ask this
    // server.
    pointAtReleaseServer(*shell);
    auto *page = part<SettingsScreen>(*shell, u"settings_screen"_s);
    part<QAbstractButton>(*shell, u"settings_update_check"_s)->click();
    // Both conditions are needed: the release has to be there and the progress of the check gone
    // from the picture.
    waitUntil([page] { return page->updateState().found && !page->updateState().checking; },
              u"the check found nothing"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> checking() {
    const TechnicianShot shot{.stallManifest = true};
    std::unique_ptr<KordalMainApp> shell = co_await technicianPage(shot);
    showIntegrationsAt(*shell, u"settings_update_section"_s);
    pointAtReleaseServer(*shell);
    // No wait follows: the manifest never arrives, so the check is still running when the picture
    // is taken.
    part<QAbstractButton>(*shell, u"settings_update_check"_s)->click();
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> downloading() {
    // Starts from a finished check, because the installer's address comes from the manifest that
    // check read.
    std::unique_ptr<QWidget> shell = co_await foundRelease(u"he_IL"_s);
    part<QAbstractButton>(*shell, u"settings_update_install"_s)->click();
    auto *page = part<SettingsScreen>(*shell, u"settings_screen"_s);
    // Read straight after the click, so the state must change within it. The stalled installer
    // then keeps the download from ending before the picture.
    if (!page->updateState().downloading)
        throw KordalError(u"the download did not start"_s);
    co_return std::move(shell);
}

// The locale is captured by copy because the lambda runs long after this call has returned. The
// capture lives in the closure, which the scenario list keeps alive while the coroutine runs.
ShotScenario foundIn(const QString &name, const QString &locale) {
    return {name,
            [locale]() -> QCoro::Task<std::unique_ptr<QWidget>> { co_return co_await foundRelease(locale); }};
}

// The names are also what `--only` matches, so renaming one changes both the command and the PNG
// it writes.
const bool registered = registerShotScenarios({
    {u"technician_lock"_s, lockEmpty},
    {u"technician_lock_wrong_password"_s, lockWrongPassword},
    {u"technician_integrations_top"_s, integrationsTop},
    {u"technician_external_off_auth_on"_s, externalOffAuthOn},
    foundIn(u"technician_update_found_he"_s, u"he_IL"_s),
    foundIn(u"technician_update_found_en"_s, u"en_US"_s),
    foundIn(u"technician_update_found_ar"_s, u"ar_SA"_s),
    {u"technician_update_checking"_s, checking},
    {u"technician_update_downloading"_s, downloading},
});

} // namespace
