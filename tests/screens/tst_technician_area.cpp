/*
 * Exercises the technician area of the settings page: opening its lock with a code, storing its
 * fields and switches, and checking for and installing updates. A typical test opens the page with
 * openLoaded, passes the lock with unlock and acts on widgets found by object name. Saves and
 * update checks end asynchronously, so it then waits on signal spies before comparing the
 * preference store and the page's state. Preferences a test needs go into the store before the
 * page opens. The tests that reach an update server first start an UpdatePeer, which puts a local
 * TLS server and a recorded installer run into the page's environment.
 */
#include "screens/settings/settings_screen.h"

#include "database/database_service.h"
#include "l10n/app_localizations.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/sections/technician_tab.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/technician_page_fixture.h"
#include "settings/technician_access_code.h"
#include "support/console_capture.h"
#include "support/fake_web_server.h"
#include "support/scoped_settings_page_environment.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "support/test_tls.h"
#include "widgets/window_control.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace TechnicianPageFixture;

namespace {

// Opens the lock as long as no other code is stored. theCodeStaysProtected stores one of its own
// and expects this one to be refused.
const QString technicianCode = TechnicianAccessCode::defaultCode.toString();
const QString savedMessage = u"ההגדרות נשמרו בהצלחה"_s;

// Takes the first argument of each recorded signal, in the order they were sent, so the spied
// signal must carry at least one.
QStringList messagesOf(const QSignalSpy &spy) {
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts.append(arguments.at(0).toString());
    return texts;
}

TechnicianTab *technicianTabOf(const SettingsScreen &page) {
    return child<TechnicianTab>(page, u"settings_technician_tab"_s);
}

// Needs the default code to be in force. Tests call it right after opening the page, because the
// sub-tabs do not exist as widgets until the lock opens.
void unlock(SettingsScreen &page) {
    tryCode(page, technicianCode);
    QVERIFY(page.technicianLock().unlocked);
}

// A release manifest for an installer on the same server.
QByteArray manifest(const QString &version, const QString &installerUrl,
                    const std::optional<QByteArray> &installer,
                    const QString &changelog = u"Faster tickets"_s) {
    Json json = {{"version", toJson(version)},
                 {"build", 7},
                 {"release_date", "2026-12-01"},
                 {"download_url", toJson(installerUrl)},
                 {"changelog", toJson(changelog)}};
    // The checksum is the SHA-256 of the installer's bytes in hex. Without bytes the key is still
    // written, with a null value, and that is the release the install test expects to be refused.
    json["checksum"] =
        installer
            ? Json(QCryptographicHash::hash(*installer, QCryptographicHash::Sha256).toHex().toStdString())
            : Json();
    return dumpJson(json);
}

// The update service of the page over a TLS fake: the test's authority trusted, a temporary Downloads
// folder and an installer run that is recorded, not started.
struct UpdatePeer {
    // Empty when no test identity can be made on this machine; start then returns false and the
    // calling test skips itself.
    std::optional<TestTlsIdentity> tls = makeTestTlsIdentity();
    std::unique_ptr<FakeWebServer> server;
    QTemporaryDir downloads;
    // The environment is declared before the peer in the tests and so outlives it. Its installer
    // callback therefore holds a share of this list instead of a reference into the peer.
    std::shared_ptr<QStringList> installed = std::make_shared<QStringList>();

    // The tests call this before they open the page, so that the options are in place when the
    // page loads. False means no TLS identity or no listening server, and the options are then
    // left as they were.
    [[nodiscard]] bool start(SettingsPageEnvironment &environment) {
        if (!tls)
            return false;
        server = std::make_unique<FakeWebServer>(tls);
        if (!server->listen())
            return false;
        UpdateServiceOptions &options = environment.updateOptions;
        options.tls = trustingOnly(tls->authority);
        // The path is copied into the callback, which then does not reach back into the peer.
        options.downloadsFolder = [folder = downloads.path()] { return folder; };
        options.productVersion = [] { return u"1.2.0+3"_s; };
        // Short enough to keep the stalled answer of checksForUpdates from slowing the run, and
        // long enough for a local server to reply.
        options.manifestTimeout = 500ms;
        options.installerStartPause = 0ms;
        // Notes the program's path and reports exit code 0, so the page sees an installer that ran
        // well although nothing was started.
        options.runInstaller = [installed = installed](QString program,
                                                       QStringList) -> QCoro::Task<std::optional<int>> {
            installed->append(program);
            co_return 0;
        };
        return true;
    }
};

} // namespace

