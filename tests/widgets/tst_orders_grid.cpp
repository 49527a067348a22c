/*
 * Checks the scrolling grid that shows one card per ticket: what each card receives, which card a
 * ticket keeps over a refresh, where the cards stand, and how scroll offsets behave. The helpers
 * make tickets with predictable numbers, and GridWindow shows the grid in a window of known size,
 * so cell geometry can be worked out by hand. A test passes a full set of inputs to setInputs(),
 * then reads back cards, geometry or scroll bars; a second setInputs() plays the part of a
 * refresh.
 */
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

// Orders without items, numbered upwards from first: tickets(3, 2) gives "2", "3" and "4".
// Overlapping ranges stand for a list whose first tickets have left.
QList<RukOrder> tickets(int count, int first = 1) {
    QList<RukOrder> orders;
    for (int number = first; number < first + count; ++number) {
        RukOrder order;
        order.orderId = QString::number(number);
        orders.append(order);
    }
    return orders;
}

// Tickets with the given numbers, each long enough to scroll inside a cell of 200 pixels.
QList<RukOrder> tallTickets(const QStringList &numbers) {
    QList<RukOrder> orders;
    for (const QString &number : numbers) {
        RukOrder order;
        order.orderId = number;
        order.invoiceId = number;
        for (int line = 1; line <= 6; ++line) {
            RukItem item;
            item.id = u"id-%1"_s.arg(line);
            item.name = u"Item %1"_s.arg(line);
            item.quantity = 1;
            item.itemNumber = line;
            item.comment = u"line one\nline two"_s;
            order.items.append(item);
        }
        orders.append(order);
    }
    return orders;
}

// True only if the whole rectangle of the number lies in the card's viewport; partly scrolled out
// counts as out of sight. isVisible() also needs the window to be shown, and a card without that
// widget gives false.
bool numberInSight(const RukCard *card) {
    const auto *number = card->findChild<QWidget *>(u"card_invoice_id"_s);
    const QWidget *viewport = card->scrollArea()->viewport();
    return number && number->isVisible() &&
           viewport->rect().contains(QRect(number->mapTo(viewport, QPoint(0, 0)), number->size()));
}

