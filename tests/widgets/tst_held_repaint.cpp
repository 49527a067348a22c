#include "support/test_main.h"
#include "widgets/kit/held_repaint.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

class CountedPaints : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

struct ShownWindow {
    QWidget window;
    CountedPaints *const part;
    CountedPaints *const other;

    ShownWindow()
        : part(new CountedPaints(&window))
        , other(new CountedPaints(&window)) {
        window.resize(200, 100);
        part->setGeometry(10, 10, 50, 50);
        other->setGeometry(100, 10, 50, 50);
        window.show();
    }
};

void settle() {
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

class TestHeldRepaint : public QObject {
    Q_OBJECT

private slots:
    void repaintWaitsOneTurn_data();
    void repaintWaitsOneTurn();
    void heldRepaintPaintsEveryChangeOnce();
    void nothingDirtyPaintsNothing();
};

void TestHeldRepaint::repaintWaitsOneTurn_data() {
    QTest::addColumn<bool>("held");
    QTest::newRow("held") << true;
    QTest::newRow("not held") << false;
}

// A zero timer started in the turn that asked for the repaint runs before it when it is held, after it
// when it is not (Qt sends posted events, the repaint among them, before it runs timers).
void TestHeldRepaint::repaintWaitsOneTurn() {
    QFETCH(bool, held);
    ShownWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    auto *holder = new HeldRepaint(&shown.window);
    settle();
    shown.part->paints = 0;
    int paintsWhenDue = -1;
    QTimer due;
    due.setSingleShot(true);
    due.setInterval(0);
    connect(&due, &QTimer::timeout, this, [&] { paintsWhenDue = shown.part->paints; });
    shown.part->update();
    if (held)
        holder->holdNext();
    due.start();
    QTRY_VERIFY(paintsWhenDue >= 0);
    QCOMPARE(paintsWhenDue, held ? 0 : 1);
    settle();
    QCOMPARE(shown.part->paints, 1);
    QVERIFY(!holder->isHolding());
}

// What turns dirty before and after the hold in the same turn paints in the one held repaint.
void TestHeldRepaint::heldRepaintPaintsEveryChangeOnce() {
    ShownWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    auto *holder = new HeldRepaint(shown.part);
    settle();
    shown.part->paints = 0;
    shown.other->paints = 0;
    shown.part->update();
    holder->holdNext();
    shown.other->update();
    QCoreApplication::processEvents();
    QCOMPARE(shown.part->paints + shown.other->paints, 0);
    settle();
    QCOMPARE(shown.part->paints, 1);
    QCOMPARE(shown.other->paints, 1);
}

void TestHeldRepaint::nothingDirtyPaintsNothing() {
    ShownWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    auto *holder = new HeldRepaint(&shown.window);
    settle();
    shown.part->paints = 0;
    holder->holdNext();
    settle();
    QVERIFY(!holder->isHolding());
    QCOMPARE(shown.part->paints, 0);
    // A later repaint is not held.
    shown.part->update();
    QCoreApplication::processEvents();
    QCOMPARE(shown.part->paints, 1);
}

KORDAL_TEST_MAIN(TestHeldRepaint)
#include "tst_held_repaint.moc"
