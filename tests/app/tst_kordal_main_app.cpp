/*
 * Runs the application window against a live RunningSystem and checks what it shows at start,
 * after a switch of language or theme, while pages open and close, and when it is closed. Each
 * test gets a new temporary preference store and system from init and builds its own KordalMainApp
 * as a local, so the shell is gone before cleanup drops the system. Anything the shell is to read
 * at start is stored before it is constructed. Each test also waits for start-up to finish, either
 * before it acts or before it returns.
 */
#include "app/kordal_main_app.h"

#include "app/running_system.h"
#include "app/running_system_fixture.h"
#include "controllers/main_controller.h"
#include "database/database_service.h"
#include "l10n/app_localizations.h"
#include "preferences/preference_store.h"
#include "screens/arb_editor_screen.h"
#include "screens/settings/settings_screen.h"
#include "settings/locale_service.h"
#include "settings/screen_settings_service.h"
#include "support/await_or_fail.h"
#include "support/technician_sub_tab.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QLibraryInfo>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The button is found by its object name and its text read at once, so the shell must already hold
// a tool button called language_button when this is called.
QString languageFace(const KordalMainApp &shell) {
    return shell.findChild<QToolButton *>(u"language_button"_s)->text();
}

// Builds the file name from the language code, so "ar" looks for qtbase_ar.qm in the folder where
// this Qt installation keeps its translations. The locale test uses the answer to skip a check
// that would otherwise depend on an optional package.
bool hasQtCatalogue(const QString &language) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return QFile::exists(folder + u"/qtbase_"_s + language + u".qm"_s);
}

} // namespace

