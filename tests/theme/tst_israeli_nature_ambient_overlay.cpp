/*
 * Tests the overlay that sends butterflies and birds across the window, from the random draws
 * through the flight to the repainting. Most functions build an OverlayWindow, call spawnNow() or
 * showCreatureAt() instead of waiting for the spawn timer, and look the flight up by its
 * creature's id. Exact values come from a Script of listed draws, ranges from the seeded
 * AppRandom. The position, opacity and turn of a single frame are checked without a window,
 * through AmbientCreatureFlight::frameAt(). Tests that wait for a flight shorten it with
 * timeScale.
 */
#include "theme/israeli_nature_ambient_overlay.h"

#include "support/test_main.h"
#include "theme/ambient_creature_flight.h"
#include "utils/app_random.h"
#include "widgets/kit/motion.h"

#include <QPaintEvent>
#include <QPointer>
#include <QTest>
#include <QtMath>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Lets both types be used as columns of QtTest's data tables.
Q_DECLARE_METATYPE(AmbientCreature)
Q_DECLARE_METATYPE(std::optional<AmbientCreature>)

namespace {

// Hands out the listed draws in order: unit() gives a draw as it is, below() and coin() its whole part
// (coin: not zero). Past the end every draw is 0 and the script counts as overrun.
struct Script {
    QList<double> draws;
    // Index of the next draw. Once it equals the size of the list, the script has been used up
    // exactly.
    qsizetype next = 0;
    bool overrun = false;

    double take() {
        if (next >= draws.size()) {
            // Remembered instead of failing here, because the overlay makes the call and only the
            // test function can check it afterwards.
            overrun = true;
            return 0;
        }
        return draws[next++];
    }
};

// The three functions share one script, so the order of the draws across them counts. Each holds
// the shared pointer, which keeps the script alive as long as the overlay can draw, while the test
// keeps its own pointer to inspect it. below() ignores its limit, so a row has to list values that
// are in range.
AmbientRandom scripted(const std::shared_ptr<Script> &script) {
    return {
        .unit = [script] { return script->take(); },
        .below = [script](int) { return int(script->take()); },
        .coin = [script] { return script->take() != 0; },
    };
}

// A window of the given size around a full-size overlay; shown only when asked.
struct OverlayWindow {
    QWidget window;
    // Owned by the window as its child and deleted with it.
    IsraeliNatureAmbientOverlay *overlay;

    OverlayWindow(QSize size, AmbientOverlayOptions options) {
        window.resize(size);
        overlay = new IsraeliNatureAmbientOverlay(&window, std::move(options));
        // No layout manages the overlay, so it gets the window's size by hand; the spawn rows
        // depend on exactly this height.
        overlay->setGeometry(0, 0, size.width(), size.height());
    }
};

// A creature with round numbers, made for a window 1000 wide: it starts and ends 80 beyond the
// sides and climbs from 300 to 200. Direction 1 flies left to right, -1 right to left. Tests find
// its flight under id 7.
AmbientCreature butterflyAcross(double direction) {
    return {.id = 7,
            .type = AmbientCreatureType::butterfly,
            .start = direction > 0 ? QPointF(-80, 300) : QPointF(1080, 300),
            .end = direction > 0 ? QPointF(1080, 200) : QPointF(-80, 200),
            .size = 20,
            .duration = 10s,
            .delay = 150ms,
            .direction = direction,
            .amplitude = 30,
            .phase = 0};
}

} // namespace

class TestIsraeliNatureAmbientOverlay : public QObject {
    Q_OBJECT

private slots:
    // Runs even when a failed check left the function early, so the seed set in
    // manySpawnsStayInTheirRanges() does not reach the next one.
    void cleanup() { AppRandom::unseed(); }

