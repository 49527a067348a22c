/*
 * Checks the catalogue of interface texts: which locales it accepts, what five sampled texts read
 * in three languages, and how one installed catalogue gives way to another. The first tests use
 * load() and isSupported(), while the last goes through install() and current(), which work on one
 * shared installed catalogue. Because of that shared state, cleanup() uninstalls after a test.
 */
#include "l10n/app_localizations.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestAppLocalizations : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void givesTextsOfTheLanguage_data();
    void givesTextsOfTheLanguage();
    void supportsThreeLanguages_data();
    void supportsThreeLanguages();
    void refusesToLoadOtherLanguages();
    void keepsInstalledCatalogueWhileLanguageStays();
};

// Qt Test runs this after each test function and after each row of a data-driven one, also when a
// check has failed. Without it a catalogue installed by one test could still be current in the
// next, and the null check that opens the install test would depend on the order of the tests.
void TestAppLocalizations::cleanup() {
    AppLocalizations::uninstall();
}

void TestAppLocalizations::givesTextsOfTheLanguage_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("texts"); // edit phone, items, delivered, mandatory, installing update

    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringList{u"Edit Phone"_s, u"Items"_s, u"Delivered"_s, u"[Mandatory]"_s,
                                            u"Installing update..."_s};
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::SaudiArabia)
                            << QStringList{u"تعديل الهاتف"_s, u"عدد العناصر"_s, u"تم التسليم"_s,
                                           u"[إلزامي]"_s, u"جاري تثبيت التحديث..."_s};
    QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel)
                            << QStringList{u"ערוך טלפון"_s, u"פריטים"_s, u"נמסר"_s, u"[חובה]"_s,
                                           u"מתקין עדכון..."_s};
    QTest::newRow("English of another country") << QLocale(QLocale::English, QLocale::Israel)
                                                << QStringList{u"Edit Phone"_s, u"Items"_s, u"Delivered"_s,
                                                               u"[Mandatory]"_s, u"Installing update..."_s};
}

void TestAppLocalizations::givesTextsOfTheLanguage() {
    QFETCH(QLocale, locale);
    QFETCH(QStringList, texts);
    const std::unique_ptr<AppLocalizations> catalogue = AppLocalizations::load(locale);
    // The language is compared without the territory, so English for Israel must give the same
    // texts as English for the United States.
    QCOMPARE(catalogue->language(), locale.language());
    QCOMPARE(QStringList({catalogue->editPhone(), catalogue->items(), catalogue->delivered(),
                          catalogue->mandatory(), catalogue->installingUpdate()}),
             texts);
}

void TestAppLocalizations::supportsThreeLanguages_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("supported");

    QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << true;
    QTest::newRow("English, Britain") << QLocale(QLocale::English, QLocale::UnitedKingdom) << true;
    QTest::newRow("Arabic, Egypt") << QLocale(QLocale::Arabic, QLocale::Egypt) << true;
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << false;
    // The C locale has a language value of its own, QLocale::C, so it does not count as English
    // here.
    QTest::newRow("C locale") << QLocale::c() << false;
}

void TestAppLocalizations::supportsThreeLanguages() {
    QFETCH(QLocale, locale);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizations::isSupported(locale), supported);
}

void TestAppLocalizations::refusesToLoadOtherLanguages() {
    QString failure;
    // If load() returned instead of throwing, failure would stay empty and the check for fr_FR
    // below would fail.
    try {
        AppLocalizations::load(QLocale(QLocale::French, QLocale::France));
    } catch (const KordalError &error) {
        failure = error.text();
    }
    QVERIFY2(failure.contains(u"fr_FR"_s), qPrintable(failure));
}

void TestAppLocalizations::keepsInstalledCatalogueWhileLanguageStays() {
    QCOMPARE(AppLocalizations::current(), nullptr);
    const AppLocalizations *english =
        &AppLocalizations::install(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(AppLocalizations::current(), english);
    // The territory differs but the language does not, so install() must hand back the same
    // object: addresses are compared, not texts.
    QCOMPARE(&AppLocalizations::install(QLocale(QLocale::English, QLocale::UnitedKingdom)), english);
    const AppLocalizations &arabic =
        AppLocalizations::install(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    QCOMPARE(arabic.delivered(), u"تم التسليم"_s);
    QCOMPARE(AppLocalizations::current(), &arabic);
    // A refused language must not disturb what is installed: after the throw the Arabic catalogue
    // is still current, at the same address.
    QVERIFY_THROWS_EXCEPTION(KordalError, AppLocalizations::install(QLocale(QLocale::French)));
    QCOMPARE(AppLocalizations::current(), &arabic);
}

KORDAL_TEST_MAIN(TestAppLocalizations)
#include "tst_app_localizations.moc"