// Qt Test calls init and cleanup around every data row, not just every function, so rows of one
// test share no preferences and no system.
class TestKordalMainApp : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The store has to stand before the system is built, because start-up reads preferences.
        _preferences = std::make_unique<TemporaryPreferenceStore>();
        // With a recent check on record, start-up skips its update check, so these tests do not
        // ask a release server.
        QVERIFY(MainScreenFixture::recordRecentUpdateCheck());
        _system = std::make_unique<RunningSystem>(RunningSystemFixture::loopbackBinding());
    }

    void cleanup() {
        // Dropping the system leaves the server's stop and the database's close still to run. That
        // work is settled before the temporary store goes.
        _system.reset();
        MainScreenFixture::settleDatabaseWork();
        _preferences.reset();
        // The installed texts and the layout direction belong to the whole application and outlive
        // the shell. Back at left-to-right, the right-to-left start expected in Hebrew has to come
        // from the next shell itself.
        AppLocalizations::uninstall();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void startsInHebrewWithTheFirstTheme() {
        KordalMainApp shell(*_system);
        QCOMPARE(shell.windowTitle(), u"Kordal"_s);
        // Nothing is stored, so these are the defaults. They are compared before start-up is
        // awaited: the constructor alone must have settled language, theme and direction.
        QCOMPARE(shell.currentLocale(), QLocale(QLocale::Hebrew, QLocale::Israel));
        QCOMPARE(shell.themeKey(), AppThemeKey::hiTech);
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(shell.mainScreen()->layoutDirection(), Qt::RightToLeft);
        QVERIFY(AppLocalizations::current());
        QCOMPARE(AppLocalizations::current()->language(), QLocale::Hebrew);
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
    }

    void loadsTheStoredLocale() {
        // The write has to be complete before the shell exists, since the locale is compared
        // straight after construction, without a retry.
        QVERIFY(awaitOrFail(LocaleService().setLocale(QLocale(QLocale::English, QLocale::UnitedStates))));
        KordalMainApp shell(*_system);
        QCOMPARE(shell.currentLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(languageFace(shell), u"English"_s);
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
    }

    void loadsTheStoredTheme_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("themeKey");
        QTest::newRow("second theme") << u"israeliNature"_s << u"israeliNature"_s;
        QTest::newRow("first theme") << u"hiTech"_s << u"hiTech"_s;
        // An unknown name and a missing one both end on hiTech; neither stops the start.
        QTest::newRow("not a theme name") << u"sunset"_s << u"hiTech"_s;
        QTest::newRow("nothing stored") << QString() << u"hiTech"_s;
    }

    void loadsTheStoredTheme() {
        QFETCH(QString, stored);
        QFETCH(QString, themeKey);
        if (!stored.isEmpty())
            QVERIFY(awaitOrFail(PreferenceStore::instance().setString(u"app_theme"_s, stored)));
        KordalMainApp shell(*_system);
        // The stored theme may be applied after the constructor has returned, hence the retry. The
        // key is turned into its storage name so that it can be compared with the text of the row.
        QTRY_COMPARE_WITH_TIMEOUT(AppTheme::storageName(shell.themeKey()), themeKey, 1000);
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
    }

    // The settings table holds one theme and preferences.json, edited while the program was off, another:
    // every start ends on the table's theme, the one every attached reader sees.
    void everyStartShowsTheOneStoredTheme() {
        // The system made by init has to be gone first, so that the table is written with no
        // program running and the first pass of the loop is a real start.
        _system.reset();
        MainScreenFixture::settleDatabaseWork();
        // The lambda captures nothing, so the coroutine does not depend on the closure object. The
        // database and the service live in the coroutine's frame until close has finished.
        QVERIFY(awaitOrFail([]() -> QCoro::Task<> {
            DatabaseService database;
            ScreenSettingsService attached;
            co_await attached.initialize(&database);
            co_await attached.setAppTheme(u"israeliNature"_s);
            co_await database.close();
        }()));
        QVERIFY(awaitOrFail(PreferenceStore::instance().setString(u"app_theme"_s, u"hiTech"_s)));
        // The first start meets the disagreement, israeliNature in the table and hiTech in the
        // preferences. The next two show that the outcome holds and does not swing back.
        for (int start = 1; start <= 3; ++start) {
            _preferences->reload();
            _system = std::make_unique<RunningSystem>(RunningSystemFixture::loopbackBinding());
            {
                // The inner block destroys the shell before the system it was built on is reset.
                KordalMainApp shell(*_system);
                QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
                QCOMPARE(shell.themeKey(), AppThemeKey::israeliNature);
            }
            _system.reset();
            MainScreenFixture::settleDatabaseWork();
            // The preference has been brought into line as well: the hiTech written above is gone
            // after the first start.
            QCOMPARE(PreferenceStore::instance().getString(u"app_theme"_s),
                     std::optional(u"israeliNature"_s));
        }
    }

    void localeSwitchKeepsTheMainScreen_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("qtLanguage");
        QTest::addColumn<QString>("qtCancel");
        QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::SaudiArabia) << Qt::RightToLeft
                                << u"ar"_s << u"ألغِ"_s;
        // English needs no catalogue, because "Cancel" is Qt's source text; the empty qtLanguage
        // keeps this row from being skipped.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << Qt::LeftToRight
                                 << QString() << u"Cancel"_s;
        QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << Qt::RightToLeft << u"he"_s
                                << u"ביטול"_s;
        // Texts fall back to Hebrew; the direction follows the chosen language.
        QTest::newRow("French, unsupported")
            << QLocale(QLocale::French, QLocale::France) << Qt::LeftToRight << u"he"_s << u"ביטול"_s;
    }

    void localeSwitchKeepsTheMainScreen() {
        QFETCH(QLocale, locale);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, qtLanguage);
        QFETCH(QString, qtCancel);
        KordalMainApp shell(*_system);
        MainScreen *const screen = shell.mainScreen();
        // Start-up comes before the pointers and the spy: the controller does not exist until
        // then, and the first servicesInitialized must not count as a restart.
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
        MainController *const controller = _system->mainController();
        ApiServer *const server = _system->apiServer();
        QSignalSpy restarted(_system.get(), &RunningSystem::servicesInitialized);

        shell.onLocaleChanged(locale);

        QCOMPARE(shell.currentLocale(), locale);
        QCOMPARE(QApplication::layoutDirection(), direction);
        QCOMPARE(screen->layoutDirection(), direction);
        // No order was posted, so empty is the settled state; the switch must not throw the body
        // back to another one.
        QCOMPARE(screen->bodyState(), MainScreenBody::State::empty);
        QCOMPARE(shell.mainScreen(), screen);
        QCOMPARE(_system->mainController(), controller);
        QCOMPARE(_system->apiServer(), server);
        QVERIFY(server->isRunning());
        QCOMPARE(restarted.size(), 0);
        // The skip stands last, so that every check that needs no Qt catalogue has already run.
        if (!qtLanguage.isEmpty() && !hasQtCatalogue(qtLanguage))
            QSKIP("Qt's translations of that language are not installed (qt6-translations-l10n)");
        // This text comes from Qt's own catalogue, not the program's, and shows that both were
        // switched.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
    }

    // The menu stores the language, then the shell lays everything out for it.
    void languageMenuSwitchesTheLanguage_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("face");
        QTest::newRow("English") << u"language_en_US"_s << u"en_US"_s << Qt::LeftToRight << u"English"_s;
        QTest::newRow("Arabic") << u"language_ar_SA"_s << u"ar_SA"_s << Qt::RightToLeft << u"العربية"_s;
        // Hebrew is already active here, yet choosing it must still write he_IL, which was not
        // stored before.
        QTest::newRow("Hebrew again") << u"language_he_IL"_s << u"he_IL"_s << Qt::RightToLeft << u"עברית"_s;
    }

    void languageMenuSwitchesTheLanguage() {
        QFETCH(QString, entry);
        QFETCH(QString, stored);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, face);
        KordalMainApp shell(*_system);
        MainScreen *const screen = shell.mainScreen();
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
        screen->findChild<QAction *>(entry)->trigger();
        // The write finishes some time after the trigger, and the shell follows it, so both are
        // awaited. What comes after is compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(PreferenceStore::instance().getString(u"app_locale"_s),
                                  std::optional(stored), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(shell.currentLocale().name(), stored, 2000);
        QCOMPARE(screen->currentLocale().name(), stored);
        QCOMPARE(screen->layoutDirection(), direction);
        QCOMPARE(languageFace(shell), face);
        // Exactly one entry may carry the mark: after language_ar_SA, the Hebrew and English
        // entries must be unchecked.
        for (const QString &name : {u"language_he_IL"_s, u"language_en_US"_s, u"language_ar_SA"_s})
            QCOMPARE(screen->findChild<QAction *>(name)->isChecked(), name == entry);
    }

    void themeChangeKeepsTheMainScreen() {
        KordalMainApp shell(*_system);
        MainScreen *const screen = shell.mainScreen();
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
        MainController *const controller = _system->mainController();
        // The start was on hiTech, so this is a real change, and it must take effect before the
        // call returns.
        shell.onThemeChanged(AppThemeKey::israeliNature);
        QCOMPARE(shell.themeKey(), AppThemeKey::israeliNature);
        QCOMPARE(shell.mainScreen(), screen);
        QCOMPARE(_system->mainController(), controller);
    }

    // The translation-file editor opened from the settings page goes over it; leaving the editor shows
    // the settings page again, and leaving that the main screen.
    void pagesComeOffTheStackInTurn() {
        KordalMainApp shell(*_system);
        // The window is shown so that the settings button can take a simulated mouse click.
        shell.show();
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
        auto *pages = shell.findChild<QStackedWidget *>(u"page_stack"_s);
        QTest::mouseClick(shell.findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
        auto *settings = qobject_cast<SettingsScreen *>(pages->currentWidget());
        QVERIFY(settings);
        QTRY_VERIFY_WITH_TIMEOUT(settings->isLoaded(), 10000);
        QVERIFY(showTechnicianSubTab(*settings, TechnicianTab::languagesDataSubTab));
        settings->findChild<QAbstractButton *>(u"languages_edit"_s)->click();
        // The editor is deleted some time after it is left. The QPointer turns null then, which
        // the test waits for below, where a plain pointer would dangle.
        const QPointer<ArbEditorScreen> editor = qobject_cast<ArbEditorScreen *>(pages->currentWidget());
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isLoading(), 10000);
        editor->findChild<QAbstractButton *>(u"arb_back"_s)->click();
        QCOMPARE(pages->currentWidget(), settings);
        QTRY_VERIFY(editor.isNull());
        settings->requestBack();
        // Leaving the settings page may take a while, unlike leaving the editor, so the change of
        // page is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(pages->currentWidget(), shell.mainScreen(), 10000);
    }

    void closingTheWindowAsksForTheWayOut() {
        KordalMainApp shell(*_system);
        shell.show();
        QVERIFY(RunningSystemFixture::waitForStartUp(*_system));
        QSignalSpy closed(&shell, &KordalMainApp::closed);
        // close() returns true only when the window accepts the close event; closed must then have
        // been emitted once, before the call returns.
        QVERIFY(shell.close());
        QCOMPARE(closed.size(), 1);
    }

private:
    // Declared before the system, so that it is also destroyed after it.
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    // Outlives every shell of a test, as in the program.
    std::unique_ptr<RunningSystem> _system;
};

KORDAL_TEST_MAIN(TestKordalMainApp)
#include "tst_kordal_main_app.moc"
