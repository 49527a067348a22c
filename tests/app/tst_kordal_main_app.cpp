#include "app/kordal_main_app.h"

#include "controllers/main_controller.h"
#include "l10n/app_localizations.h"
#include "preferences/preference_store.h"
#include "screens/main_screen_fixture.h"
#include "services/locale_service.h"
#include "support/await_or_fail.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel *bodyOf(const KordalMainApp &shell) {
    return shell.findChild<QLabel *>(u"main_screen_body"_s);
}

bool hasQtCatalogue(const QString &language) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return QFile::exists(folder + u"/qtbase_"_s + language + u".qm"_s);
}

} // namespace

class TestKordalMainApp : public QObject {
    Q_OBJECT

private slots:
    void init() {
        _preferences = std::make_unique<TemporaryPreferenceStore>();
        QVERIFY(MainScreenFixture::recordRecentUpdateCheck());
    }

    void cleanup() {
        MainScreenFixture::settleDatabaseWork();
        _preferences.reset();
        AppLocalizations::uninstall();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void startsInHebrewWithTheFirstTheme() {
        KordalMainApp shell(MainScreenFixture::loopbackOptions());
        QCOMPARE(shell.windowTitle(), u"Kordal"_s);
        QCOMPARE(shell.currentLocale(), QLocale(QLocale::Hebrew, QLocale::Israel));
        QCOMPARE(shell.themeKey(), AppThemeKey::hiTech);
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(shell.mainScreen()->layoutDirection(), Qt::RightToLeft);
        QVERIFY(AppLocalizations::current());
        QCOMPARE(AppLocalizations::current()->language(), QLocale::Hebrew);
        QVERIFY(MainScreenFixture::waitForStartUp(*shell.mainScreen()));
    }

    void loadsTheStoredLocale() {
        QVERIFY(awaitOrFail(LocaleService().setLocale(QLocale(QLocale::English, QLocale::UnitedStates))));
        KordalMainApp shell(MainScreenFixture::loopbackOptions());
        QCOMPARE(shell.currentLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(bodyOf(shell)->text(), u"Loading orders..."_s);
        QVERIFY(MainScreenFixture::waitForStartUp(*shell.mainScreen()));
    }

    void loadsTheStoredTheme_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("themeKey");
        QTest::newRow("second theme") << u"israeliNature"_s << u"israeliNature"_s;
        QTest::newRow("first theme") << u"hiTech"_s << u"hiTech"_s;
        QTest::newRow("not a theme name") << u"sunset"_s << u"hiTech"_s;
        QTest::newRow("nothing stored") << QString() << u"hiTech"_s;
    }

    void loadsTheStoredTheme() {
        QFETCH(QString, stored);
        QFETCH(QString, themeKey);
        if (!stored.isEmpty())
            QVERIFY(awaitOrFail(PreferenceStore::instance().setString(u"app_theme"_s, stored)));
        KordalMainApp shell(MainScreenFixture::loopbackOptions());
        QTRY_COMPARE_WITH_TIMEOUT(AppTheme::storageName(shell.themeKey()), themeKey, 1000);
        QVERIFY(MainScreenFixture::waitForStartUp(*shell.mainScreen()));
    }

    void localeSwitchKeepsTheMainScreen_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("qtLanguage");
        QTest::addColumn<QString>("qtCancel");
        QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::SaudiArabia) << Qt::RightToLeft
                                << u"الطلبات النشطة: 0"_s << u"ar"_s << u"ألغِ"_s;
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << Qt::LeftToRight
                                 << u"Active orders: 0"_s << QString() << u"Cancel"_s;
        QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << Qt::RightToLeft
                                << u"הזמנות פעילות: 0"_s << u"he"_s << u"ביטול"_s;
        // Texts fall back to Hebrew; the direction follows the chosen language.
        QTest::newRow("French, unsupported") << QLocale(QLocale::French, QLocale::France) << Qt::LeftToRight
                                             << u"הזמנות פעילות: 0"_s << u"he"_s << u"ביטול"_s;
    }

    void localeSwitchKeepsTheMainScreen() {
        QFETCH(QLocale, locale);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, body);
        QFETCH(QString, qtLanguage);
        QFETCH(QString, qtCancel);
        KordalMainApp shell(MainScreenFixture::loopbackOptions());
        MainScreen *const screen = shell.mainScreen();
        QVERIFY(MainScreenFixture::waitForStartUp(*screen));
        MainController *const controller = screen->mainController();
        ApiServer *const server = screen->apiServer();
        QSignalSpy restarted(screen, &MainScreen::servicesInitialized);

        shell.onLocaleChanged(locale);

        QCOMPARE(shell.currentLocale(), locale);
        QCOMPARE(QApplication::layoutDirection(), direction);
        QCOMPARE(screen->layoutDirection(), direction);
        QCOMPARE(bodyOf(shell)->text(), body);
        QCOMPARE(shell.mainScreen(), screen);
        QCOMPARE(screen->mainController(), controller);
        QCOMPARE(screen->apiServer(), server);
        QVERIFY(server->isRunning());
        QCOMPARE(restarted.size(), 0);
        if (!qtLanguage.isEmpty() && !hasQtCatalogue(qtLanguage))
            QSKIP("Qt's translations of that language are not installed (qt6-translations-l10n)");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
    }

    void themeChangeKeepsTheMainScreen() {
        KordalMainApp shell(MainScreenFixture::loopbackOptions());
        MainScreen *const screen = shell.mainScreen();
        QVERIFY(MainScreenFixture::waitForStartUp(*screen));
        MainController *const controller = screen->mainController();
        shell.onThemeChanged(AppThemeKey::israeliNature);
        QCOMPARE(shell.themeKey(), AppThemeKey::israeliNature);
        QCOMPARE(shell.mainScreen(), screen);
        QCOMPARE(screen->mainController(), controller);
    }

    void closingTheWindowAsksForTheWayOut() {
        KordalMainApp shell(MainScreenFixture::loopbackOptions());
        shell.show();
        QVERIFY(MainScreenFixture::waitForStartUp(*shell.mainScreen()));
        QSignalSpy closed(&shell, &KordalMainApp::closed);
        QVERIFY(shell.close());
        QCOMPARE(closed.size(), 1);
    }

private:
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
};

KORDAL_TEST_MAIN(TestKordalMainApp)
#include "tst_kordal_main_app.moc"
