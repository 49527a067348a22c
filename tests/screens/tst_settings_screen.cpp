/*
 * Drives the settings page as a user would and checks what it shows, signals, calls back and
 * stores. A test opens the page through the fixture, in most cases waits for the load, then finds
 * controls by object name and clicks or moves them. Stored values are read back through a second
 * set of services, so they show what reached the database and not what the page holds. Each test
 * runs between a start and an end of the shared world, with a fixed local address in the page's
 * environment. Saving needs a finished load, which is why the wait comes before the clicks.
 */
#include "screens/settings/settings_screen.h"

#include "database/database_service.h"
#include "database/sqlite_connection.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/models/general_tab_model.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings_page_fixture.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fake_web_server.h"
#include "support/order_samples.h"
#include "support/scoped_settings_page_environment.h"
#include "support/test_main.h"
#include "support/test_tls.h"
#include "support/web_server_test.h"
#include "utils/detach.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

using SettingsPageFixture::Callbacks;
using SettingsPageFixture::openPage;
using SettingsPageFixture::waitForLoad;

// What another reader attached to the orders database sees, as the main screen reads it.
template<typename Read> auto readBack(Read read) {
    // The read is passed as a parameter and not captured, because a coroutine keeps its parameters
    // in its own frame while captures belong to the lambda object. The declared return type is
    // whatever task the read itself returns, so one helper serves every value type and also reads
    // that return nothing.
    return awaitOrFail([](Read reading) -> decltype(reading(std::declval<DisplaySettingsService &>(),
                                                            std::declval<ScreenSettingsService &>())) {
        // The database is declared before the two services that receive its address, so it is
        // destroyed after them. Both services are attached before the read runs, since the caller
        // may use either.
        DatabaseService database;
        DisplaySettingsService display;
        ScreenSettingsService screen;
        co_await display.initialize(&database);
        co_await screen.initialize(&database);
        co_return co_await reading(display, screen);
    }(std::move(read)));
}