class TestTechnicianArea : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_world.start()); }
    void cleanup() {
        // Runs after every test, though a single one installs a language: a translation left
        // behind could change the texts the next test compares.
        AppLocalizations::uninstall();
        _world.end();
    }

    void shouldHaveDefaultValue() {
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        TechnicianTab *tab = technicianTabOf(page);
        // Index 0 is the lock card and index 1 the opened area; the tests below tell the two
        // states apart by these numbers.
        QCOMPARE(tab->currentIndex(), 0);
        auto *code = child<QLineEdit>(page, u"technician_code"_s);
        QCOMPARE(code->echoMode(), QLineEdit::Password);
        QCOMPARE(code->text(), QString());
        QCOMPARE(code->accessibleName(), u"Password"_s);
        // testFlags asks that all of the listed hints are set and allows others beside them. They
        // ask an on-screen keyboard for digits and keep the code out of its word prediction.
        QVERIFY(code->inputMethodHints().testFlags(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                                   Qt::ImhNoPredictiveText));
        QVERIFY(child<QLabel>(page, u"technician_code_error"_s)->isHidden());
        QCOMPARE(child<QWidget>(page, u"technician_lock_card"_s)->width(), 420);
        auto *unlockButton = child<QAbstractButton>(page, u"technician_unlock"_s);
        QCOMPARE(unlockButton->text(), u"Unlock"_s);
        QVERIFY(unlockButton->minimumHeight() >= 48);
        // Absence is the expected result here, and findChild answers it with null: the sub-tabs
        // are built once the lock opens, not merely hidden behind it.
        QVERIFY(!page.findChild<QTabBar *>(u"technician_sub_tabs"_s));
        unlock(page);
        auto *subTabs = child<QTabBar>(page, u"technician_sub_tabs"_s);
        QCOMPARE(subTabs->count(), 4);
        QCOMPARE((QStringList{subTabs->accessibleTabName(0), subTabs->accessibleTabName(1),
                              subTabs->accessibleTabName(2), subTabs->accessibleTabName(3)}),
                 (QStringList{u"Maintenance"_s, u"Integrations"_s, u"SMS"_s, u"Languages & Data"_s}));
        QVERIFY(subTabs->usesScrollButtons());
        for (const QString &secret : {u"external_api_key"_s, u"api_server_auth_secret"_s}) {
            auto *field = child<QLineEdit>(page, u"settings_field_"_s + secret);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QVERIFY(field->inputMethodHints().testFlags(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText));
        }
        QVERIFY(child<QLineEdit>(page, u"settings_field_api_port"_s)
                    ->inputMethodHints()
                    .testFlag(Qt::ImhDigitsOnly));
        // An exact comparison, unlike the flag checks above: the update address is plain text and
        // must carry no hint at all.
        QCOMPARE(child<QLineEdit>(page, u"settings_field_update_server_url"_s)->inputMethodHints(),
                 Qt::ImhNone);
    }

    // A wrong code says so and keeps the text; Enter and "Unlock" both try; Maintenance comes first.
    void unlocksWithTheCodeOnly() {
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        tryCode(page, u"12345"_s);
        QVERIFY(!page.technicianLock().unlocked);
        auto *error = child<QLabel>(page, u"technician_code_error"_s);
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), u"Wrong password"_s);
        QCOMPARE(child<QLineEdit>(page, u"technician_code"_s)->text(), u"12345"_s);
        auto *code = child<QLineEdit>(page, u"technician_code"_s);
        // The wrong code is still in the field, so it is selected for the new keys to replace it.
        // The blanks typed around the right code must not matter, which shows that the input is
        // trimmed before it is compared.
        code->selectAll();
        QTest::keyClicks(code, u" "_s + technicianCode + u" "_s);
        QTest::keyClick(code, Qt::Key_Return);
        QVERIFY(page.technicianLock().unlocked);
        QCOMPARE(technicianTabOf(page)->currentIndex(), 1);
        QCOMPARE(technicianTabOf(page)->currentSubTab(), int(TechnicianTab::maintenanceSubTab));
        QVERIFY(error->isHidden());

        // Moving to Integrations first shows that unlocking again leads back to Maintenance, and
        // not to the sub-tab that was open last.
        child<QTabBar>(page, u"technician_sub_tabs"_s)->setCurrentIndex(TechnicianTab::integrationsSubTab);
        child<QAbstractButton>(page, u"maintenance_lock"_s)->click();
        QCOMPARE(technicianTabOf(page)->currentIndex(), 0);
        // Locking empties the code field as well; otherwise the next person could open the area
        // with the code still standing there.
        QCOMPARE(code->text(), QString());
        QVERIFY(error->isHidden());
        unlock(page);
        QCOMPARE(technicianTabOf(page)->currentSubTab(), int(TechnicianTab::maintenanceSubTab));
    }

    void keepsTheLockAcrossTabsAndForgetsItWithThePage() {
        {
            const Opened opened = openLoaded();
            SettingsScreen &page = *opened.page;
            unlock(page);
            auto *tabs = child<QTabBar>(page, u"settings_tabs"_s);
            // Going to another tab and back keeps the same page object, and the unlocked state
            // with it.
            tabs->setCurrentIndex(SettingsScreen::generalTab);
            tabs->setCurrentIndex(SettingsScreen::technicianTab);
            QCOMPARE(technicianTabOf(page)->currentIndex(), 1);
        }
        // The unlocked state belongs to the page object, so a second page starts at the lock
        // again.
        const Opened reopened = openLoaded();
        QVERIFY(!reopened.page->technicianLock().unlocked);
        QCOMPARE(technicianTabOf(*reopened.page)->currentIndex(), 0);
    }

    // A code written in clear while the program is stopped is protected at the next start, copied into
    // the settings table only protected, never printed, and kept by a system reset.
    void theCodeStaysProtected() {
        const QString siteCode = u"605118"_s;
        const TemporaryPreferenceStore folder;
        folder.writeFile(u"preferences.json"_s, "{\"technician_access_code\": \"605118\"}");
        // Capturing starts before the reload, which is where the clear code is first read, so
        // whatever is printed from then on gets checked.
        const ConsoleCapture console;
        PreferenceStore &store = folder.reload();
        QVERIFY(MainScreenFixture::recordRecentUpdateCheck());
        {
            const Opened opened = openLoaded();
            SettingsScreen &page = *opened.page;
            // With a site code in force the default code no longer opens the lock.
            tryCode(page, technicianCode);
            QVERIFY(!page.technicianLock().unlocked);
            tryCode(page, siteCode);
            QVERIFY(page.technicianLock().unlocked);
        }
        // A failed query becomes an empty list and so fails the row count. The count is needed: a
        // missing row could not contain the code either, and would prove nothing.
        const QList<SqlRow> rows =
            awaitOrFail(queryRows(MainScreenFixture::ordersConnection(),
                                  u"SELECT value FROM settings WHERE key = 'technician_access_code'"_s))
                .value_or(QList<SqlRow>());
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows.at(0).value(u"value"_s).text().value_or(QString()).contains(siteCode));
        // The reset goes through a database service of its own, after the block above has let go
        // of the page.
        QVERIFY(awaitOrFail([]() -> QCoro::Task<> {
            DatabaseService database;
            co_await database.resetDatabase();
            co_await database.close();
        }()));
        // The program still reads the site code in clear after the reset, while the file checked
        // below must hold it in another form.
        QCOMPARE(TechnicianAccessCode::read(store), siteCode);
        // Puts pending changes into the file, so that the content read below is the current one.
        store.flush();
        for (const QString &line : console.lines())
            QVERIFY2(!line.contains(siteCode), qPrintable(line));
        const QByteArray stored = folder.fileContent(u"preferences.json"_s);
        // The key has to be present; without it the missing code in the next check would say
        // nothing about protection.
        QVERIFY(stored.contains("technician_access_code"));
        QVERIFY(!stored.contains(siteCode.toUtf8()));
    }

    // Each text field stored as typed: every keystroke saves the whole page, says so and calls back.
    void typedTextsAreStoredAtEachKeystroke_data() {
        QTest::addColumn<QString>("key");
        for (const QString &key : {u"main_screen_title"_s, u"rss_feed_url"_s, u"status_app_api_url"_s,
                                   u"external_api_url"_s, u"external_api_key"_s, u"external_api_chain_id"_s,
                                   u"external_api_store_id"_s, u"api_server_auth_secret"_s})
            QTest::newRow(qPrintable(key)) << key;
    }

    void typedTextsAreStoredAtEachKeystroke() {
        QFETCH(QString, key);
        // The external API fields and the server secret are disabled while their switches are off
        // and would take no keys, so both switches are turned on before the page loads.
        QVERIFY(awaitOrFail(PreferenceStore::instance().setBool(u"external_api_enabled"_s, true)));
        QVERIFY(awaitOrFail(PreferenceStore::instance().setBool(u"api_server_auth_enabled"_s, true)));
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
        QSignalSpy saves(&page, &SettingsScreen::saveEnded);
        auto *field = child<QLineEdit>(page, u"settings_field_"_s + key);
        // With the old text selected, the first key replaces it. The field then holds x, x7 and
        // x7z in turn, which gives three saves, three messages and three calls of the settings
        // callback.
        field->selectAll();
        QTest::keyClicks(field, u"x7z"_s);
        QTRY_COMPARE(saves.size(), 3);
        QCOMPARE(messagesOf(messages), QStringList(3, savedMessage));
        QCOMPARE(*opened.settingsChanged, 3);
        const PreferenceStore &store = PreferenceStore::instance();
        // Secrets are kept as credentials and the other texts as plain strings. Asking for the
        // credential first and falling back to the string covers both kinds in one check.
        QCOMPARE(store.getCredential(key).value_or(store.getString(key).value_or(QString())), u"x7z"_s);
        // Matches external_api_key and api_server_auth_secret among the rows. For these two the
        // plain string must not hold what was typed.
        if (key.contains(u"key"_s) || key.contains(u"secret"_s))
            QVERIFY(!store.getString(key).value_or(QString()).contains(u"x7z"_s));
    }

    // Each switch saves the whole page at once; the window mode is stored alone.
    void switchesAreStoredAtOnce_data() {
        QTest::addColumn<QString>("key");
        for (const QString &key : {u"main_show_screen_title"_s, u"show_rss_feed"_s, u"use_https"_s,
                                   u"external_api_enabled"_s, u"api_server_auth_enabled"_s})
            QTest::newRow(qPrintable(key)) << key;
    }

    void switchesAreStoredAtOnce() {
        QFETCH(QString, key);
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        QSignalSpy saves(&page, &SettingsScreen::saveEnded);
        auto *tile = child<QAbstractButton>(page, u"settings_switch_"_s + key);
        // The starting state is read rather than assumed, so one test body serves switches that
        // are on by default and switches that are off.
        const bool before = tile->isChecked();
        tile->click();
        QTRY_COMPARE(saves.size(), 1);
        QCOMPARE(*opened.settingsChanged, 1);
        QCOMPARE(tile->isChecked(), !before);
        QCOMPARE(PreferenceStore::instance().getBool(key), std::optional<bool>(!before));
    }

    // A mode neither button stands for selects neither until one is chosen.
    void aStoredManualModeSelectsNoButton() {
        QVERIFY(awaitOrFail(PreferenceStore::instance().setString(u"status_mode"_s, u"manual"_s)));
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        auto *timer = child<QRadioButton>(page, u"settings_status_mode_timer"_s);
        auto *text = child<QRadioButton>(page, u"settings_status_mode_text"_s);
        QVERIFY(!timer->isChecked());
        QVERIFY(!text->isChecked());
        QSignalSpy saves(&page, &SettingsScreen::saveEnded);
        // The first choice replaces the stored "manual", so the page offers no way back to that
        // value afterwards.
        timer->click();
        QTRY_COMPARE(saves.size(), 1);
        QVERIFY(timer->isChecked());
        QCOMPARE(PreferenceStore::instance().getString(u"status_mode"_s), std::optional<QString>(u"timer"_s));
    }

    void fieldsFollowTheirSwitches() {
        QVERIFY(awaitOrFail(PreferenceStore::instance().setBool(u"external_api_enabled"_s, true)));
        QVERIFY(
            awaitOrFail(PreferenceStore::instance().setString(u"external_api_url"_s, u"https://pos.test"_s)));
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        auto *url = child<QLineEdit>(page, u"settings_field_external_api_url"_s);
        QVERIFY(url->isEnabled());
        QSignalSpy saves(&page, &SettingsScreen::saveEnded);
        child<QAbstractButton>(page, u"settings_switch_external_api_enabled"_s)->click();
        QTRY_COMPARE(saves.size(), 1);
        // Switching off disables the field and nothing more: the address stays on the page and in
        // the store, ready for when the switch is turned on again.
        QVERIFY(!url->isEnabled());
        QCOMPARE(url->text(), u"https://pos.test"_s);
        QCOMPARE(PreferenceStore::instance().getString(u"external_api_url"_s),
                 std::optional<QString>(u"https://pos.test"_s));
        auto *secret = child<QLineEdit>(page, u"settings_field_api_server_auth_secret"_s);
        QVERIFY(!secret->isEnabled());
        child<QAbstractButton>(page, u"settings_switch_api_server_auth_enabled"_s)->click();
        QTRY_COMPARE(saves.size(), 2);
        QVERIFY(secret->isEnabled());
        QCOMPARE(PreferenceStore::instance().getBool(u"api_server_auth_enabled"_s),
                 std::optional<bool>(true));
        QCOMPARE(PreferenceStore::instance().getCredential(u"api_server_auth_secret"_s),
                 std::optional<QString>(QString()));
    }

    // Typing stores nothing, nor does the save button here; leaving takes a port from 1 to 65535.
    void theApiPortIsTakenOnlyOnLeaving_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // 8080 lies within the range and is stored on leaving. 70000 is above 65535, so it is
        // dropped and the port stays at 9999, the value in force before.
        QTest::newRow("8080") << u"8080"_s << 8080;
        QTest::newRow("70000") << u"70000"_s << 9999;
    }

    void theApiPortIsTakenOnlyOnLeaving() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        {
            const Opened opened = openLoaded();
            SettingsScreen &page = *opened.page;
            unlock(page);
            QSignalSpy saves(&page, &SettingsScreen::saveEnded);
            auto *port = child<QLineEdit>(page, u"settings_field_api_port"_s);
            port->selectAll();
            QTest::keyClicks(port, typed);
            QCOMPARE(saves.size(), 0);
            child<QAbstractButton>(page, u"settings_save"_s)->click();
            QTRY_COMPARE(saves.size(), 1);
            // The save button writes the page but leaves the typed port out. A port that was not
            // stored and a stored 9999 both read as 9999 here, so either one passes.
            QCOMPARE(PreferenceStore::instance().getInt(u"api_port"_s).value_or(9999), 9999);
            QSignalSpy finished(&page, &SettingsScreen::finished);
            page.requestBack();
            // The port has to be stored before finished is sent, as the store is read right after
            // the signal without a further wait.
            QTRY_COMPARE(finished.size(), 1);
            QCOMPARE(PreferenceStore::instance().getInt(u"api_port"_s).value_or(9999), stored);
        }
        // A new page builds its labels from the stored port, not from the typed text: after 8080
        // the link ends in :8080/orders-status, after 70000 in :9999/orders-status.
        const Opened reopened = openLoaded();
        QCOMPARE(child<QLabel>(*reopened.page, u"settings_ip_port"_s)->text(), QString::number(stored));
        QVERIFY(child<QLabel>(*reopened.page, u"settings_status_link"_s)
                    ->text()
                    .endsWith(u":"_s + QString::number(stored) + u"/orders-status"_s));
    }

    // Off: out of full screen, then the title bar back; stored alone, no message.
    void borderlessOffLeavesFullScreen() {
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        // A second handle on the page's own window. The test sets the starting state through it
        // and later reads from it what the switch has changed.
        WindowControl window(&page);
        window.setTitleBarHidden(true);
        window.setFullScreen(true);
        page.show();
        unlock(page);
        QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
        QSignalSpy saves(&page, &SettingsScreen::saveEnded);
        auto *tile = child<QAbstractButton>(page, u"settings_switch_fullscreen_borderless"_s);
        QVERIFY(tile->isChecked());
        tile->click();
        QTRY_COMPARE(PreferenceStore::instance().getBool(u"fullscreen_borderless"_s),
                     std::optional<bool>(false));
        // Leaving full screen is waited for, since a window system may carry it out later. The
        // title bar is checked only after that, in the order the page works.
        QTRY_VERIFY(!window.isFullScreen());
        QVERIFY(!window.isTitleBarHidden());
        QVERIFY(!tile->isChecked());
        // This switch stores its own key, without the save of the whole page that the switches in
        // switchesAreStoredAtOnce start; so neither saveEnded nor the settings callback comes.
        QCOMPARE(saves.size(), 0);
        QCOMPARE(messages.size(), 0);
        QCOMPARE(*opened.settingsChanged, 0);
    }

    // The check against a manifest over verified TLS: what each answer gives, and the flags back to idle.
    void checksForUpdates_data() {
        QTest::addColumn<FakeWebAnswer>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("found");
        const QByteArray json = "application/json";
        // The installer address in these manifests is only a filler, because a check reads the
        // manifest and does not fetch the installer.
        QTest::newRow("a newer release")
            << FakeWebAnswer{.contentType = json,
                             .body = manifest(u"2.0.0"_s, u"https://127.0.0.1/x.exe"_s, {})}
            << u"Update available: 2.0.0 (7)"_s << true;
        // UpdatePeer reports 1.2.0+3 as installed. Version 1.0.0 is not newer although its build 7
        // is above 3, so the version decides before the build does.
        QTest::newRow("nothing newer")
            << FakeWebAnswer{.contentType = json,
                             .body = manifest(u"1.0.0"_s, u"https://127.0.0.1/x.exe"_s, {})}
            << u"No update available"_s << false;
        // The server holds its answer back, so the check ends at the 500 ms limit set by
        // UpdatePeer.
        QTest::newRow("a time-out")
            << FakeWebAnswer{.stall = true}
            << u"Failed to check for updates: TimeoutException: Update check timeout"_s << false;
        // Only the start of the message is given, because the test compares with startsWith and
        // leaves the rest of the error text open.
        QTest::newRow("a failing server") << FakeWebAnswer{.status = 500, .body = "down"}
                                          << u"Failed to check for updates: Exception: "_s << false;
    }

    void checksForUpdates() {
        QFETCH(FakeWebAnswer, answer);
        QFETCH(QString, message);
        QFETCH(bool, found);
        // Declared before the peer and the page, so it is destroyed after both and the environment
        // is still there while they shut down.
        const ScopedSettingsPageEnvironment scoped;
        UpdatePeer peer;
        if (!peer.start(scoped.environment()))
            QSKIP("no openssl tool or TLS backend for a test identity");
        peer.server->setAnswer(u"/manifest.json"_s, answer);
        // The server's port is known once it listens, so the address is asked from it and stored
        // before the page opens.
        QVERIFY(awaitOrFail(PreferenceStore::instance().setString(u"update_server_url"_s,
                                                                  peer.server->url(u"/manifest.json"_s))));
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
        auto *check = child<QAbstractButton>(page, u"settings_update_check"_s);
        QCOMPARE(child<QLabel>(page, u"settings_update_current_version"_s)->text(), u"1.2.0+3"_s);
        check->click();
        // Read straight after the click with no wait, so the check has to mark itself as running
        // before it first yields. The disabled button keeps a second check from starting
        // meanwhile.
        QVERIFY(page.updateState().checking);
        QVERIFY(!check->isEnabled());
        QCOMPARE(check->text(), u"בודק עדכונים..."_s);
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
        QVERIFY2(messagesOf(messages).at(0).startsWith(message), qPrintable(messagesOf(messages).at(0)));
        // Compares with a fresh state that has the same found release, so every other member must
        // be back at its default. A flag left set after a failure would show here.
        QCOMPARE(page.updateState(), (UpdateSectionState{.found = page.updateState().found}));
        QCOMPARE(page.updateState().found.has_value(), found);
        QVERIFY(check->isEnabled());
        QCOMPARE(child<QWidget>(page, u"settings_update_install"_s)->isHidden(), !found);
        QCOMPARE(child<QWidget>(page, u"settings_update_found"_s)->isHidden(), !found);
        if (found) {
            // The label joins version and build as 2.0.0+7, while the message for the same release
            // writes 2.0.0 (7).
            QCOMPARE(child<QLabel>(page, u"settings_update_found_version"_s)->text(), u"2.0.0+7"_s);
            QCOMPARE(child<QLabel>(page, u"settings_update_changelog"_s)->text(), u"Faster tickets"_s);
        }
    }

    // A typed address is stored at each keystroke and used by the next check; a check that finds
    // nothing drops the release found before.
    void aTypedAddressServesTheNextCheck() {
        const ScopedSettingsPageEnvironment scoped;
        UpdatePeer peer;
        if (!peer.start(scoped.environment()))
            QSKIP("no openssl tool or TLS backend for a test identity");
        const QByteArray json = "application/json";
        // The two addresses offer different versions, 2.0.0 at /a.json and 1.0.0 at /b.json, so
        // the outcome of a check tells which one was asked.
        peer.server->setAnswer(
            u"/a.json"_s,
            {.contentType = json, .body = manifest(u"2.0.0"_s, u"https://127.0.0.1/x.exe"_s, {})});
        peer.server->setAnswer(
            u"/b.json"_s,
            {.contentType = json, .body = manifest(u"1.0.0"_s, u"https://127.0.0.1/x.exe"_s, {})});
        QVERIFY(awaitOrFail(
            PreferenceStore::instance().setString(u"update_server_url"_s, peer.server->url(u"/a.json"_s))));
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
        child<QAbstractButton>(page, u"settings_update_check"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
        QVERIFY(page.updateState().found);

        auto *address = child<QLineEdit>(page, u"settings_field_update_server_url"_s);
        address->selectAll();
        QTest::keyClick(address, Qt::Key_Backspace);
        QTest::keyClicks(address, peer.server->url(u"/b.json"_s));
        // Waits until the store holds the text of the last keystroke; the unfinished addresses are
        // stored on the way.
        QTRY_COMPARE(PreferenceStore::instance().getString(u"update_server_url"_s),
                     std::optional<QString>(peer.server->url(u"/b.json"_s)));
        // Still the one message of the first check, and no settings callback: this field stores
        // its own key and does not save the whole page as the other text fields do.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(*opened.settingsChanged, 0);
        child<QAbstractButton>(page, u"settings_update_check"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 10000);
        QCOMPARE(messagesOf(messages).at(1), u"No update available"_s);
        // One request for each click, in this order. Typing the address asked the server for
        // nothing, even while it was incomplete.
        QCOMPARE(peer.server->requestedTargets(), (QStringList{u"/a.json"_s, u"/b.json"_s}));
        QVERIFY(!page.updateState().found);
        QVERIFY(child<QWidget>(page, u"settings_update_install"_s)->isHidden());
    }

    void installsAVerifiedRelease_data() {
        QTest::addColumn<bool>("withChecksum");
        QTest::addColumn<QString>("message");
        QTest::newRow("verified") << true << u"Installer launched. The app may close shortly."_s;
        QTest::newRow("no checksum")
            << false << u"Failed to install update: Exception: Checksum verification failed"_s;
    }

    void installsAVerifiedRelease() {
        QFETCH(bool, withChecksum);
        QFETCH(QString, message);
        const ScopedSettingsPageEnvironment scoped;
        UpdatePeer peer;
        if (!peer.start(scoped.environment()))
            QSKIP("no openssl tool or TLS backend for a test identity");
        const QByteArray installer = "an installer";
        // The address contains the server's port, so the manifest is built here and not in the
        // data rows.
        const QString installerUrl = peer.server->url(u"/kordal-setup.exe"_s);
        peer.server->setAnswer(u"/kordal-setup.exe"_s,
                               {.contentType = "application/octet-stream", .body = installer});
        // The checksum is taken from the same bytes the server sends as the installer, so a
        // complete download matches it. In the other row the manifest carries a null checksum.
        peer.server->setAnswer(u"/m.json"_s,
                               {.contentType = "application/json",
                                .body = manifest(u"2.0.0"_s, installerUrl,
                                                 withChecksum ? std::optional(installer) : std::nullopt)});
        QVERIFY(awaitOrFail(
            PreferenceStore::instance().setString(u"update_server_url"_s, peer.server->url(u"/m.json"_s))));
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
        child<QAbstractButton>(page, u"settings_update_check"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
        child<QAbstractButton>(page, u"settings_update_install"_s)->click();
        // A manifest without a checksum is refused before anything is fetched.
        if (withChecksum) {
            // Read with no wait after the click: the download must be marked at once, and the
            // install button gives way to the progress display so that it cannot be pressed again.
            QVERIFY(page.updateState().downloading);
            QVERIFY(!child<QWidget>(page, u"settings_update_downloading"_s)->isHidden());
            QVERIFY(child<QWidget>(page, u"settings_update_install"_s)->isHidden());
        }
        // Success and refusal both end in one more message, so the same wait serves both rows. The
        // flags checked after it must be down either way.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 10000);
        QCOMPARE(messagesOf(messages).at(1), message);
        QCOMPARE(page.updateState().downloading || page.updateState().installing, false);
        // The recorded runs show whether an installer was started: one for the verified release,
        // none for the refused one.
        QCOMPARE(peer.installed->size(), withChecksum ? 1 : 0);
    }

    // A file where the orders folder should be: the page starts without its services.
    void withoutAnUpdateService() {
        const QString folder = Paths::join(Paths::documents(), {u"ruk_orders_central"_s});
        // Creates the parent folder alone, since the orders folder's own name is about to be taken
        // by a file.
        QVERIFY(QDir().mkpath(Paths::documents()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
        child<QAbstractButton>(page, u"settings_update_check"_s)->click();
        // click() also works on a button that is not visible, provided it is enabled, so this path
        // is reached although no release was found. Both answers come within the click, and the
        // messages are compared without waiting.
        child<QAbstractButton>(page, u"settings_update_install"_s)->click();
        QCOMPARE(messagesOf(messages),
                 (QStringList{u"Update service is not available"_s, u"No update is ready to install"_s}));
        // The file has to go again, and its removal is checked, because it would keep blocking the
        // orders folder for whatever uses this documents path next.
        QVERIFY(QFile::remove(folder));
    }

    void updateTextsFollowTheUiLanguage() {
        // Installed before the page opens, so that the language is in force while its texts are
        // set; cleanup uninstalls it.
        AppLocalizations::install(QLocale(u"en_US"_s));
        const Opened opened = openLoaded();
        SettingsScreen &page = *opened.page;
        unlock(page);
        QCOMPARE(child<QLabel>(page, u"settings_update_title"_s)->text(), u"Update server URL"_s);
        QCOMPARE(child<QLabel>(page, u"settings_update_current_label"_s)->text(), u"Current version"_s);
        QCOMPARE(child<QAbstractButton>(page, u"settings_update_check"_s)->text(), u"Check for updates"_s);
    }

private:
    // The one object the tests share. Pages, peers and spies are locals of each test and are gone
    // before cleanup ends the world.
    MainScreenFixture::World _world;
};

// The include after this line is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
KORDAL_TEST_MAIN(TestTechnicianArea)
#include "tst_technician_area.moc"
