#include "widgets/orders_grid.h"

#include "support/test_main.h"

#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QList<RukOrder> tickets(int count, int first = 1) {
    QList<RukOrder> orders;
    for (int number = first; number < first + count; ++number) {
        RukOrder order;
        order.orderId = QString::number(number);
        orders.append(order);
    }
    return orders;
}

// A window of the given size whose only content is the grid, as in the main screen's body.
struct GridWindow {
    explicit GridWindow(QSize size) {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new OrdersGrid(&window);
        layout->addWidget(grid);
        window.show();
    }
    QWidget window;
    OrdersGrid *grid = nullptr;
};

} // namespace

class TestOrdersGrid : public QObject {
    Q_OBJECT

private slots:
    void shouldHaveDefaultValue() {
        OrdersGrid grid;
        QCOMPARE(grid.objectName(), u"orders_grid"_s);
        QCOMPARE(grid.cardCount(), 0);
        // No scroll bar takes width from the last column.
        QCOMPARE(grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(QScroller::hasScroller(grid.viewport()));
    }

    void cardsGetTheirInputsInOrder() {
        GridWindow shown(QSize(1024, 700));
        int updates = 0;
        RukCardSettings settings;
        settings.fontSize = 19;
        shown.grid->setInputs({.orders = tickets(3),
                               .allowCloseOrderWithoutReadyItems = true,
                               .cardSettings = settings,
                               .callbacks = {.onShowEnlarged = [&updates](const RukOrder &) { ++updates; }},
                               .printSingleItemOnTap = true});
        QCOMPARE(shown.grid->cardCount(), 3);
        for (int index = 0; index < 3; ++index) {
            const RukCardInputs inputs = shown.grid->cardInputsAt(index);
            QCOMPARE(inputs.order.orderId, QString::number(index + 1));
            QCOMPARE(inputs.settings, settings);
            QVERIFY(inputs.printSingleItemOnTap);
            inputs.callbacks.onShowEnlarged(inputs.order);
        }
        QCOMPARE(updates, 3);
    }

    // When a ticket leaves the start of the list every later one moves a cell back; the cards stay.
    void cardsAreReusedByPosition() {
        GridWindow shown(QSize(1024, 700));
        shown.grid->setInputs({.orders = tickets(3)});
        RukCard *const first = shown.grid->cardAt(0);
        RukCard *const second = shown.grid->cardAt(1);
        const QPointer<RukCard> third(shown.grid->cardAt(2));
        shown.grid->setInputs({.orders = tickets(2, 2)});
        QCOMPARE(shown.grid->cardCount(), 2);
        QCOMPARE(shown.grid->cardAt(0), first);
        QCOMPARE(shown.grid->cardAt(1), second);
        QCOMPARE(shown.grid->cardInputsAt(0).order.orderId, u"2"_s);
        QCOMPARE(shown.grid->cardInputsAt(1).order.orderId, u"3"_s);
        QVERIFY(third->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!third, 1000);
    }

    void cardsStandInTheirCells_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QRect>("firstCell");
        QTest::newRow("left to right") << Qt::LeftToRight << QRect(8, 8, 500, 200);
        QTest::newRow("right to left") << Qt::RightToLeft << QRect(516, 8, 500, 200);
    }

    void cardsStandInTheirCells() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QRect, firstCell);
        GridWindow shown(QSize(1024, 700));
        shown.window.setLayoutDirection(direction);
        shown.grid->setInputs({.orders = tickets(3), .columns = 2, .rowHeight = 200});
        QCOMPARE(shown.grid->cardAt(0)->geometry(), firstCell);
        QCOMPARE(shown.grid->widget()->height(), 8 + 200 + 8 + 200 + 8);
    }

    // The window's width decides the cell width, also when it changes.
    void resizeLaysTheCardsOutAgain() {
        GridWindow shown(QSize(1024, 700));
        shown.grid->setInputs({.orders = tickets(2), .columns = 2});
        shown.window.resize(1280, 700);
        QTRY_COMPARE_WITH_TIMEOUT(shown.grid->cardAt(1)->geometry().width(), 628, 1000);
    }

    void scrollOffsetSurvivesRefreshes() {
        GridWindow shown(QSize(1024, 600));
        const OrdersGridInputs inputs{.orders = tickets(20), .columns = 1, .rowHeight = 300};
        shown.grid->setInputs(inputs);
        QVERIFY(shown.grid->verticalScrollBar()->maximum() > 1000);
        shown.grid->verticalScrollBar()->setValue(900);
        shown.grid->setInputs(inputs);
        QCOMPARE(shown.grid->verticalScrollBar()->value(), 900);
    }

    void wheelScrollsWithoutAScrollBar() {
        GridWindow shown(QSize(1024, 600));
        shown.grid->setInputs({.orders = tickets(20), .columns = 1, .rowHeight = 300});
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        const QPoint at(200, 200);
        QWheelEvent wheel(at, shown.grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown.grid->viewport(), &wheel);
        QVERIFY(shown.grid->verticalScrollBar()->value() > 0);
    }
};

KORDAL_TEST_MAIN(TestOrdersGrid)
#include "tst_orders_grid.moc"