// A window of the given size whose only content is the grid, as in the main screen's body.
struct GridWindow {
    // No margins, so the grid is as wide as the window and the cell sums can use the window's
    // width. Showing the window here gives the grid its real size before a test calls setInputs().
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
            // Calls the callback that the card received, once for each of the three cards, hence
            // the 3 below.
            inputs.callbacks.onShowEnlarged(inputs.order);
        }
        QCOMPARE(updates, 3);
    }

    // When a ticket leaves the start of the list every later one moves a cell back with its card; the
    // card of the ticket that left takes the next new ticket, and one left over goes.
    void cardsFollowTheirTickets() {
        GridWindow shown(QSize(1024, 700));
        shown.grid->setInputs({.orders = tickets(3)});
        // A QPointer because this card is deleted during the test; it turns null at that moment.
        // The raw pointers are only compared by address.
        const QPointer<RukCard> first(shown.grid->cardAt(0));
        RukCard *const second = shown.grid->cardAt(1);
        RukCard *const third = shown.grid->cardAt(2);
        shown.grid->setInputs({.orders = tickets(3, 2)});
        QCOMPARE(shown.grid->cardCount(), 3);
        QCOMPARE(shown.grid->cardAt(0), second);
        QCOMPARE(shown.grid->cardAt(1), third);
        // Tickets 1, 2, 3 became 2, 3, 4: the cards of 2 and 3 moved one cell forward, and the
        // card freed by 1 was reused for 4 instead of a new one being made.
        QCOMPARE(shown.grid->cardAt(2), first.get());
        QCOMPARE(shown.grid->cardInputsAt(2).order.orderId, u"4"_s);
        shown.grid->setInputs({.orders = tickets(1, 3)});
        QCOMPARE(shown.grid->cardCount(), 1);
        QCOMPARE(shown.grid->cardAt(0), third);
        // The surplus card is hidden at once but deleted later, so it does not show in the
        // meantime and the event loop must run before the pointer is null.
        QVERIFY(first->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!first, 1000);
    }

    void aTicketMovingIntoACellIsShownFromItsTop_data() {
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QList<bool>>("fromTop");
        QTest::newRow("the first delivered") << QStringList{u"2"_s, u"3"_s} << QList<bool>{true, true};
        // What counts is the cell: ticket 1 stays in cell 0 and keeps its offset, while ticket 3
        // goes from cell 2 to cell 1 and starts at its top, although its card was scrolled to the
        // end.
        QTest::newRow("the middle delivered") << QStringList{u"1"_s, u"3"_s} << QList<bool>{false, true};
        QTest::newRow("the last delivered") << QStringList{u"1"_s, u"2"_s} << QList<bool>{false, false};
        QTest::newRow("a refresh that moves nothing")
            << QStringList{u"1"_s, u"2"_s, u"3"_s} << QList<bool>{false, false, false};
    }

    // Three tickets scrolled to their ends, then a refresh: a card given another ticket shows it from
    // its top (number, age and method in sight); a card that keeps its ticket keeps its offset.
    void aTicketMovingIntoACellIsShownFromItsTop() {
        QFETCH(QStringList, after);
        QFETCH(QList<bool>, fromTop);
        GridWindow shown(QSize(1024, 700));
        const auto inputsFor = [](const QStringList &numbers) {
            return OrdersGridInputs{.orders = tallTickets(numbers), .columns = 3, .rowHeight = 200};
        };
        shown.grid->setInputs(inputsFor({u"1"_s, u"2"_s, u"3"_s}));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        for (int index = 0; index < 3; ++index) {
            RukCard *card = shown.grid->cardAt(index);
            QScrollBar *bar = card->scrollArea()->verticalScrollBar();
            // The range appears only once the card has laid out its content; without the wait,
            // setValue() could be clamped to 0 and the test would prove nothing.
            QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 2000);
            bar->setValue(bar->maximum());
            // Makes sure the starting point is right: the number must be out of sight before the
            // refresh, or finding it in sight afterwards would say nothing.
            QVERIFY(!numberInSight(card));
        }
        shown.grid->setInputs(inputsFor(after));
        QCOMPARE(shown.grid->cardCount(), after.size());
        for (int index = 0; index < after.size(); ++index) {
            RukCard *card = shown.grid->cardAt(index);
            QCOMPARE(card->currentOrder().orderId, after.at(index));
            const QScrollBar *bar = card->scrollArea()->verticalScrollBar();
            // A kept ticket has the same content, so its maximum is unchanged and the kept offset
            // still equals it.
            QCOMPARE(bar->value(), fromTop.at(index) ? 0 : bar->maximum());
            QCOMPARE(numberInSight(card), fromTop.at(index));
        }
    }

    void cardsStandInTheirCells_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QRect>("firstCell");
        // Cell width is (1024 − 2 × 8 − 8) / 2 = 500. Read from the right, the first cell starts
        // after the left padding, the other cell and the gap: 8 + 500 + 8 = 516.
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
        // Three tickets in two columns need two rows, so the content has two tile heights, one gap
        // and the padding at both ends.
        QCOMPARE(shown.grid->widget()->height(), 8 + 200 + 8 + 200 + 8);
    }

    // The window's width decides the cell width, also when it changes.
    void resizeLaysTheCardsOutAgain() {
        GridWindow shown(QSize(1024, 700));
        shown.grid->setInputs({.orders = tickets(2), .columns = 2});
        shown.window.resize(1280, 700);
        // (1280 − 2 × 8 − 8) / 2 = 628. The wait lets the resize travel from the window through
        // the layout to the grid.
        QTRY_COMPARE_WITH_TIMEOUT(shown.grid->cardAt(1)->geometry().width(), 628, 1000);
    }

    void scrollOffsetSurvivesRefreshes() {
        GridWindow shown(QSize(1024, 600));
        const OrdersGridInputs inputs{.orders = tickets(20), .columns = 1, .rowHeight = 300};
        shown.grid->setInputs(inputs);
        // The content is 16 + 20 × 300 + 19 × 8 = 6168 px high in a 600 px window, so an offset of
        // 900 is well inside the range and is not changed by clamping.
        QVERIFY(shown.grid->verticalScrollBar()->maximum() > 1000);
        shown.grid->verticalScrollBar()->setValue(900);
        shown.grid->setInputs(inputs);
        // Read without running the event loop, so the offset has to be right when setInputs()
        // returns; content that shrank for a moment during the refresh would have pulled it to a
        // lower value.
        QCOMPARE(shown.grid->verticalScrollBar()->value(), 900);
    }

    void wheelScrollsWithoutAScrollBar() {
        GridWindow shown(QSize(1024, 600));
        shown.grid->setInputs({.orders = tickets(20), .columns = 1, .rowHeight = 300});
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        const QPoint at(200, 200);
        // An angle delta of −120 is one notch of a common wheel towards the user, which scrolls
        // down. It goes to the viewport, which still scrolls though the bar is switched off.
        QWheelEvent wheel(at, shown.grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown.grid->viewport(), &wheel);
        QVERIFY(shown.grid->verticalScrollBar()->value() > 0);
    }
};

KORDAL_TEST_MAIN(TestOrdersGrid)
#include "tst_orders_grid.moc"
