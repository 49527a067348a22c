#include "support/test_main.h"
#include "widgets/kit/motion.h"
#include "widgets/kit/tap_area.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// One step of a press: where the pointer is, as a vertical offset from where it went down, and how
// long after the step before it comes.
struct Step {
    int offset = 0;
    int delayMs = 0;
};

// Between the scroller's press delay (a quarter of a second) and a second.
constexpr int slow = 400;

// A touch-scrolled area 200 px high over a 1000 px column with the target (200 × 100) at 50 px.
struct TapScene {
    QScrollArea area;
    QWidget *target = nullptr;
    std::unique_ptr<QSignalSpy> taps;

    explicit TapScene(bool button) {
        area.setFrameShape(QFrame::NoFrame);
        area.resize(200, 200);
        auto *column = new QWidget;
        column->resize(200, 1000);
        target = button ? new QPushButton(u"tap"_s, column) : new QWidget(column);
        target->setGeometry(0, 50, 200, 100);
        TapArea *tapArea = TapArea::install(target);
        taps = button
                   ? std::make_unique<QSignalSpy>(static_cast<QPushButton *>(target), &QPushButton::clicked)
                   : std::make_unique<QSignalSpy>(tapArea, &TapArea::tapped);
        area.setWidget(column);
        enableTouchScrolling(&area);
        area.show();
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestTapArea : public QObject {
    Q_OBJECT

private slots:
    void tapRule_data();
    void tapRule();
    void pressTheScrollerTookIsNoTap_data();
    void pressTheScrollerTookIsNoTap();
};

void TestTapArea::tapRule_data() {
    QTest::addColumn<bool>("button");
    QTest::addColumn<bool>("touch");
    // The moves after the press; the last step is the release.
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<bool>("tap");
    // Each row presses at a place of its own: a touch press synthesised where the one before went
    // down, within the double-click time, would be taken for a double click.
    QTest::addColumn<int>("x");

    const int within = QApplication::startDragDistance();
    const int past = within + 1;
    QList<Step> fingerDrag;
    for (int step = 1; step <= 10; ++step)
        fingerDrag.append({-10 * step, 0});
    QList<Step> slowFingerDrag;
    for (int step = 1; step <= 4; ++step)
        slowFingerDrag.append({-25 * step, slow});
    const struct {
        const char *name;
        bool touch;
        QList<Step> steps;
        bool tap;
    } sequences[] = {
        {"mouse, fast tap", false, {{0, 0}}, true},
        {"mouse, slow tap", false, {{0, slow}}, true},
        {"mouse, slow wobble within the drag distance",
         false,
         {{within, slow}, {-within, slow}, {0, slow}},
         true},
        {"mouse, fast move past the drag distance", false, {{past, 0}, {past, 0}}, false},
        {"mouse, slow move past the drag distance and back",
         false,
         {{past, slow}, {0, slow}, {0, slow}},
         false},
        {"mouse, released past the drag distance without a move", false, {{-past, 0}}, false},
        {"finger, fast tap", true, {{0, 0}}, true},
        {"finger, slow tap", true, {{0, slow}}, true},
        {"finger, slow wobble within the drag distance", true, {{within, slow}, {0, slow}}, true},
        {"finger, fast drag", true, fingerDrag, false},
        {"finger, slow drag", true, slowFingerDrag, false},
    };
    int x = 4;
    for (const bool button : {false, true}) {
        for (const auto &sequence : sequences) {
            QTest::addRow("%s on a %s", sequence.name, button ? "button" : "plain widget")
                << button << sequence.touch << sequence.steps << sequence.tap << x;
            x += 8;
        }
    }
}

// Each press starts on the target; its steps come as fast or as slowly as the row
// says, and whether it is a tap depends on the distance it travelled alone.
void TestTapArea::tapRule() {
    QFETCH(bool, button);
    QFETCH(bool, touch);
    QFETCH(QList<Step>, steps);
    QFETCH(bool, tap);
    QFETCH(int, x);
    TapScene scene(button);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.area));
    const QPoint at(x, 70);
    const QPoint start = scene.target->mapTo(&scene.area, at);
    const Step release = steps.takeLast();
    if (touch) {
        const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
        QTest::touchEvent(&scene.area, touchScreen.get()).press(0, start, &scene.area);
        for (const Step &step : std::as_const(steps)) {
            // Spaces the points as a slow finger would; nothing is awaited.
            QTest::qWait(step.delayMs);
            QTest::touchEvent(&scene.area, touchScreen.get())
                .move(0, start + QPoint(0, step.offset), &scene.area);
        }
        QTest::qWait(release.delayMs);
        QTest::touchEvent(&scene.area, touchScreen.get())
            .release(0, start + QPoint(0, release.offset), &scene.area);
    } else {
        QTest::mousePress(scene.target, Qt::LeftButton, {}, at);
        for (const Step &step : std::as_const(steps))
            QTest::mouseMove(scene.target, at + QPoint(0, step.offset), step.delayMs);
        QTest::mouseRelease(scene.target, Qt::LeftButton, {}, at + QPoint(0, release.offset),
                            release.delayMs);
    }
    if (tap)
        QTRY_COMPARE_WITH_TIMEOUT(scene.taps->count(), 1, 2000);
    QCoreApplication::processEvents();
    QCOMPARE(scene.taps->count(), tap ? 1 : 0);
}

void TestTapArea::pressTheScrollerTookIsNoTap_data() {
    QTest::addColumn<bool>("button");
    QTest::addRow("plain widget") << false;
    QTest::addRow("button") << true;
}

// A scroller around the target that starts to drag while the press is down (here driven by hand, below
// the target) takes the press: released where it went down, it is still no tap.
void TestTapArea::pressTheScrollerTookIsNoTap() {
    QFETCH(bool, button);
    TapScene scene(button);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.area));
    const QPoint at(100, 70);
    QTest::mousePress(scene.target, Qt::LeftButton, {}, at);
    QScroller *scroller = QScroller::scroller(scene.area.viewport());
    scroller->handleInput(QScroller::InputPress, QPointF(100, 190), 0);
    scroller->handleInput(QScroller::InputMove, QPointF(100, 160), 20);
    scroller->handleInput(QScroller::InputMove, QPointF(100, 120), 40);
    QCOMPARE(scroller->state(), QScroller::Dragging);
    QTest::mouseRelease(scene.target, Qt::LeftButton, {}, at);
    scroller->handleInput(QScroller::InputRelease, QPointF(100, 120), 60);
    scroller->stop();
    QCoreApplication::processEvents();
    QCOMPARE(scene.taps->count(), 0);
    // The next press, with the scroller at rest, taps again.
    QTest::mouseClick(scene.target, Qt::LeftButton, {}, at + QPoint(0, 20));
    QTRY_COMPARE_WITH_TIMEOUT(scene.taps->count(), 1, 2000);
}

KORDAL_TEST_MAIN(TestTapArea)
#include "tst_tap_area.moc"
