/*
 * Checks how a stored theme name becomes a key and back, and which themes are offered in which
 * order. Text that is not an exact name has to give hiTech.
 */
#include "support/test_main.h"
#include "theme/app_theme.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestAppTheme : public QObject {
    Q_OBJECT

private slots:
    void readsStoredKey_data();
    void readsStoredKey();
    void offersBothThemesInOrder();
};

void TestAppTheme::readsStoredKey_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<AppThemeKey>("expected");

    QTest::newRow("exact second name") << u"israeliNature"_s << AppThemeKey::israeliNature;
    QTest::newRow("exact first name") << u"hiTech"_s << AppThemeKey::hiTech;
    QTest::newRow("other case") << u"IsraeliNature"_s << AppThemeKey::hiTech;
    QTest::newRow("empty") << QString() << AppThemeKey::hiTech;
    QTest::newRow("unknown") << u"dark"_s << AppThemeKey::hiTech;
}

void TestAppTheme::readsStoredKey() {
    QFETCH(QString, stored);
    QFETCH(AppThemeKey, expected);
    QCOMPARE(AppTheme::fromStorage(stored), expected);
    // Round trip from the expected key, not from the stored text, so the fallback rows check
    // hiTech's own name here.
    QCOMPARE(AppTheme::fromStorage(AppTheme::storageName(expected)), expected);
}

void TestAppTheme::offersBothThemesInOrder() {
    const auto &options = AppTheme::options();
    QCOMPARE(options.size(), 2);
    QCOMPARE(options[0].key, AppThemeKey::hiTech);
    QCOMPARE(options[1].title, u"Israeli Nature"_s);
    // The display name is the qualified key, unlike the readable title above.
    QCOMPARE(AppTheme::displayName(AppThemeKey::israeliNature), u"AppThemeKey.israeliNature"_s);
}

KORDAL_TEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
