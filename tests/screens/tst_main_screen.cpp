#include "screens/main_screen.h"

#include "controllers/main_controller.h"
#include "screens/main_screen_fixture.h"
#include "support/test_main.h"
#include "widgets/orders_grid.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {} // namespace

// The main screen over what it is given: the controller, the flags, the clock and the settings start-up
// read.
class TestMainScreen : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_world.start()); }

    void cleanup() { _world.end(); }

    // Nothing of a load that never came is applied; start-up's load is (the settings table's values
    // reaching the load are the running system's tests).
    void keepsItsDefaultsUntilALoad() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(!screen.printerConfig());
        QCOMPARE(screen.displaySettings(), MainScreenDisplaySettings{});
        QVERIFY(source.start());
        QVERIFY(screen.printerConfig());
        QCOMPARE(*screen.printerConfig(), PrinterConfig{});
    }

    void bodyFollowsTheController() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QCOMPARE(screen.bodyState(), MainScreenBody::State::noController);
        QVERIFY(source.start());
        QCOMPARE(screen.bodyState(), MainScreenBody::State::empty);

        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"B1"_s)));
        QCOMPARE(screen.bodyState(), MainScreenBody::State::grid);
        QCOMPARE(source.mainController()->orders().size(), 1);
        const auto *grid = screen.findChild<OrdersGrid *>(u"orders_grid"_s);
        QCOMPARE(grid->cardCount(), 1);
        QCOMPARE(grid->cardInputsAt(0).order.orderId, u"B1"_s);
    }

    // The screen passes the source's changes on and shows them.
    void followsTheFlagsAndTheClock() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QSignalSpy healthy(&screen, &MainScreen::dbHealthyChanged);
        QSignalSpy status(&screen, &MainScreen::statusScreenActiveChanged);
        QSignalSpy clock(&screen, &MainScreen::currentTimeChanged);
        const auto *line = screen.findChild<QLabel *>(u"body_db_status"_s);
        QVERIFY(screen.isDbHealthy());
        QVERIFY(line->text().contains(u"✅ תקין"_s));

        source.checkHealth(false);
        QVERIFY(!screen.isDbHealthy());
        QCOMPARE(healthy.size(), 1);
        QVERIFY(line->text().contains(u"❌ לא תקין"_s));
        source.setStatusScreenActive(true);
        QVERIFY(screen.isStatusScreenActive());
        QCOMPARE(status.size(), 1);
        const QDateTime noon(QDate(2025, 3, 1), QTime(12, 0));
        source.tick(noon);
        QCOMPARE(screen.currentTime(), noon);
        QCOMPARE(clock.size(), 1);
    }

private:
    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestMainScreen)
#include "tst_main_screen.moc"
