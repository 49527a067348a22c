/*
 * Checks the motion helpers on real widgets: the easing curve, scrolling a nested widget into
 * place, running a callback after a frame, and dragging by touch. NestedAreas supplies the scroll
 * area inside a scroll area whose fixed sizes the expected offsets are worked out from, so
 * changing a size means working them out again. Tests that use a window wait until it is exposed
 * before they act, and what takes time is then awaited with a limit.
 */
#include "support/test_main.h"
#include "widgets/kit/motion.h"

#include <QAbstractAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An outer area 200 px high around a 1000 px column holding, at 300 px, an inner area 100 px high
// around a 600 px column with the target (50 px high) at 400 px.
struct NestedAreas {
    // Owns the whole tree: setWidget() hands each column to its area, so destroying outer also
    // deletes inner and target.
    QScrollArea outer;
    QScrollArea *inner = nullptr;
    QWidget *target = nullptr;

    NestedAreas() {
        outer.setFrameShape(QFrame::NoFrame);
        outer.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer.resize(200, 200);
        auto *outerColumn = new QWidget;
        outerColumn->resize(200, 1000);
        inner = new QScrollArea(outerColumn);
        inner->setFrameShape(QFrame::NoFrame);
        inner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        inner->setGeometry(0, 300, 200, 100);
        auto *innerColumn = new QWidget;
        innerColumn->resize(200, 600);
        target = new QWidget(innerColumn);
        target->setGeometry(0, 400, 200, 50);
        inner->setWidget(innerColumn);
        outer.setWidget(outerColumn);
        outer.show();
    }
};

} // namespace

class TestMotion : public QObject {
    Q_OBJECT

private slots:
    void easingIsTheCubicBezier();
    void revealsInNestedAreas_data();
    void revealsInNestedAreas();
    void newRevealReplacesARunningOne();
    void runsAfterTheNextFrame();
    void neverRunsOnceTheContextIsGone();
    void dragScrollsAndDoesNotTap();
};

void TestMotion::easingIsTheCubicBezier() {
    const QEasingCurve curve = displayEaseInOut();
    QCOMPARE(curve.valueForProgress(0), 0.0);
    QCOMPARE(curve.valueForProgress(1), 1.0);
    // A straight line would pass this check and the two above; the next two tell an ease-in-out
    // curve from it, lagging at 0.2 and ahead at 0.8.
    QVERIFY(qAbs(curve.valueForProgress(0.5) - 0.5) < 0.01);
    QVERIFY(curve.valueForProgress(0.2) < 0.2);
    QVERIFY(curve.valueForProgress(0.8) > 0.8);
}

void TestMotion::revealsInNestedAreas_data() {
    QTest::addColumn<double>("alignment");
    QTest::addColumn<int>("innerValue");
    QTest::addColumn<int>("outerValue");

    // Inner: target top 400 should stand at a × (100 − 50); outer: the target, then at that place inside
    // the inner viewport (300 + a × 50), should stand at a × (200 − 50).
    QTest::newRow("alignment 0.2") << 0.2 << 390 << 280;
    // Inner: 400 − 0.5 × 50 = 375, which leaves the target 25 px down the inner viewport, at 325
    // in the outer column. Outer: 325 − 0.5 × 150 = 250.
    QTest::newRow("alignment 0.5") << 0.5 << 375 << 250;
    // The inner column can scroll at most 500, the outer at most 800.
    QTest::newRow("clamped at the bottom") << -4.0 << 500 << 800;
    // Both requests fall below 0 here. In the row before, the inner request of 600 stops at 500,
    // so the target stands at 300 + 400 − 500 = 200 and the outer value is 200 + 4 × 150 = 800;
    // starting from the unclamped inner place would give 700.
    QTest::newRow("clamped at the top") << 20.0 << 0 << 0;
}

void TestMotion::revealsInNestedAreas() {
    QFETCH(double, alignment);
    QFETCH(int, innerValue);
    QFETCH(int, outerValue);
    NestedAreas areas;
    QVERIFY(QTest::qWaitForWindowExposed(&areas.outer));
    // With a duration of 0 the values are read straight after the call, so they must be set before
    // it returns.
    revealInScrollAreas(areas.target, alignment, 0ms);
    QCOMPARE(areas.inner->verticalScrollBar()->value(), innerValue);
    QCOMPARE(areas.outer.verticalScrollBar()->value(), outerValue);
}

void TestMotion::newRevealReplacesARunningOne() {
    NestedAreas areas;
    QVERIFY(QTest::qWaitForWindowExposed(&areas.outer));
    // This run would end at 250 only after 5 s. If it kept going beside the second one, the
    // offsets would not settle at 280 and 390 and its animation object would outlast the 2 s limit
    // below.
    revealInScrollAreas(areas.target, 0.5, 5000ms);
    revealInScrollAreas(areas.target, 0.2, 50ms);
    QTRY_COMPARE_WITH_TIMEOUT(areas.outer.verticalScrollBar()->value(), 280, 2000);
    QCOMPARE(areas.inner->verticalScrollBar()->value(), 390);
    QTRY_COMPARE_WITH_TIMEOUT(areas.outer.findChildren<QAbstractAnimation *>().size(), 0, 2000);
}

void TestMotion::runsAfterTheNextFrame() {
    QWidget window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int runs = 0;
    afterNextFrame(&window, [&runs] { ++runs; });
    QCOMPARE(runs, 0);
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 2000);
    // Another frame must not call the function again: it runs once per request.
    window.update();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void TestMotion::neverRunsOnceTheContextIsGone() {
    QWidget window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *context = new QWidget(&window);
    int runs = 0;
    afterNextFrame(context, [&runs] { ++runs; });
    delete context;
    int witness = 0;
    // Requested after the deletion, so once the witness has run a frame has passed and a count of
    // 0 for the deleted context means something.
    afterNextFrame(&window, [&witness] { ++witness; });
    QTRY_COMPARE_WITH_TIMEOUT(witness, 1, 2000);
    QCOMPARE(runs, 0);
}

void TestMotion::dragScrollsAndDoesNotTap() {
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.resize(200, 200);
    auto *column = new QWidget;
    column->resize(200, 1000);
    auto *button = new QPushButton(u"tap"_s, column);
    button->setGeometry(0, 50, 200, 100);
    area.setWidget(column);
    enableTouchScrolling(&area);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QSignalSpy clicks(button, &QPushButton::clicked);
    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    QPoint at(100, 120);
    // Each touchEvent() statement sends its event when the temporary sequence is destroyed at the
    // semicolon. The press at y 120 lands on the button (50 to 150), and ten moves of 10 px drag
    // it up to y 20.
    QTest::touchEvent(&area, touchScreen.get()).press(0, at, &area);
    for (int step = 0; step < 10; ++step) {
        at.ry() -= 10;
        QTest::touchEvent(&area, touchScreen.get()).move(0, at, &area);
    }
    QTest::touchEvent(&area, touchScreen.get()).release(0, at, &area);
    QTRY_VERIFY_WITH_TIMEOUT(area.verticalScrollBar()->value() > 20, 3000);
    QCOMPARE(clicks.count(), 0);
}

KORDAL_TEST_MAIN(TestMotion)
#include "tst_motion.moc"
