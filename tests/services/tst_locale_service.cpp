/*
 * Checks how LocaleService turns the stored "app_locale" text into a QLocale, writes a locale back
 * as text, names languages and tells right-to-left ones. Each test function and data row gets a
 * temporary preference store of its own, so a locale saved by one is not there for the next.
 * Writing is asynchronous and is run to its end through runCoroutine() before anything is read
 * back.
 */
#include "preferences/preference_store.h"
#include "settings/locale_service.h"
#include "support/coro_test.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestLocaleService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsStoredLocale_data();
    void readsStoredLocale();
    void storesCanonicalCodes_data();
    void storesCanonicalCodes();
    void savedLocaleReadsBack();
    void namesLanguages_data();
    void namesLanguages();

private:
    std::unique_ptr<TemporaryPreferenceStore> _folder;
};

void TestLocaleService::init() {
    _folder = std::make_unique<TemporaryPreferenceStore>();
}

void TestLocaleService::cleanup() {
    _folder.reset();
}

// The first column is an optional because a missing preference and an empty text differ: nothing
// stored means Hebrew in Israel, while an empty text gives the C locale.
void TestLocaleService::readsStoredLocale_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<QLocale::Territory>("territory");
    QTest::addColumn<bool>("rightToLeft");

    using Text = std::optional<QString>;
    QTest::newRow("nothing stored") << Text() << QLocale::Hebrew << QLocale::Israel << true;
    QTest::newRow("language and country")
        << Text(u"en_GB"_s) << QLocale::English << QLocale::UnitedKingdom << false;
    // No country of its own: QLocale gives the language's main one.
    QTest::newRow("language alone") << Text(u"en"_s) << QLocale::English << QLocale::UnitedStates << false;
    // With more than two parts the country is dropped too: "en_GB_x" is read as "en", which
    // QLocale completes to the United States and not to Britain.
    QTest::newRow("three parts use the first alone")
        << Text(u"en_GB_x"_s) << QLocale::English << QLocale::UnitedStates << false;
    QTest::newRow("deprecated Hebrew code") << Text(u"iw_IL"_s) << QLocale::Hebrew << QLocale::Israel << true;
    QTest::newRow("Arabic") << Text(u"ar_SA"_s) << QLocale::Arabic << QLocale::SaudiArabia << true;
    // The language survives an unknown country. QLocale fills in its main country for Arabic,
    // Egypt.
    QTest::newRow("unknown country") << Text(u"ar_QQ"_s) << QLocale::Arabic << QLocale::Egypt << true;
    QTest::newRow("unknown language") << Text(u"qq"_s) << QLocale::C << QLocale::AnyTerritory << false;
    QTest::newRow("empty text") << Text(u""_s) << QLocale::C << QLocale::AnyTerritory << false;
}

void TestLocaleService::readsStoredLocale() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(QLocale::Language, language);
    QFETCH(QLocale::Territory, territory);
    QFETCH(bool, rightToLeft);
    // The row with nothing stored skips the write, so the key is really absent.
    if (stored)
        runCoroutine([&stored]() -> QCoro::Task<> {
            co_await PreferenceStore::instance().setString(u"app_locale"_s, *stored);
        });
    const QLocale locale = LocaleService().getLocale();
    QCOMPARE(locale.language(), language);
    QCOMPARE(locale.territory(), territory);
    QCOMPARE(LocaleService::isRTL(locale), rightToLeft);
}

// What is stored is the current code, not the one that was read: "iw_IL" goes in and "he_IL" comes
// out. The C locale has no country and is stored as "C" alone, without an underscore.
void TestLocaleService::storesCanonicalCodes_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("stored");

    QTest::newRow("deprecated Hebrew code with country")
        << LocaleService::parseLocale(u"iw_IL"_s) << u"he_IL"_s;
    QTest::newRow("English, United States") << QLocale(QLocale::English, QLocale::UnitedStates) << u"en_US"_s;
    QTest::newRow("Arabic, Saudi Arabia") << QLocale(QLocale::Arabic, QLocale::SaudiArabia) << u"ar_SA"_s;
    QTest::newRow("C locale, no country") << QLocale::c() << u"C"_s;
}

void TestLocaleService::storesCanonicalCodes() {
    QFETCH(QLocale, locale);
    QFETCH(QString, stored);
    runCoroutine([&locale]() -> QCoro::Task<> { co_await LocaleService().setLocale(locale); });
    // Reads through a reloaded store, so the comparison covers what was saved and not just what
    // was set in memory.
    QCOMPARE(_folder->reload().getString(u"app_locale"_s), stored);
}

// Saudi Arabia is not the country QLocale picks for Arabic by itself, so losing the country on the
// way would show. Saving and reading use separate LocaleService objects, so the value has to
// travel through the store.
void TestLocaleService::savedLocaleReadsBack() {
    runCoroutine([]() -> QCoro::Task<> {
        co_await LocaleService().setLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    });
    _folder->reload();
    QCOMPARE(LocaleService().getLocale(), QLocale(QLocale::Arabic, QLocale::SaudiArabia));
}

// The name depends on the language and not on the country, so British English is plain "English".
// A language without a name of its own here, such as French, gives its code.
void TestLocaleService::namesLanguages_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");

    QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << u"עברית"_s;
    QTest::newRow("English in Britain") << QLocale(QLocale::English, QLocale::UnitedKingdom) << u"English"_s;
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << u"العربية"_s;
    QTest::newRow("French gives its code") << QLocale(QLocale::French) << u"fr"_s;
    QTest::newRow("deprecated code read as Hebrew") << LocaleService::parseLocale(u"iw"_s) << u"עברית"_s;
}

void TestLocaleService::namesLanguages() {
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QCOMPARE(LocaleService::getLocaleDisplayName(locale), name);
}

KORDAL_TEST_MAIN(TestLocaleService)
#include "tst_locale_service.moc"
