/*
 * Checks a window control against real widgets: options applied while the window is still hidden,
 * switches made while it is shown, and calls made after the widget is gone.
 */
#include "app/window_control.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestWindowControl : public QObject {
    Q_OBJECT

private slots:
    void appliesOptionsBeforeShowing_data();
    void appliesOptionsBeforeShowing();
    void togglesWhileShown();
    void outlivesTheWindow();
};

void TestWindowControl::appliesOptionsBeforeShowing_data() {
    QTest::addColumn<bool>("borderless");
    QTest::newRow("full screen without title bar") << true;
    QTest::newRow("normal title bar") << false;
}

void TestWindowControl::appliesOptionsBeforeShowing() {
    QFETCH(bool, borderless);
    QWidget window;
    WindowControl control(&window);
    // Starts as true so that a callback that never runs fails the test, as does one that finds the
    // window already visible.
    bool visibleInCallback = true;
    control.waitUntilReadyToShow({borderless, borderless}, [&] {
        visibleInCallback = window.isVisible();
        control.show();
        control.focus();
    });
    QVERIFY(!visibleInCallback);
    QVERIFY(window.isVisible());
    QCOMPARE(control.isFullScreen(), borderless);
    QCOMPARE(control.isTitleBarHidden(), borderless);
}

void TestWindowControl::togglesWhileShown() {
    QWidget window;
    WindowControl control(&window);
    control.show();
    control.setTitleBarHidden(true);
    control.setFullScreen(true);
    QVERIFY(window.isVisible());
    QVERIFY(control.isFullScreen());
    QVERIFY(control.isTitleBarHidden());
    control.setFullScreen(false);
    control.setTitleBarHidden(false);
    QVERIFY(window.isVisible());
    QVERIFY(!control.isFullScreen());
    QVERIFY(!control.isTitleBarHidden());
}

void TestWindowControl::outlivesTheWindow() {
    auto *window = new QWidget;
    WindowControl control(window);
    // The control outlives its widget from here on; the calls below must return without touching
    // it, and isFullScreen() answers false although full screen was just asked for.
    delete window;
    control.setFullScreen(true);
    control.show();
    QVERIFY(!control.isFullScreen());
}

KORDAL_TEST_MAIN(TestWindowControl)
#include "tst_window_control.moc"
