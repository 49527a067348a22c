#include "app/kordal_main_app.h"
#include "app/program_exit.h"
#include "app/running_system.h"
#include "app/running_system_fixture.h"
#include "controllers/main_controller.h"
#include "support/test_main.h"
#include "widgets/orders_grid.h"
#include "widgets/window_control.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The real shell as the program starts it, on whatever platform the run chose: CTest runs it offscreen
// and on a private X display without a window manager.
class TestRealShell : public QObject {
    Q_OBJECT

private slots:
    void showsAPostedOrderAndExitsInOrder();
};

void TestRealShell::showsAPostedOrderAndExitsInOrder() {
    QVERIFY(MainScreenFixture::recordRecentUpdateCheck());
    RunningSystem system(RunningSystemFixture::loopbackBinding());
    // Start-up may finish while the window is being shown, so the spy listens from the start.
    QSignalSpy started(&system, &RunningSystem::servicesInitialized);
    KordalMainApp shell(system);
    WindowControl windowControl(&shell);
    bool exited = false;
    ProgramExit programExit(&system, [&exited] { exited = true; });
    windowControl.waitUntilReadyToShow({.fullScreen = true, .titleBarHidden = true}, [&windowControl] {
        windowControl.show();
        windowControl.focus();
    });
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    // With or without a window manager the full-screen window covers its screen.
    QTRY_COMPARE_WITH_TIMEOUT(shell.geometry(), shell.screen()->geometry(), 5000);

    QVERIFY(started.count() > 0 || started.wait(10'000));
    const quint16 port = system.apiServer()->listeningPort();
    QCOMPARE(RunningSystemFixture::send(port, "POST", "/api/orders", MainScreenFixture::orderBody(u"X1"_s))
                 .statusCode,
             201);
    QTRY_COMPARE_WITH_TIMEOUT(system.mainController()->orders().size(), 1, 10'000);
    QTRY_COMPARE_WITH_TIMEOUT(shell.mainScreen()->bodyState(), MainScreenBody::State::grid, 5000);
    const auto *grid = shell.findChild<OrdersGrid *>(u"orders_grid"_s);
    QVERIFY(grid);
    QCOMPARE(grid->cardCount(), 1);
    QVERIFY(grid->cardAt(0)->isVisible());

    programExit.request();
    QTRY_VERIFY_WITH_TIMEOUT(exited, 10'000);
    QVERIFY(!system.apiServer()->isRunning());
    MainScreenFixture::settleDatabaseWork();
}

KORDAL_TEST_MAIN(TestRealShell)
#include "tst_real_shell.moc"