// The settings table refuses every new row, as a full disk would.
void refuseTableWrites() {
    // The trigger is part of the database and not of one connection, so it also stops the page's
    // own services. It fires on inserts alone, so stored values can still be read. A failed
    // QVERIFY here returns from this helper and not from the test that called it.
    QVERIFY(awaitOrFail(queryOrdersDatabase(std::make_shared<DatabaseService>(),
                                            u"CREATE TRIGGER refuse BEFORE INSERT ON settings "
                                            u"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s))
                .has_value());
}

// Every accessible name under the interface, depth first.
void collectNames(QAccessibleInterface *interface, QHash<QObject *, QString> &names) {
    // An invisible element is skipped with everything below it, so the bodies of tabs that are not
    // shown add nothing. The check for null also covers a child that has no interface.
    if (!interface || interface->state().invisible)
        return;
    // Some elements, such as the single tabs of a tab bar, have no QObject of their own. They
    // cannot be a key in this table and their names are left out, but their children are still
    // visited.
    if (QObject *object = interface->object())
        names.insert(object, interface->text(QAccessible::Name));
    for (int index = 0; index < interface->childCount(); ++index)
        collectNames(interface->child(index), names);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test, and for each row of a data-driven
// one, so no row sees the settings another has stored.
class TestSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(_world.start());
        // A fixed address keeps the tests independent of the network of the machine they run on.
        SettingsPageEnvironment::current().localAddress = []() -> QCoro::Task<std::optional<QString>> {
            co_return u"10.1.2.3"_s;
        };
    }

    void cleanup() {
        // The environment is shared by the whole process, so the replaced look-up is put back
        // before the world ends.
        SettingsPageEnvironment::current().localAddress = SettingsPageEnvironment::production().localAddress;
        _world.end();
    }

    void shouldHaveDefaultValue() {
        Callbacks callbacks;
        // The checks up to waitForLoad() describe the page while it is still loading, with body 0
        // shown and the save button off. They have to stay ahead of that wait, because afterwards
        // the body is 1 and the button is on.
        const auto page = openPage(callbacks);
        QCOMPARE(page->objectName(), u"settings_screen"_s);
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
        auto *back = page->findChild<QToolButton *>(u"settings_back"_s);
        // In a right-to-left layout, back points to the right.
        QCOMPARE(back->arrowType(), Qt::RightArrow);
        QVERIFY(back->height() >= 48);
        QVERIFY(page->isLoading());
        QCOMPARE(page->findChild<QStackedWidget *>(u"settings_body"_s)->currentIndex(), 0);
        auto *tabs = page->findChild<QTabBar *>(u"settings_tabs"_s);
        QCOMPARE(tabs->count(), 6);
        QCOMPARE(tabs->tabText(0), u"הגדרות"_s);
        QCOMPARE(tabs->tabText(4), u"שפות וסינונים"_s);
        QCOMPARE(tabs->accessibleTabName(5), u"הגדרות טכנאי"_s);
        QVERIFY(!page->findChild<QToolButton *>(u"settings_save"_s)->isEnabled());
        QVERIFY(page->findChild<QWidget *>(u"settings_legal_tab"_s));
        QVERIFY(page->findChild<QProgressBar *>(u"settings_history_progress"_s));
        QVERIFY(waitForLoad(*page));
        QVERIFY(page->isLoaded());
        QVERIFY(page->findChild<QToolButton *>(u"settings_save"_s)->isEnabled());
        QCOMPARE(page->findChild<QStackedWidget *>(u"settings_body"_s)->currentIndex(), 1);
    }

    // The load fills the copies and the fields and stores nothing.
    void loadFillsCopiesAndFieldsWithoutSaving() {
        // The helper that reads back is used here to write, so the values are in the store before
        // the page opens and come to it through its load.
        QVERIFY(readBack([](DisplaySettingsService &display, ScreenSettingsService &screen) -> QCoro::Task<> {
            co_await display.setColumns(4);
            co_await display.setApiPort(8080);
            co_await screen.setScreenTitle(u"בר"_s);
            co_await screen.setAppTheme(u"israeliNature"_s);
            co_await screen.setMessengerSmsPort(8443);
        }));
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        // The spy is set before the load is waited for, so a save caused by filling the fields
        // would be counted.
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        QVERIFY(waitForLoad(*page));
        QCOMPARE(page->copies().columns, 4);
        QCOMPARE(page->copies().appTheme, AppThemeKey::israeliNature);
        // The port was stored as a number, but the page keeps it as the text of its field. The
        // profile ID was not stored and has no default, so its text is empty.
        QCOMPARE(page->copies().messengerSmsPort, u"8443"_s);
        QCOMPARE(page->copies().activeTrailSmsProfileId, QString());
        QCOMPARE(page->fieldTexts().apiPort, u"8080"_s);
        QCOMPARE(page->fieldTexts().screenTitle, u"בר"_s);
        QCOMPARE(page->fieldTexts().updateServerUrl, UpdateService::placeholderManifestUrl());
        QCOMPARE(saves.size(), 0);
        QCOMPARE(callbacks.settingsChanged, 0);
    }

    void showsTheAddressesAndTheStatusLink() {
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        // The address look-up runs apart from the load and may end after it, so this is waited for
        // separately.
        QTRY_COMPARE(page->localAddress(), std::optional<QString>(u"10.1.2.3"_s));
        QCOMPARE(page->findChild<QLabel *>(u"settings_ip_local"_s)->text(), u"10.1.2.3"_s);
        // The public address is unknown here, so the label shows dots and its copy button is
        // hidden. The port needs no look-up and can be copied in any case.
        QCOMPARE(page->findChild<QLabel *>(u"settings_ip_public"_s)->text(), u"..."_s);
        QVERIFY(page->findChild<QWidget *>(u"settings_ip_copy_public"_s)->isHidden());
        QVERIFY(!page->findChild<QWidget *>(u"settings_ip_copy_port"_s)->isHidden());
        QCOMPARE(page->findChild<QLabel *>(u"settings_status_link"_s)->text(),
                 u"http://10.1.2.3:9999/orders-status"_s);
    }

    // Saving is offered on the tabs with settings to edit, 0, 4 and 5, and deleting logs on tab 2
    // alone. The other two tabs offer neither.
    void showsItsActionsPerTab_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("deleteLogs");
        QTest::newRow("general") << 0 << true << false;
        QTest::newRow("legal") << 1 << false << false;
        QTest::newRow("logs") << 2 << false << true;
        QTest::newRow("history") << 3 << false << false;
        QTest::newRow("filters") << 4 << true << false;
        QTest::newRow("technician") << 5 << true << false;
    }

    void showsItsActionsPerTab() {
        QFETCH(int, tab);
        QFETCH(bool, save);
        QFETCH(bool, deleteLogs);
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        page->findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(tab);
        // isVisibleTo() asks whether the button would be visible if the page were, so the answer
        // does not depend on a window being on screen.
        QCOMPARE(page->findChild<QWidget *>(u"settings_save"_s)->isVisibleTo(page.get()), save);
        QCOMPARE(page->findChild<QWidget *>(u"settings_delete_logs"_s)->isVisibleTo(page.get()), deleteLogs);
        QCOMPARE(page->findChild<QStackedWidget *>(u"settings_tab_bodies"_s)->currentIndex(), tab);
        // The checks above do not need the loaded values. Waiting here lets the load end before
        // the page is destroyed and the world is taken down.
        QVERIFY(waitForLoad(*page));
    }

    // Each switch of the general tab: one stored at once saves and says so; one for the next save does
    // neither until a save.
    void storesEachSwitchAsItsTableSays_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("atOnce");
        // The rows come from the same control lists the page's model offers, so a switch added to
        // one of them is tested without a change here. The expected behaviour is read from the
        // control's own write mode.
        QList<GeneralTabSwitch> switches = GeneralTabControls::displaySwitches();
        switches += GeneralTabControls::allowClose();
        switches += GeneralTabControls::customerUpdates();
        switches += GeneralTabControls::itemTapPrint();
        switches += GeneralTabControls::publicStatusSwitches();
        for (const GeneralTabSwitch &control : switches)
            QTest::newRow(qPrintable(control.key)) << control.key << (control.write == SettingsWrite::atOnce);
    }

    void storesEachSwitchAsItsTableSays() {
        QFETCH(QString, key);
        QFETCH(bool, atOnce);
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        // The spies are created after the load, so they count only what the click causes.
        QSignalSpy messages(page.get(), &SettingsScreen::transientMessageRequested);
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        auto *tile = page->findChild<QAbstractButton *>(u"settings_switch_"_s + key);
        QVERIFY(tile);
        // Some switches start on and others off, so the end state is compared with the opposite of
        // the start and not with a fixed value.
        const bool before = tile->isChecked();
        tile->click();
        if (atOnce) {
            QTRY_COMPARE(saves.size(), 1);
            QCOMPARE(saves.at(0).at(0).toBool(), true);
            // The message and the callback are not waited for separately: both must have happened
            // by the time the end of the save has been seen.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), u"ההגדרות נשמרו בהצלחה"_s);
            QCOMPARE(callbacks.settingsChanged, 1);
        } else {
            QCOMPARE(saves.size(), 0);
            QCOMPARE(messages.size(), 0);
        }
        QCOMPARE(tile->isChecked(), !before);
    }

    void leavingStoresTheSwitchAndClosesWithoutAResult() {
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        QSignalSpy finished(page.get(), &SettingsScreen::finished);
        page->findChild<QAbstractButton *>(u"settings_switch_show_terminal"_s)->click();
        // The click has changed the page's copy but not the store, because this switch waits for
        // the next save. Leaving is that save, and the read at the end shows it took place.
        QVERIFY(page->copies().showTerminal);
        QTest::mouseClick(page->findChild<QWidget *>(u"settings_back"_s), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<std::optional<bool>>(), std::optional<bool>());
        QCOMPARE(callbacks.settingsChanged, 1);
        // A successful save reports the theme too, even though it was not changed here.
        QCOMPARE(callbacks.themes, QList<AppThemeKey>{AppThemeKey::hiTech});
        QCOMPARE(readBack([](DisplaySettingsService &display, ScreenSettingsService &) {
                     return display.getShowTerminal();
                 }),
                 std::optional<bool>(true));
    }

    // Before a load has succeeded nothing is stored: leaving closes at once.
    void leavingBeforeTheLoadSavesNothing() {
        // The capture starts before the page is opened, so no line the page logs is missed.
        ConsoleCapture console;
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QSignalSpy finished(page.get(), &SettingsScreen::finished);
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        page->requestBack();
        // Checked without waiting: with nothing loaded there is nothing to store, so the page has
        // to finish within the call itself.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(saves.size(), 0);
        QVERIFY(console.contains(u"SettingsScreen: Leaving without saving"_s));
        // The load goes on after the page has finished. It is waited for to show that its end does
        // not start a save or a callback afterwards.
        QVERIFY(waitForLoad(*page));
        QCOMPARE(callbacks.settingsChanged, 0);
    }

    void themeTapAppliesAtOnceAndIsStoredWithTheNextSave() {
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        page->findChild<QAbstractButton *>(u"settings_theme_israeliNature"_s)->click();
        QCOMPARE(callbacks.themes, QList<AppThemeKey>{AppThemeKey::israeliNature});
        QCOMPARE(page->copies().appTheme, AppThemeKey::israeliNature);
        // The callback has already applied the new theme while the store still holds the old one.
        // Reading before the save button is clicked proves that the tap alone writes nothing.
        QCOMPARE(readBack([](DisplaySettingsService &, ScreenSettingsService &screen) {
                     return screen.getAppTheme();
                 }),
                 std::optional<QString>(u"hiTech"_s));
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        page->findChild<QAbstractButton *>(u"settings_save"_s)->click();
        QTRY_COMPARE(saves.size(), 1);
        QCOMPARE(readBack([](DisplaySettingsService &, ScreenSettingsService &screen) {
                     return screen.getAppTheme();
                 }),
                 std::optional<QString>(u"israeliNature"_s));
    }

    // Two at-once saves overlap; the one started last is what stays.
    void theSaveStartedLastWins() {
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        auto *slider = page->findChild<QWidget *>(u"settings_slider_max_delivery_wait_minutes"_s)
                           ->findChild<QSlider *>();
        // Both values are set without returning to the event loop in between, so the second save
        // starts while the first is still under way. Either order of completion has to leave the
        // second value.
        slider->setValue(20);
        slider->setValue(30);
        QTRY_COMPARE(saves.size(), 2);
        // The slider counts steps and not minutes, so position 30 is stored as 31. A result of 21
        // would mean the first save had come last.
        QCOMPARE(readBack([](DisplaySettingsService &display, ScreenSettingsService &) {
                     return display.getMaxDeliveryWaitMinutes();
                 }),
                 std::optional<int>(31));
    }

    // The reads wait behind a held worker; the environment's limit ends the load, keeps the copies and
    // says so, and the page saves nothing.
    void aLoadThatNeverEndsTimesOut() {
        // The worker is declared first and so destroyed last, because the version callback below
        // refers to it and the page may still have reads waiting behind it.
        MainScreenFixture::HeldDatabaseWorker worker;
        const ScopedSettingsPageEnvironment scoped;
        SettingsPageEnvironment &environment = scoped.environment();
        // A short limit keeps the test quick; the wait of ten seconds further down is just an
        // upper bound for slow machines.
        environment.loadTimeout = std::chrono::seconds(1);
        // Read just before the load starts, when the page's own services are in place.
        environment.updateOptions.productVersion = [&worker] {
            worker.holdFromNow();
            return u"2.0.0+1"_s;
        };
        ConsoleCapture console;
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QSignalSpy loads(page.get(), &SettingsScreen::loadEnded);
        QSignalSpy messages(page.get(), &SettingsScreen::transientMessageRequested);
        QVERIFY(loads.wait(10000));
        QCOMPARE(loads.at(0).at(0).toBool(), false);
        QVERIFY(console.contains(u"SettingsScreen: _loadSettings() timed out after 1 seconds"_s));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 u"שגיאה בטעינת ההגדרות: Exception: Loading settings timed out after 1 seconds"_s);
        // The signal carries the text, then how long to show it, then its variant. This error
        // stays for five seconds.
        QCOMPARE(messages.at(0).at(1).value<std::chrono::milliseconds>(), std::chrono::milliseconds(5000));
        QVERIFY(!page->isLoading());
        QVERIFY(!page->isLoaded());
        // The copies still equal freshly made ones, so no half-read value was taken over. The page
        // leaves its loading body all the same, but its save button stays off, since saving now
        // would store these defaults over the real settings.
        QCOMPARE(page->copies().columns, SettingsCopies().columns);
        QVERIFY(!page->findChild<QToolButton *>(u"settings_save"_s)->isEnabled());
        QCOMPARE(page->findChild<QStackedWidget *>(u"settings_body"_s)->currentIndex(), 1);
    }

    // A store that refuses writes: the save says nothing and calls nothing back; leaving stays on the
    // page with a red message, and a second back leaves without saving.
    void aStoreThatRefusesWrites() {
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        // The trigger is added after the load has succeeded. Without a loaded page, leaving would
        // close at once and no write would be tried at all.
        refuseTableWrites();
        QSignalSpy messages(page.get(), &SettingsScreen::transientMessageRequested);
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        QSignalSpy finished(page.get(), &SettingsScreen::finished);
        page->findChild<QAbstractButton *>(u"settings_switch_show_terminal"_s)->click();
        page->findChild<QAbstractButton *>(u"settings_save"_s)->click();
        QTRY_COMPARE(saves.size(), 1);
        QCOMPARE(saves.at(0).at(0).toBool(), false);
        QCOMPARE(messages.size(), 0);
        QCOMPARE(callbacks.settingsChanged, 0);
        QVERIFY(callbacks.themes.isEmpty());

        page->requestBack();
        // Leaving tries a save of its own, the second after the button's. It fails, so the page
        // stays open and this time shows a message, unlike the failed save by button.
        QTRY_COMPARE(saves.size(), 2);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), u"ההגדרות לא נשמרו"_s);
        QCOMPARE(messages.at(0).at(2).value<ToastHost::Variant>(), ToastHost::Variant::failure);
        // The second back finishes within the call, and the count of saves stays at two, which
        // shows that no further write was tried.
        page->requestBack();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<std::optional<bool>>(), std::optional<bool>());
        QCOMPARE(saves.size(), 2);
        QCOMPARE(callbacks.settingsChanged, 0);
        QCOMPARE(readBack([](DisplaySettingsService &display, ScreenSettingsService &) {
                     return display.getShowTerminal();
                 }),
                 std::optional<bool>(false));
    }

    // The public address from an echo over verified TLS: one GET, the trimmed body or nothing.
    void showsThePublicAddressTheEchoGives_data() {
        // The answer's blanks and line end are trimmed. Markup is shown letter by letter and not
        // refused. A body that comes with status 500 is ignored, and a server that does not answer
        // leaves the dots, as an unknown address does.
        QTest::addColumn<FakeWebAnswer>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an address") << FakeWebAnswer{.body = " 203.0.113.9\n"} << u"203.0.113.9"_s;
        QTest::newRow("markup") << FakeWebAnswer{.body = "<b>1.2.3.4</b>"} << u"<b>1.2.3.4</b>"_s;
        QTest::newRow("500") << FakeWebAnswer{.status = 500, .body = "203.0.113.9"} << u"..."_s;
        QTest::newRow("a stall") << FakeWebAnswer{.stall = true} << u"..."_s;
    }

    void showsThePublicAddressTheEchoGives() {
        QFETCH(FakeWebAnswer, answer);
        QFETCH(QString, shown);
        // The echo is reached over TLS, so the test needs a certificate made on the spot; where
        // none can be made it is skipped and not failed.
        const std::optional<TestTlsIdentity> tls = makeTestTlsIdentity();
        if (!tls)
            QSKIP("no openssl tool or TLS backend for a test identity");
        FakeWebServer echo(tls);
        QVERIFY(echo.listen());
        echo.setAnswer(u"/"_s, answer);
        const ScopedSettingsPageEnvironment scoped;
        SettingsPageEnvironment &environment = scoped.environment();
        environment.ipEchoUrl = QUrl(echo.url(u"/"_s));
        // This limit is what ends the row with the stalled answer. The wait for the addresses
        // below is far longer, so the look-up ends first.
        environment.ipEchoTimeout = std::chrono::milliseconds(300);
        // The authority is copied into the callback, which therefore does not depend on the local
        // identity when the page calls it. It is handed to the network access because the system
        // does not know this test authority.
        environment.createNetworkAccess = [authority = tls->authority] {
            return new TrustingNetworkAccess(authority);
        };
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        // Both addresses are shown together once the look-up has ended.
        QTRY_VERIFY_WITH_TIMEOUT(page->localAddress().has_value(), 10000);
        QCOMPARE(page->findChild<QLabel *>(u"settings_ip_public"_s)->text(), shown);
        // Plain text matters for the markup row: a label that detects rich text would render the
        // tags instead of showing them.
        QCOMPARE(page->findChild<QLabel *>(u"settings_ip_public"_s)->textFormat(), Qt::PlainText);
        QCOMPARE(page->findChild<QWidget *>(u"settings_ip_copy_public"_s)->isHidden(), shown == u"..."_s);
        // Exactly one request is expected in every row, so neither the error nor the stall may
        // lead to another try.
        QCOMPARE(echo.requestedTargets(), QStringList{u"/"_s});
    }

    // Every control and text of each tab is in the accessibility tree under its name.
    void eachTabIsInTheAccessibilityTreeByName_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("names");
        // The back button and the six tab names are present whichever tab is open, so each row
        // starts with them and adds the names of its own tab.
        const QStringList frame{u"חזרה"_s,        u"הגדרות"_s,           u"תנאי שימוש"_s,
                                u"לוגים"_s,       u"היסטוריית הזמנות"_s, u"שפות וסינונים"_s,
                                u"הגדרות טכנאי"_s};
        QTest::newRow("general") << 0 << frame + QStringList{u"שמור"_s,        u"כתובות IP של ה-KORDAL"_s,
                                                             u"Theme Style"_s, u"הגדרות תצוגה"_s,
                                                             u"הגדרות רשת"_s,  u"מסך סטטוס הזמנות בדפדפן"_s,
                                                             u"העתק קישור"_s};
        QTest::newRow("legal") << 1 << frame;
        QTest::newRow("logs") << 2 << frame + QStringList{u"מחק לוגים"_s};
        QTest::newRow("history") << 3 << frame + QStringList{u"טוען"_s};
        QTest::newRow("filters") << 4 << frame + QStringList{u"שמור"_s};
        QTest::newRow("technician") << 5 << frame + QStringList{u"שמור"_s};
    }

    void eachTabIsInTheAccessibilityTreeByName() {
        QFETCH(int, tab);
        QFETCH(QStringList, names);
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        page->resize(1280, 800);
        // The page has to be shown here, unlike in most tests, because collectNames() skips
        // invisible elements and would find nothing on a hidden page.
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(waitForLoad(*page));
        page->findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(tab);
        QHash<QObject *, QString> found;
        collectNames(QAccessible::queryAccessibleInterface(page.get()), found);
        const QStringList foundNames = found.values();
        QStringList tabNames;
        // The tabs are children of the bar without objects of their own, so their names are
        // missing from the collected table and are read by index.
        QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(page->findChild<QTabBar *>());
        for (int index = 0; index < tabs->childCount(); ++index)
            tabNames.append(tabs->child(index)->text(QAccessible::Name));
        for (const QString &name : names)
            QVERIFY2(foundNames.contains(name) || tabNames.contains(name), qPrintable(name));
        // Every control and text shown has a name of its own.
        const QList<QWidget *> widgets = page->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            // An empty label shows nothing and needs no name. Widgets on the tabs that are not
            // open fail the visibility check below and are covered by the row that opens their
            // tab.
            const bool shownText =
                qobject_cast<QLabel *>(widget) && !static_cast<QLabel *>(widget)->text().isEmpty();
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QSlider *>(widget);
            if (!widget->isVisible() || !(shownText || control))
                continue;
            // The first check is that the widget is in the tree at all, the second that its name
            // is not empty. Both print the object name, which tells which widget failed.
            QVERIFY2(found.contains(widget), qPrintable(widget->objectName()));
            QVERIFY2(!found.value(widget).isEmpty(), qPrintable(widget->objectName()));
        }
    }

private:
    // One world serves all tests, started and ended around each. The pages are locals of the
    // tests, so they are gone before cleanup() ends it.
    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