    // The first row traced: 0.1 is under 0.72, so a butterfly; 1 flies it left to right. Its start
    // is (0.30 + 0.5 * 0.45) * 800 = 420, and the middle draw 0.5 leaves the end level with it.
    // Size is 18 + 0.5 * 10 = 23, duration 10,000 + 2500 ms, delay 150 + 100 ms, amplitude 18 +
    // 0.5 * 18 = 27 and phase a quarter turn. The next spawn follows after 10 + 16 s and 999 ms.
    void spawnsFromTheDraws_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<QList<double>>("draws"); // after the first schedule's two
        QTest::addColumn<std::optional<AmbientCreature>>("expected");
        QTest::addColumn<int>("nextDelay");
        // type, direction, start height, end height, size, duration, delay, amplitude, phase; then the
        // next spawn's seconds and milliseconds.
        QTest::newRow("butterfly left to right")
            << QSize(1000, 800) << false
            << QList<double>{0.1, 1, 0.5, 0.5, 0.5, 2500, 100, 0.5, 0.25, 16, 999}
            << std::optional(AmbientCreature{.id = 0,
                                             .type = AmbientCreatureType::butterfly,
                                             .start = QPointF(-80, 420),
                                             .end = QPointF(1080, 420),
                                             .size = 23,
                                             .duration = 12500ms,
                                             .delay = 250ms,
                                             .direction = 1,
                                             .amplitude = 27,
                                             .phase = M_PI / 2})
            << 26'999;
        // A draw of exactly 0.72 already gives a bird, so this row fixes the border between the
        // types. The start is 0.12 * 800 = 96, and the lowest end draw would go above 60 but is
        // held there. The delay is 150 + 499 = 649 ms.
        QTest::newRow("bird right to left, end held at 60 from the top")
            << QSize(1000, 800) << false << QList<double>{0.72, 0, 0, 0, 0, 3999, 499, 0, 0, 0, 0}
            << std::optional(AmbientCreature{.id = 0,
                                             .type = AmbientCreatureType::bird,
                                             .start = QPointF(1080, 96),
                                             .end = QPointF(-80, 60),
                                             .size = 22,
                                             .duration = 11'999ms,
                                             .delay = 649ms,
                                             .direction = -1,
                                             .amplitude = 8,
                                             .phase = 0})
            << 10'000;
        // The start is (0.12 + 0.5 * 0.28) * 800 = 208, and an end draw of 1 puts the end 40
        // lower, at 248. Size reaches 22 + 12 = 34 and amplitude 8 + 10 = 18; the phase of 0.5 is
        // half a turn.
        QTest::newRow("highest bird and widest draws")
            << QSize(1000, 800) << false << QList<double>{0.75, 1, 0.5, 1, 1, 0, 0, 1, 0.5, 3, 500}
            << std::optional(AmbientCreature{.id = 0,
                                             .type = AmbientCreatureType::bird,
                                             .start = QPointF(-80, 208),
                                             .end = QPointF(1080, 248),
                                             .size = 34,
                                             .duration = 8000ms,
                                             .delay = 150ms,
                                             .direction = 1,
                                             .amplitude = 18,
                                             .phase = M_PI})
            << 13'500;
        // The start, 0.75 * 200 = 150, lies below the lowest end allowed, 200 - 80 = 120. Only the
        // end is held; the start keeps its drawn height.
        QTest::newRow("end held 80 above the bottom")
            << QSize(1000, 200) << false << QList<double>{0.5, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}
            << std::optional(AmbientCreature{.id = 0,
                                             .type = AmbientCreatureType::butterfly,
                                             .start = QPointF(1080, 150),
                                             .end = QPointF(-80, 120),
                                             .size = 18,
                                             .duration = 10'000ms,
                                             .delay = 150ms,
                                             .direction = -1,
                                             .amplitude = 18,
                                             .phase = 0})
            << 10'000;
        // The upper limit 60 and the lower limit 140 - 80 = 60 meet, so the end is 60 whatever is
        // drawn. This is the smallest height that still gets a creature.
        QTest::newRow("140 px high: the end has one place")
            << QSize(1000, 140) << false << QList<double>{0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1}
            << std::optional(AmbientCreature{.id = 0,
                                             .type = AmbientCreatureType::butterfly,
                                             .start = QPointF(-80, 42),
                                             .end = QPointF(1080, 60),
                                             .size = 18,
                                             .duration = 10'000ms,
                                             .delay = 150ms,
                                             .direction = 1,
                                             .amplitude = 18,
                                             .phase = 0})
            << 11'001;
        // Here the lower limit, 139 - 80 = 59, would be above the upper limit of 60, which leaves
        // no place for an end. The two draws are both for the next schedule, 10 + 5 s and 5 ms: a
        // skipped spawn draws nothing for a creature but must keep the chain of spawns going.
        QTest::newRow("139 px high: skipped, next scheduled")
            << QSize(1000, 139) << false << QList<double>{5, 5} << std::optional<AmbientCreature>() << 15'005;
        QTest::newRow("no height: skipped, next scheduled")
            << QSize(1000, 0) << false << QList<double>{16, 0} << std::optional<AmbientCreature>() << 26'000;
        // The height would do; the window's state alone causes the skip.
        QTest::newRow("minimised: skipped, next scheduled")
            << QSize(1000, 800) << true << QList<double>{0, 999} << std::optional<AmbientCreature>()
            << 10'999;
    }
    void spawnsFromTheDraws() {
        QFETCH(QSize, window);
        QFETCH(bool, minimised);
        QFETCH(QList<double>, draws);
        QFETCH(std::optional<AmbientCreature>, expected);
        QFETCH(int, nextDelay);
        auto script = std::make_shared<Script>();
        // The constructor schedules the first spawn and takes two draws for it: 10 + 2 s and 300
        // ms give the 12,300 ms checked below.
        script->draws = QList<double>{2, 300} + draws;
        OverlayWindow shown(window, {.random = scripted(script)});
        if (minimised)
            shown.window.setWindowState(Qt::WindowMinimized);
        QCOMPARE(shown.overlay->pendingSpawnDelay(), std::optional(12'300ms));
        // Spawns at once and schedules the following spawn, which uses up the rest of the script.
        shown.overlay->spawnNow();
        QVERIFY(!script->overrun);
        // Together with the overrun check this proves that exactly the listed draws were taken. A
        // draw added or dropped in the overlay shows up here even if the creature happens to
        // match.
        QCOMPARE(script->next, script->draws.size());
        if (expected) {
            QCOMPARE(shown.overlay->creatures().size(), 1);
            AmbientCreature creature = shown.overlay->creatures().first();
            // qFuzzyCompare() compares relative to the size of the values and is no use around 0,
            // which some rows expect as phase; adding 1 to both sides avoids that.
            QVERIFY2(qFuzzyCompare(creature.phase + 1, expected->phase + 1),
                     qPrintable(QString::number(creature.phase)));
            // The phase has been compared with a tolerance, so it is made equal before the whole
            // creature is compared.
            creature.phase = expected->phase;
            QCOMPARE(creature, *expected);
            QVERIFY(shown.overlay->flight(0));
            QCOMPARE(shown.overlay->nextId(), 1);
        } else {
            QCOMPARE(shown.overlay->creatures().size(), 0);
            // A skipped spawn must not use up an id.
            QCOMPARE(shown.overlay->nextId(), 0);
        }
        QCOMPARE(shown.overlay->pendingSpawnDelay(), std::optional(std::chrono::milliseconds(nextDelay)));
    }

    // Over many spawns from the display's own source the draws stay within the ranges they promise.
    void manySpawnsStayInTheirRanges() {
        // A fixed seed makes the run repeatable, so the share checked at the end cannot fail now
        // and then by chance.
        AppRandom::seed(2026);
        const QSize area(1280, 800);
        OverlayWindow shown(area, {});
        int butterflies = 0;
        constexpr int spawns = 2000;
        for (int index = 0; index < spawns; ++index) {
            shown.overlay->spawnNow();
            const std::chrono::milliseconds next = shown.overlay->pendingSpawnDelay().value();
            // The limits are 10 s plus 0 to 16 whole seconds plus 0 to 999 ms.
            QVERIFY(next >= 10'000ms && next <= 26'999ms);
        }
        // The loop above never returns to the event loop, so no timer can end a flight and take
        // its creature off the list before this check.
        for (const AmbientCreature &creature : shown.overlay->creatures()) {
            const bool bird = creature.type == AmbientCreatureType::bird;
            butterflies += bird ? 0 : 1;
            const double startShare = creature.start.y() / area.height();
            // Birds start in the upper part of the window and butterflies lower down; the two
            // bands overlap between 0.30 and 0.40.
            QVERIFY(bird ? startShare >= 0.12 && startShare < 0.40 : startShare >= 0.30 && startShare < 0.75);
            QVERIFY(creature.end.y() >= 60 && creature.end.y() <= area.height() - 80);
            QCOMPARE(creature.start.x(), creature.direction > 0 ? -80.0 : area.width() + 80.0);
            QCOMPARE(creature.end.x(), creature.direction > 0 ? area.width() + 80.0 : -80.0);
            QVERIFY(creature.delay >= 150ms && creature.delay <= 649ms);
            QVERIFY(bird ? creature.duration >= 8000ms && creature.duration < 12'000ms
                         : creature.duration >= 10'000ms && creature.duration < 15'000ms);
        }
        QCOMPARE(shown.overlay->nextId(), spawns);
        // With 2000 spawns the share has a standard deviation of about 0.01, so 0.04 leaves four
        // of them. Between about 1360 and 1520 butterflies pass.
        QVERIFY2(std::abs(butterflies / double(spawns) - 0.72) < 0.04,
                 qPrintable(QString::number(butterflies)));
    }

    void flightFrames_data() {
        QTest::addColumn<AmbientCreature>("creature");
        QTest::addColumn<double>("value");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("turn");
        QTest::addColumn<bool>("mirrored");
        AmbientCreature bird = butterflyAcross(-1);
        // A bird with a quarter turn of phase starts at the top of its sine. Even at value 0 it is
        // off its line by the full amplitude, 300 + 30 = 330, and has its full turn of 0.08.
        bird.type = AmbientCreatureType::bird;
        bird.phase = M_PI / 2;
        QTest::newRow("start: at the start, unseen")
            << butterflyAcross(1) << 0.0 << QRectF(-80, 300, 48, 36) << 0.0 << 0.0 << false;
        // The wobble is sin(2.8 * pi * eased value + phase). Half way that is sin(1.4 * pi), about
        // -0.95, which lifts the creature from 250 to about 221.5. The same sine times 0.18 gives
        // the turn, so the two stay in step. The box is 2.4 by 1.8 times the size of 20.
        QTest::newRow("middle: half way, 0.75 opaque, wobbled")
            << butterflyAcross(1) << 0.5 << QRectF(500, 250 + 30 * qSin(1.4 * M_PI), 48, 36) << 0.75
            << 0.18 * qSin(1.4 * M_PI) << false;
        QTest::newRow("end: at the end, unseen")
            << butterflyAcross(1) << 1.0 << QRectF(1080, 200 + 30 * qSin(2.8 * M_PI), 48, 36) << 0.0
            << 0.18 * qSin(2.8 * M_PI) << false;
        // Expects the same frame as at 1.0: a value past the end must neither carry the creature
        // on nor make it visible again.
        QTest::newRow("past the end is held at the end")
            << butterflyAcross(1) << 1.5 << QRectF(1080, 200 + 30 * qSin(2.8 * M_PI), 48, 36) << 0.0
            << 0.18 * qSin(2.8 * M_PI) << false;
        QTest::newRow("a quarter in: eased, so short of a quarter of the way")
            << butterflyAcross(1) << 0.25
            << QRectF(-80 + 1160 * displayEase(0.25),
                      300 - 100 * displayEase(0.25) + 30 * qSin(2.8 * M_PI * displayEase(0.25)), 48, 36)
            << 0.75 * qSin(M_PI * displayEase(0.25)) << 0.18 * qSin(2.8 * M_PI * displayEase(0.25)) << false;
        QTest::newRow("bird right to left: mirrored, its own turn")
            << bird << 0.0 << QRectF(1080, 330, 48, 36) << 0.0 << 0.08 << true;
    }
    void flightFrames() {
        QFETCH(AmbientCreature, creature);
        QFETCH(double, value);
        QFETCH(QRectF, box);
        QFETCH(double, opacity);
        QFETCH(double, turn);
        QFETCH(bool, mirrored);
        const AmbientFlightFrame frame = AmbientCreatureFlight::frameAt(creature, value);
        QVERIFY2(std::abs(frame.box.x() - box.x()) < 1e-6 && std::abs(frame.box.y() - box.y()) < 1e-6,
                 qPrintable(u"%1, %2"_s.arg(frame.box.x()).arg(frame.box.y())));
        QCOMPARE(frame.box.size(), box.size());
        // An absolute tolerance is needed because sin(pi) comes out as a tiny number instead of 0,
        // and a relative comparison with 0 would fail.
        QVERIFY2(std::abs(frame.opacity - opacity) < 1e-9, qPrintable(QString::number(frame.opacity)));
        QVERIFY(std::abs(frame.turn - turn) < 1e-9);
        QCOMPARE(frame.mirrored, mirrored);
    }

    // Turns are clockwise on screen and a creature flying right to left faces left.
    void frameTransformTurnsClockwiseAndMirrors() {
        AmbientFlightFrame frame{.box = QRectF(100, 100, 40, 20), .turn = 0.2};
        // The middle of the right edge, which is at (140, 110) without a turn. Screen y grows
        // downwards, so a larger y means that the edge went down, which is clockwise.
        const QPointF rightEdge = frame.transform().map(QPointF(40, 10));
        QVERIFY(rightEdge.y() > 110);
        frame.turn = 0;
        frame.mirrored = true;
        // The middle of the left edge lands on the right edge, at x 140 instead of 100: the
        // picture is flipped within its own box and the box stays in place.
        QCOMPARE(frame.transform().map(QPointF(0, 10)), QPointF(140, 110));
        QVERIFY(frame.bounds().contains(frame.box));
    }

    // The flight waits for its delay, runs and is removed at the end.
    void flightRunsAndIsRemoved() {
        auto script = std::make_shared<Script>();
        // A flight of 10.15 s and the next spawn 27 s on, both scaled down.
        script->draws = {16, 999, 0.1, 1, 0.5, 0.5, 0, 0, 0, 0.5, 0.25, 16, 999};
        // At a scale of 0.03 the first spawn is due after about 810 ms, the flight's delay lasts
        // about 4.5 ms and the flight itself 300 ms. spawnNow() is called so that the test need
        // not wait for the first of these.
        OverlayWindow shown(QSize(800, 600), {.random = scripted(script), .timeScale = 0.03});
        shown.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        shown.overlay->spawnNow();
        // The overlay deletes the flight itself, so a guarded pointer is needed to see it go
        // without touching freed memory.
        const QPointer<AmbientCreatureFlight> flight = shown.overlay->flight(0);
        QVERIFY(flight);
        // The delay can only end in the event loop, which has not run since the spawn.
        QVERIFY(!flight->isFlying());
        QTRY_VERIFY_WITH_TIMEOUT(flight && flight->isFlying(), 2000);
        // Looks for id 0 instead of an empty list, because the next scheduled spawn may add
        // another creature meanwhile.
        const auto listed = [&shown] {
            return std::any_of(shown.overlay->creatures().cbegin(), shown.overlay->creatures().cend(),
                               [](const AmbientCreature &creature) { return creature.id == 0; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!listed(), 5000);
        // Waited for apart from the list entry, since the flight object may be deleted later than
        // its creature is taken off the list.
        QTRY_VERIFY_WITH_TIMEOUT(!flight, 2000);
    }

    // A step of the flight repaints the union of where the creature was and where it is, no more.
    void stepRepaintsOnlyTheOldAndNewBounds() {
        OverlayWindow shown(QSize(1000, 600), {});
        shown.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        shown.overlay->showCreatureAt(butterflyAcross(1), 0.3);
        AmbientCreatureFlight *flight = shown.overlay->flight(7);
        QList<QRect> painted;
        const PaintRecorder recorder(shown.overlay, painted);
        // Lets the first painting of the held creature pass, so that it is not counted against the
        // steps below.
        QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), 2000);
        for (const double value : {0.31, 0.5, 0.52}) {
            // Must be taken before holdAt(), which moves the painted bounds on to the new place.
            // Rounding outwards to whole pixels allows for paint rectangles having integer edges.
            const QRect allowed = flight->paintedBounds()
                                      .united(flight->frameAt(flight->creature(), value).bounds())
                                      .toAlignedRect();
            // From here on, the recorded rectangles belong to this step alone.
            painted.clear();
            flight->holdAt(value);
            QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), 2000);
            for (const QRect &rect : std::as_const(painted))
                QVERIFY2(allowed.contains(rect), qPrintable(u"%1 at %2"_s.arg(value).arg(rect.width())));
        }
    }

    // Deleting the overlay disposes its flights; a delay that would have ended later starts nothing.
    void disposalStopsEverything() {
        // Made on the heap so that the test can delete it while the flight still exists.
        OverlayWindow *shown = new OverlayWindow(QSize(800, 600), {.timeScale = 0.01});
        shown->overlay->spawnNow();
        const QPointer<AmbientCreatureFlight> flight = shown->overlay->flight(0);
        QVERIFY(flight);
        delete shown;
        // Checked without running the event loop: the flight must be gone as soon as the window is
        // deleted.
        QVERIFY(!flight);
    }

    void heldCreatureStaysWhereItIsPut() {
        OverlayWindow shown(QSize(1000, 600), {});
        shown.overlay->showCreatureAt(butterflyAcross(1), 0.5);
        const AmbientCreatureFlight *flight = shown.overlay->flight(7);
        QVERIFY(flight);
        QVERIFY(!flight->isFlying());
        QCOMPARE(flight->value(), 0.5);
        // The remembered bounds have to match the held frame from the start, since the next step
        // repaints them to wipe the old picture.
        QCOMPARE(flight->paintedBounds(), flight->frame().bounds());
    }

    // Type and progress each count on their own. A change of 0.01 in progress is enough to
    // repaint, while equal values must not cause any painting.
    void painterRepaintsOnlyOnChange() {
        const AmbientCreaturePainter painter{.type = AmbientCreatureType::bird, .progress = 0.3};
        QVERIFY(!painter.shouldRepaint({.type = AmbientCreatureType::bird, .progress = 0.3}));
        QVERIFY(painter.shouldRepaint({.type = AmbientCreatureType::butterfly, .progress = 0.3}));
        QVERIFY(painter.shouldRepaint({.type = AmbientCreatureType::bird, .progress = 0.31}));
    }

private:
    // The expected frames use the application's own curve, so they follow it if it changes and
    // test only what is built on top of it.
    static double displayEase(double value) { return displayEaseInOut().valueForProgress(value); }

    // Records the rectangle of every paint event the widget gets.
    class PaintRecorder : public QObject {
    public:
        // The list is kept by reference and must outlive the recorder; declare it first, as
        // stepRepaintsOnlyTheOldAndNewBounds() does.
        PaintRecorder(QWidget *widget, QList<QRect> &rects)
            : _rects(rects) {
            widget->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                _rects.append(static_cast<QPaintEvent *>(event)->rect());
            // Passes the event on to the widget; returning true would stop it from painting.
            return false;
        }

    private:
        QList<QRect> &_rects;
    };
};

KORDAL_TEST_MAIN(TestIsraeliNatureAmbientOverlay)
#include "tst_israeli_nature_ambient_overlay.moc"
