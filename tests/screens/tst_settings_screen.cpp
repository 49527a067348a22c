#include "screens/settings_screen.h"

#include "support/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

class TestSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    void shouldHaveDefaultValue() {
        SettingsScreen page({}, {});
        QCOMPARE(page.objectName(), u"settings_screen"_s);
        auto *back = page.findChild<QToolButton *>(u"settings_back"_s);
        QVERIFY(back);
        QCOMPARE(back->arrowType(), Qt::LeftArrow);
        page.setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(back->arrowType(), Qt::RightArrow);
    }

    void closesWithItsResult_data() {
        QTest::addColumn<bool>("byBack");
        QTest::addColumn<std::optional<bool>>("result");
        QTest::newRow("back control") << true << std::optional<bool>();
        QTest::newRow("order restored") << false << std::optional<bool>(true);
        QTest::newRow("closed without a result") << false << std::optional<bool>();
    }

    // Only the first close counts, so the main screen reloads once.
    void closesWithItsResult() {
        QFETCH(bool, byBack);
        QFETCH(std::optional<bool>, result);
        SettingsScreen page({}, {});
        QList<std::optional<bool>> results;
        connect(&page, &SettingsScreen::finished, this,
                [&results](std::optional<bool> given) { results.append(given); });
        if (byBack)
            QTest::mouseClick(page.findChild<QWidget *>(u"settings_back"_s), Qt::LeftButton);
        else
            page.finish(result);
        page.finish(false);
        QCOMPARE(results, QList<std::optional<bool>>{result});
    }
};

KORDAL_TEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
