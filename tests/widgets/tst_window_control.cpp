/*
 * Exercises WindowControl on real widgets: options given before the first show, switches made
 * while the window is visible, the area covered in full screen, and calls made after the window is
 * gone. Each test builds its own window and control, so no state passes between them. The
 * data-driven tests feed one body with several starting conditions.
 */
#include "support/test_main.h"
#include "widgets/window_control.h"

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

class TestWindowControl : public QObject {
    Q_OBJECT

private slots:
    void appliesOptionsBeforeShowing_data();
    void appliesOptionsBeforeShowing();
    void togglesWhileShown();
    void coversItsScreenWhenFullScreen_data();
    void coversItsScreenWhenFullScreen();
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
    // Starts as true so that the check below also fails if the callback never runs. The checks
    // follow without an event loop in between, so the callback has to run before
    // waitUntilReadyToShow() returns.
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

// Qt hides a visible widget when its window flags change, so visibility is checked again after
// switching on and after switching off.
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

// The moments at which full screen can be requested, relative to showing the window and hiding its
// title bar; each must end with the same geometry.
enum class FullScreenPath { beforeShowing, whileShown, titleBarHiddenAfter };

void TestWindowControl::coversItsScreenWhenFullScreen_data() {
    QTest::addColumn<FullScreenPath>("path");
    QTest::newRow("set before showing") << FullScreenPath::beforeShowing;
    QTest::newRow("set while shown") << FullScreenPath::whileShown;
    QTest::newRow("title bar hidden after") << FullScreenPath::titleBarHiddenAfter;
}

// CTest runs this on a private X display without a window manager too, where nothing but the window
// control makes the window cover its screen. The window is never resized, so it starts at its small
// size hint.
void TestWindowControl::coversItsScreenWhenFullScreen() {
    QFETCH(FullScreenPath, path);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(u"small"_s));
    WindowControl control(&window);
    switch (path) {
    case FullScreenPath::beforeShowing:
        control.waitUntilReadyToShow({.fullScreen = true, .titleBarHidden = true},
                                     [&control] { control.show(); });
        break;
    case FullScreenPath::whileShown:
        control.show();
        // Waits until the window is really on screen, so that this path switches a shown window
        // and does not repeat the one before.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        control.setFullScreen(true);
        break;
    case FullScreenPath::titleBarHiddenAfter:
        // The title bar is left out of the options and hidden only once the window is exposed,
        // which must not cost it the full-screen geometry.
        control.waitUntilReadyToShow({.fullScreen = true}, [&control] { control.show(); });
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        control.setTitleBarHidden(true);
        break;
    }
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window system may apply a new geometry later, so the comparison is retried for up to
    // five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), window.screen()->geometry(), 5000);
    QVERIFY(control.isFullScreen());
}

// The window is on the heap so that it can be deleted before its control. Later calls must do no
// harm, and full screen reads false even though it was just requested.
void TestWindowControl::outlivesTheWindow() {
    auto *window = new QWidget;
    WindowControl control(window);
    delete window;
    control.setFullScreen(true);
    control.show();
    QVERIFY(!control.isFullScreen());
}

KORDAL_TEST_MAIN(TestWindowControl)
#include "tst_window_control.moc"
