/*
 * Checks the primary action button of an order: its defaults, its translated label, and that a
 * press reaches the callback only while it is enabled. Labels depend on the installed catalogue,
 * which is global, so cleanup() takes it away after each test function and data row. One touch
 * device serves the whole run.
 */
#include "l10n/app_localizations.h"
#include "support/test_main.h"
#include "widgets/order_primary_action_button.h"

#include <QPointingDevice>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestOrderPrimaryActionButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void shouldHaveDefaultValue();
    void labelFollowsTheCatalogue();
    void reactsToClickAndTapOnlyWhenEnabled_data();
    void reactsToClickAndTapOnlyWhenEnabled();

private:
    // Created once for every test; the test deletes it (the device unregisters itself then).
    std::unique_ptr<QPointingDevice> _touchScreen;
};

void TestOrderPrimaryActionButton::initTestCase() {
    _touchScreen.reset(QTest::createTouchDevice());
}

void TestOrderPrimaryActionButton::cleanup() {
    // Without this the catalogue of labelFollowsTheCatalogue() would stay installed for whatever
    // runs next.
    AppLocalizations::uninstall();
}

void TestOrderPrimaryActionButton::shouldHaveDefaultValue() {
    OrderPrimaryActionButton button;
    // With no catalogue installed the label is the English text.
    QCOMPARE(button.text(), u"Delivered"_s);
    QVERIFY(!button.isEnabled());
    QCOMPARE(button.state(), OrderPrimaryActionState());
    QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    button.setButtonKey(u"card_primary_action_2"_s);
    QCOMPARE(button.objectName(), u"card_primary_action_2"_s);
    // QFont accepts only pixel sizes above 0, so the button has to raise −4 to 1 before passing it
    // on.
    button.setFontSize(-4);
    QCOMPARE(button.font().pixelSize(), 1);
}

void TestOrderPrimaryActionButton::labelFollowsTheCatalogue() {
    AppLocalizations::install(QLocale(u"ar_SA"_s));
    OrderPrimaryActionButton button;
    QCOMPARE(button.text(), u"تم التسليم"_s);
    AppLocalizations::install(QLocale(u"he_IL"_s));
    // The same button has to change its label. The text is read after both install() and
    // setLocale(), so a caller should make both calls, in this order.
    button.setLocale(QLocale(u"he_IL"_s));
    QCOMPARE(button.text(), u"נמסר"_s);
}

void TestOrderPrimaryActionButton::reactsToClickAndTapOnlyWhenEnabled_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("touch");

    QTest::newRow("enabled, mouse") << true << false;
    QTest::newRow("enabled, touch") << true << true;
    QTest::newRow("visible but disabled, mouse") << false << false;
    QTest::newRow("visible but disabled, touch") << false << true;
}

void TestOrderPrimaryActionButton::reactsToClickAndTapOnlyWhenEnabled() {
    QFETCH(bool, enabled);
    QFETCH(bool, touch);
    QWidget window;
    window.resize(300, 100);
    auto *button = new OrderPrimaryActionButton(&window);
    button->setGeometry(10, 10, 280, 50);
    int presses = 0;
    button->setOnPressed([&presses] { ++presses; });
    button->setState({.visible = true, .enabled = enabled});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint centre = button->geometry().center();
    if (touch) {
        // Sent to the window, so Qt has to find the button under the point, as with a real finger;
        // the mouse click below goes to the button directly.
        QTest::touchEvent(&window, _touchScreen.get()).press(0, centre, &window);
        QTest::touchEvent(&window, _touchScreen.get()).release(0, centre, &window);
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Exactly one: a tap handled as touch and again as the mouse click Qt synthesizes from it
    // would count 2.
    QCOMPARE(presses, enabled ? 1 : 0);
}

KORDAL_TEST_MAIN(TestOrderPrimaryActionButton)
#include "tst_order_primary_action_button.moc"
