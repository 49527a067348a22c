#include "screens/settings/settings_screen.h"

#include "database/database_service.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/models/general_tab_model.h"
#include "screens/settings/settings_page_environment.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the page calls back, counted.
struct Callbacks {
    int settingsChanged = 0;
    QList<AppThemeKey> themes;
};

std::unique_ptr<SettingsScreen> openPage(Callbacks &callbacks) {
    return std::make_unique<SettingsScreen>(
        [&callbacks]() -> QCoro::Task<> {
            ++callbacks.settingsChanged;
            co_return;
        },
        [&callbacks](AppThemeKey key) { callbacks.themes.append(key); });
}

[[nodiscard]] bool waitForLoad(SettingsScreen &page) {
    return QTest::qWaitFor([&page] { return !page.isLoading(); }, 10000);
}

// What another reader attached to the orders database sees, as the main screen reads it.
template<typename Read> auto readBack(Read read) {
    return awaitOrFail([](Read reading) -> decltype(reading(std::declval<DisplaySettingsService &>(),
                                                            std::declval<ScreenSettingsService &>())) {
        DatabaseService database;
        DisplaySettingsService display;
        ScreenSettingsService screen;
        co_await display.initialize(&database);
        co_await screen.initialize(&database);
        co_return co_await reading(display, screen);
    }(std::move(read)));
}

} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(_world.start());
        SettingsPageEnvironment::current().localAddress = []() -> QCoro::Task<std::optional<QString>> {
            co_return u"10.1.2.3"_s;
        };
    }

    void cleanup() {
        SettingsPageEnvironment::current().localAddress = SettingsPageEnvironment::production().localAddress;
        _world.end();
    }

    void shouldHaveDefaultValue() {
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QCOMPARE(page->objectName(), u"settings_screen"_s);
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
        auto *back = page->findChild<QToolButton *>(u"settings_back"_s);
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
        QCOMPARE(page->findChild<QLabel *>(u"settings_legal_tab"_s)->text(), u"תנאי שימוש"_s);
        QVERIFY(page->findChild<QProgressBar *>(u"settings_history_progress"_s));
        QVERIFY(waitForLoad(*page));
        QVERIFY(page->isLoaded());
        QVERIFY(page->findChild<QToolButton *>(u"settings_save"_s)->isEnabled());
        QCOMPARE(page->findChild<QStackedWidget *>(u"settings_body"_s)->currentIndex(), 1);
    }

    // The load fills the copies and the fields and stores nothing.
    void loadFillsCopiesAndFieldsWithoutSaving() {
        QVERIFY(readBack([](DisplaySettingsService &display, ScreenSettingsService &screen) -> QCoro::Task<> {
            co_await display.setColumns(4);
            co_await display.setApiPort(8080);
            co_await screen.setScreenTitle(u"בר"_s);
            co_await screen.setAppTheme(u"israeliNature"_s);
            co_await screen.setMessengerSmsPort(8443);
        }));
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        QVERIFY(waitForLoad(*page));
        QCOMPARE(page->copies().columns, 4);
        QCOMPARE(page->copies().appTheme, AppThemeKey::israeliNature);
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
        QTRY_COMPARE(page->localAddress(), std::optional<QString>(u"10.1.2.3"_s));
        QCOMPARE(page->findChild<QLabel *>(u"settings_ip_local"_s)->text(), u"10.1.2.3"_s);
        QCOMPARE(page->findChild<QLabel *>(u"settings_ip_public"_s)->text(), u"..."_s);
        QVERIFY(page->findChild<QWidget *>(u"settings_ip_copy_public"_s)->isHidden());
        QVERIFY(!page->findChild<QWidget *>(u"settings_ip_copy_port"_s)->isHidden());
        QCOMPARE(page->findChild<QLabel *>(u"settings_status_link"_s)->text(),
                 u"http://10.1.2.3:9999/orders-status"_s);
    }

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
        QCOMPARE(page->findChild<QWidget *>(u"settings_save"_s)->isVisibleTo(page.get()), save);
        QCOMPARE(page->findChild<QWidget *>(u"settings_delete_logs"_s)->isVisibleTo(page.get()), deleteLogs);
        QCOMPARE(page->findChild<QStackedWidget *>(u"settings_tab_bodies"_s)->currentIndex(), tab);
        QVERIFY(waitForLoad(*page));
    }

    // Each switch of the general tab: one stored at once saves and says so; one for the next save does
    // neither until a save.
    void storesEachSwitchAsItsTableSays_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("atOnce");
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
        QSignalSpy messages(page.get(), &SettingsScreen::transientMessageRequested);
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        auto *tile = page->findChild<QAbstractButton *>(u"settings_switch_"_s + key);
        QVERIFY(tile);
        const bool before = tile->isChecked();
        tile->click();
        if (atOnce) {
            QTRY_COMPARE(saves.size(), 1);
            QCOMPARE(saves.at(0).at(0).toBool(), true);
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
        QVERIFY(page->copies().showTerminal);
        QTest::mouseClick(page->findChild<QWidget *>(u"settings_back"_s), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<std::optional<bool>>(), std::optional<bool>());
        QCOMPARE(callbacks.settingsChanged, 1);
        QCOMPARE(callbacks.themes, QList<AppThemeKey>{AppThemeKey::hiTech});
        QCOMPARE(readBack([](DisplaySettingsService &display, ScreenSettingsService &) {
                     return display.getShowTerminal();
                 }),
                 std::optional<bool>(true));
    }

    // Before a load has succeeded nothing is stored: leaving closes at once.
    void leavingBeforeTheLoadSavesNothing() {
        ConsoleCapture console;
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QSignalSpy finished(page.get(), &SettingsScreen::finished);
        QSignalSpy saves(page.get(), &SettingsScreen::saveEnded);
        page->requestBack();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(saves.size(), 0);
        QVERIFY(console.contains(u"SettingsScreen: Leaving without saving"_s));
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
        slider->setValue(20);
        slider->setValue(30);
        QTRY_COMPARE(saves.size(), 2);
        QCOMPARE(readBack([](DisplaySettingsService &display, ScreenSettingsService &) {
                     return display.getMaxDeliveryWaitMinutes();
                 }),
                 std::optional<int>(31));
    }

private:
    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
