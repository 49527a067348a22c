/*
 * Drives RukCard as a live widget through taps, label printing, customer messages, pickup, the
 * late border, blinking and its repainting. The inputs helper wires the card's callbacks to record
 * into _calls, and callbacks that stand for slow work wait on _gate, so a test can tap, look at
 * the card in its waiting state, and then emit opened to let the work finish. The application
 * clock is fixed before each test and moves when a test moves it, while Qt timers keep running in
 * real time. The drawing tests compare grabbed pixels and the regions that widgets painted.
 */
#include "l10n/app_localizations.h"
#include "support/card_samples.h"
#include "support/console_capture.h"
#include "support/scoped_translation_environment.h"
#include "support/test_main.h"
#include "translation/item_translation_service.h"
#include "utils/app_clock.h"
#include "utils/kordal_error.h"
#include "widgets/card/blink_clock.h"
#include "widgets/card/item_widgets.h"
#include "widgets/card/phone_field.h"
#include "widgets/card/phone_number_dialog.h"
#include "widgets/card/ruk_card.h"
#include "widgets/card/ruk_card_content.h"
#include "widgets/kit/elided_label.h"
#include "widgets/order_primary_action_button.h"

#include <QCoroSignal>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Holds a print or a message request open until the test answers it.
class Gate : public QObject {
    Q_OBJECT

signals:
    // One emit resumes every coroutine waiting at that moment with the same result. Nothing is
    // remembered, so an emit that comes before the wait is lost.
    void opened(bool result);
};

// What the card handed to its callbacks.
struct Calls {
    // The lists hold copies taken at the time of the call, so updated[0] still shows the first
    // save after later ones have followed.
    QList<RukOrder> updated;
    QList<RukOrder> readyForPickup;
    QList<RukOrder> delivered;
    QList<RukOrder> enlarged;
    // The order together with the number of the line the message is about.
    QList<std::pair<RukOrder, qint64>> messages;
    QList<RukItem> printed;
};

// Open lines numbered 1 to count, each with a comment so the card scrolls.
RukOrder tallOrder(int count, const QString &invoiceId = u"INV-7"_s) {
    RukOrder order;
    order.invoiceId = invoiceId;
    // Added at the fixed current time, so the order is not late until a test advances the clock or
    // sets an earlier time.
    order.addedAt = cardSampleNow();
    for (int i = 0; i < count; ++i) {
        // Index and line number differ by one: items[0] has number 1, and that number appears in
        // message requests and in the logic's sets.
        RukItem item = cardItem(u"id-%1"_s.arg(i), u"Item %1"_s.arg(i), 10, i + 1);
        item.comment = u"line one\nline two"_s;
        order.items.append(item);
    }
    return order;
}

// Runs to its end without suspending, so the order is recorded before the call returns. The order
// is taken by value, while the list must outlive the call.
QCoro::Task<> recordOrder(QList<RukOrder> *into, RukOrder order) {
    into->append(order);
    co_return;
}

QCoro::Task<bool> awaitGate(Gate *gate) {
    // Awaiting a signal with one argument yields that argument, here the result the test emitted.
    const bool result = co_await qCoro(gate, &Gate::opened);
    co_return result;
}

} // namespace

class TestRukCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shouldHaveDefaultState();
    void tapsByMouseAndTouch_data();
    void tapsByMouseAndTouch();
    void fingerDragDoesNotTap_data();
    void fingerDragDoesNotTap();
    void tapScrollsToTheNextOpenItem();
    void lastTapScrollsToTheDeliveredButton();
    void printOnceKeepsTheCardUsable();
    void printFinishingAfterTheCardIsGoneSavesTheMark();
    void printThatThrowsKeepsTheKeyTapped();
    void messageRequestShowsPendingAndReleases();
    void manualPickupRunsAfterTheFirstFrame();
    void lateBorderFollowsTheClock();
    void blinkStartsAndStops();
    void blinkStepsLookNothingUp();
    void blinkStepsRepaintTheRingAlone();
    void oneClockStepsEveryBlinkingCard();
    void refreshReusesTheContentUntilATranslationLoads();
    void frameColours_data();
    void frameColours();
    void editPhoneOpensTheDialog();
    void movedCardCopiesItsContent_data();
    void movedCardCopiesItsContent();

private:
    // Tests change the returned copy before they build a card from it, for example to add a print
    // callback or other settings.
    RukCardInputs inputs(const RukOrder &order);
    QPoint centreIn(QWidget *widget, QWidget *root) const;

    // The callbacks keep the address of this member. init assigns a fresh value to it in place, so
    // the address stays valid for the whole run.
    Calls _calls;
    // Belongs to the test object and not to a card, so a print can still be answered after its
    // card was destroyed.
    Gate _gate;
    // Qt leaves the device to the test; held here so it goes with the test object.
    std::unique_ptr<QPointingDevice> _touchScreen;
    // Optional so that init can set up the state anew for each test and cleanup can end it.
    std::optional<ScopedItemTranslationState> _translations;
};

void TestRukCard::initTestCase() {
    _touchScreen.reset(QTest::createTouchDevice());
}

void TestRukCard::init() {
    _translations.emplace(ScopedItemTranslationState::Caches::LoadedEmpty);
    // From here the application's time stands still. A test that needs time to pass calls advance
    // or fixes a later time.
    AppClock::fix(cardSampleNow().toQDateTime());
    _calls = Calls();
}

// Qt Test runs this after a failed check too, so a fixed clock or changed translation state does
// not reach the next test.
void TestRukCard::cleanup() {
    _translations.reset();
    AppClock::release();
    AppLocalizations::uninstall();
}

RukCardInputs TestRukCard::inputs(const RukOrder &order) {
    RukCardInputs in;
    in.order = order;
    // The callbacks capture plain pointers to members of the test object, so they may run after
    // the card and this call are gone.
    Calls *calls = &_calls;
    in.callbacks.onOrderUpdated = [calls](RukOrder o) { return recordOrder(&calls->updated, o); };
    in.callbacks.onReadyForPickup = [calls](RukOrder o) { return recordOrder(&calls->readyForPickup, o); };
    in.callbacks.onDelivered = [calls](RukOrder o) { return recordOrder(&calls->delivered, o); };
    in.callbacks.onShowEnlarged = [calls](const RukOrder &o) { calls->enlarged.append(o); };
    // With the action visible and enabled, a tap on the delivered button reaches onDelivered.
    in.callbacks.resolvePrimaryAction = [](const RukOrder &) {
        return OrderPrimaryActionState{.visible = true, .enabled = true};
    };
    // Captures of a lambda coroutine live in the closure and not in the coroutine's frame. Both
    // are read before the wait and neither is touched after it.
    in.callbacks.onReadyItemCustomerNotification = [calls, gate = &_gate](RukOrder o,
                                                                          qint64 number) -> QCoro::Task<> {
        calls->messages.append({o, number});
        // A false result stands for a failed request and becomes an exception, whose text
        // messageRequestShowsPendingAndReleases looks for in the console.
        if (!co_await awaitGate(gate))
            throw KordalError(u"gateway down"_s);
    };
    // The limit the late border tests count against: ten minutes after addedAt.
    in.settings.maxDeliveryWaitMinutes = 10;
    return in;
}

// Touch points are given in the card's coordinates, while a widget knows its centre in its own.
QPoint TestRukCard::centreIn(QWidget *widget, QWidget *root) const {
    return widget->mapTo(root, widget->rect().center());
}

void TestRukCard::shouldHaveDefaultState() {
    // The card is never shown here, so everything checked below must already be in place after
    // construction.
    RukCard card(inputs(tallOrder(2)));
    QCOMPARE(card.objectName(), u"ruk_card"_s);
    QCOMPARE(card.scrollArea()->objectName(), u"card_scroll"_s);
    QCOMPARE(card.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(card.content()->objectName(), u"card_content"_s);
    QCOMPARE(card.content()->primaryButton()->objectName(), u"card_delivered"_s);
    QVERIFY(card.findChild<ItemWidget *>(u"card_item_0"_s));
    QVERIFY(card.findChild<ItemWidget *>(u"card_item_1"_s));
    QVERIFY(!card.isBlinking());
    QCOMPARE(card.blinkValue(), 0.0);
    QCOMPARE(card.currentOrder().invoiceId, u"INV-7"_s);
    QVERIFY(!card.frame().late);
    QVERIFY(_calls.updated.isEmpty());
}

void TestRukCard::tapsByMouseAndTouch_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("touch");
    // Three targets by two kinds of input make six rows, such as "card_item_1 by touch".
    for (const QString &target : {u"card_item_1"_s, u"card_delivered"_s, u"card_enlarge_button"_s}) {
        for (const bool touch : {false, true})
            QTest::addRow("%s by %s", qPrintable(target), touch ? "touch" : "mouse") << target << touch;
    }
}

void TestRukCard::tapsByMouseAndTouch() {
    QFETCH(QString, target);
    QFETCH(bool, touch);
    RukCard card(inputs(tallOrder(2)));
    card.resize(420, 900);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QWidget *widget = card.findChild<QWidget *>(target);
    QVERIFY(widget && widget->isVisible());
    if (touch) {
        const QPoint at = centreIn(widget, &card);
        // The temporary sequence sends its event when it is destroyed at the end of the statement,
        // so press and release need a statement each.
        QTest::touchEvent(&card, _touchScreen.get()).press(0, at, &card);
        QTest::touchEvent(&card, _touchScreen.get()).release(0, at, &card);
    } else {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    if (target == u"card_item_1"_s) {
        // Polls because a tap may take effect in a later turn of the event loop than the event
        // that caused it.
        QTRY_COMPARE_WITH_TIMEOUT(_calls.updated.size(), 1, 2000);
        QVERIFY(_calls.updated[0].items[1].isReady);
        // The saved order and the card's own copy must both carry the mark.
        QVERIFY(card.currentOrder().items[1].isReady);
    } else if (target == u"card_delivered"_s) {
        QTRY_COMPARE_WITH_TIMEOUT(_calls.delivered.size(), 1, 2000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(_calls.enlarged.size(), 1, 2000);
    }
}

void TestRukCard::fingerDragDoesNotTap_data() {
    QTest::addColumn<QString>("target");
    QTest::addRow("item block") << u"card_item_0"_s;
    QTest::addRow("delivered button") << u"card_delivered"_s;
}

// A press that travels past the drag distance is no tap, however the scroller's press delay fell.
void TestRukCard::fingerDragDoesNotTap() {
    QFETCH(QString, target);
    RukCard card(inputs(tallOrder(2)));
    card.resize(420, 900);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QWidget *widget = card.findChild<QWidget *>(target);
    QVERIFY(widget);
    const QPoint from = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    // Four pixels beyond the drag distance: with a distance of 10 the pointer travels 14 px
    // upwards before the release.
    QTest::mouseMove(widget, from + QPoint(0, -QApplication::startDragDistance() - 4));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(0, -QApplication::startDragDistance() - 4));
    QCoreApplication::processEvents();
    QVERIFY(_calls.updated.isEmpty());
    QVERIFY(_calls.delivered.isEmpty());
    // A short wobble within the drag distance is still a tap.
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QTest::mouseMove(widget, from + QPoint(1, 1));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(1, 1));
    // The sum serves both rows, since a tap on the item adds to updated and a tap on the button
    // adds to delivered.
    QTRY_COMPARE_WITH_TIMEOUT(_calls.updated.size() + _calls.delivered.size(), 1, 2000);
}

void TestRukCard::tapScrollsToTheNextOpenItem() {
    RukOrder order = tallOrder(12);
    order.items[1].isReady = true;
    RukCard card(inputs(order));
    card.resize(360, 400);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QScrollBar *bar = card.scrollArea()->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    QTest::mouseClick(card.findChild<QWidget *>(u"card_item_0"_s), Qt::LeftButton);
    // Item 1 is ready already: the next open one is item 2, placed at 0.2 of the free height.
    ItemWidget *next = card.content()->itemWidget(2);
    const QWidget *viewport = card.scrollArea()->viewport();
    // Measured in the content's coordinates, this is the scroll value that would bring the item's
    // top edge to the top of the viewport.
    const int top = next->mapTo(card.content(), QPoint(0, 0)).y();
    // With a viewport 400 high, an item 100 high and its top at 260, the free height is 300, a
    // fifth of it is 60, and the bar should stand at 200. The bounds apply near either end of the
    // content.
    const int expected =
        qBound(bar->minimum(), top - qRound(0.2 * (viewport->height() - next->height())), bar->maximum());
    // A target of 0 would equal the starting position, and the test would then pass without any
    // scrolling.
    QVERIFY(expected > 0);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), expected, 3000);
}

void TestRukCard::lastTapScrollsToTheDeliveredButton() {
    RukOrder order = tallOrder(8);
    for (RukItem &item : order.items)
        item.isReady = true;
    // Leaves one open line, so the tap on it completes the order and there is no next item to
    // scroll to.
    order.items[0].isReady = false;
    RukCard card(inputs(order));
    card.resize(360, 400);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QScrollBar *bar = card.scrollArea()->verticalScrollBar();
    QTest::mouseClick(card.findChild<QWidget *>(u"card_item_0"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(_calls.updated.size(), 1, 2000);
    // Once the layout of the ready card has settled, the button stands in the middle or as far as
    // the content scrolls.
    OrderPrimaryActionButton *button = card.content()->primaryButton();
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 3000);
    // Called again at each poll, because the button can still move while the ready card is laid
    // out, and a value computed once could be outdated.
    const auto expected = [&] {
        const int top = button->mapTo(card.content(), QPoint(0, 0)).y();
        const int height = card.scrollArea()->viewport()->height();
        // With a viewport 400 high and a button 60 high, half of the free 340 leaves 170 px above
        // the button.
        return qBound(bar->minimum(), top - qRound(0.5 * (height - button->height())), bar->maximum());
    };
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), expected(), 3000);
}

void TestRukCard::printOnceKeepsTheCardUsable() {
    RukCardInputs in = inputs(tallOrder(3));
    in.printSingleItemOnTap = true;
    Gate *gate = &_gate;
    Calls *calls = &_calls;
    // Replaces the missing print callback with one that records the line at once and then waits
    // for the test's answer.
    in.callbacks.onPrintItem = [gate, calls](RukOrder, RukItem item) -> QCoro::Task<bool> {
        calls->printed.append(item);
        co_return co_await awaitGate(gate);
    };
    RukCard card(in);
    card.resize(420, 900);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTest::mouseClick(card.findChild<QWidget *>(u"card_item_0"_s), Qt::LeftButton);
    // No polling is needed: the click runs the card's coroutine up to the gate, so both the print
    // and the save are recorded when it returns.
    QCOMPARE(_calls.printed.size(), 1);
    QCOMPARE(_calls.updated.size(), 1);
    QVERIFY(card.currentOrder().items[0].isReady);
    // While the label prints, another tap on it is ignored and other lines still work.
    QTest::mouseClick(card.findChild<QWidget *>(u"card_item_0"_s), Qt::LeftButton);
    QTest::mouseClick(card.findChild<QWidget *>(u"card_item_1"_s), Qt::LeftButton);
    // Two prints, not three: the second tap on item 0 added nothing and the tap on item 1 added
    // one.
    QCOMPARE(_calls.printed.size(), 2);
    // Both prints wait on the same gate, so this one emit answers both with false and frees both
    // keys.
    emit _gate.opened(false);
    QTRY_VERIFY_WITH_TIMEOUT(card.logic().printingItemKeys().isEmpty(), 2000);
    QVERIFY(!card.currentOrder().items[0].rukPrinted);
    // The false result frees the key: the next tap prints again, and this time it works.
    QTest::mouseClick(card.findChild<QWidget *>(u"card_item_0"_s), Qt::LeftButton);
    QCOMPARE(_calls.printed.size(), 3);
    emit _gate.opened(true);
    QTRY_VERIFY_WITH_TIMEOUT(card.currentOrder().items[0].rukPrinted, 2000);
    // The print mark has to be saved through the callback as well, not just kept in the card.
    QVERIFY(_calls.updated.last().items[0].rukPrinted);
    QVERIFY(card.content()->itemWidget(0)->findChild<QWidget *>(u"card_item_printed"_s)->isVisible());
}

void TestRukCard::printFinishingAfterTheCardIsGoneSavesTheMark() {
    RukCardInputs in = inputs(tallOrder(2));
    in.printSingleItemOnTap = true;
    Gate *gate = &_gate;
    // This lambda is no coroutine itself. It passes the gate on as an argument, so its capture is
    // needed just during the call.
    in.callbacks.onPrintItem = [gate](RukOrder, RukItem) { return awaitGate(gate); };
    auto card = std::make_unique<RukCard>(in);
    card->resize(420, 900);
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    QTest::mouseClick(card->findChild<QWidget *>(u"card_item_1"_s), Qt::LeftButton);
    // The first save carries the ready mark, made before the print has an answer.
    QCOMPARE(_calls.updated.size(), 1);
    // Destroys the card while its print is still waiting on the gate.
    card.reset();
    emit _gate.opened(true);
    QTRY_COMPARE_WITH_TIMEOUT(_calls.updated.size(), 2, 2000);
    // The late save builds on the order as it was after the tap: the ready mark is kept, the print
    // mark is added, and the line that was not tapped stays without one.
    QVERIFY(_calls.updated[1].items[1].rukPrinted);
    QVERIFY(_calls.updated[1].items[1].isReady);
    QVERIFY(!_calls.updated[1].items[0].rukPrinted);
}

void TestRukCard::printThatThrowsKeepsTheKeyTapped() {
    RukCardInputs in = inputs(tallOrder(2));
    in.printSingleItemOnTap = true;
    in.callbacks.onPrintItem = [](RukOrder, RukItem) -> QCoro::Task<bool> {
        // The co_return below is never reached, but it makes the lambda a coroutine. The exception
        // is therefore kept in the task and comes out where the card awaits it, not from the call
        // itself.
        throw KordalError(u"printer on fire"_s);
        co_return true;
    };
    RukCard card(in);
    card.resize(420, 900);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    ConsoleCapture console;
    QTest::mouseClick(card.findChild<QWidget *>(u"card_item_0"_s), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        console.contains(u"RukCard: Error printing item label: Exception: printer on fire"_s), 2000);
    QVERIFY(card.logic().printingItemKeys().isEmpty());
    // The key leaves the printing set but stays in the tapped set. The first line has the key "1".
    QCOMPARE(card.logic().tappedItemKeys(), QSet<QString>{u"1"_s});
    // A failed print does not take back the ready mark.
    QVERIFY(card.currentOrder().items[0].isReady);
}

void TestRukCard::messageRequestShowsPendingAndReleases() {
    RukOrder order = tallOrder(2);
    // A ready line with a failed message, a customer phone and customer updates switched on is the
    // state in which this test expects the message button to be visible.
    order.items[0].isReady = true;
    order.items[0].customerSmsStatus = u"failed"_s;
    order.customerPhone = u"0521234567"_s;
    RukCardInputs in = inputs(order);
    in.settings.customerOrderUpdatesEnabled = true;
    RukCard card(in);
    card.resize(420, 900);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QWidget *button = card.content()->itemWidget(0)->findChild<QWidget *>(u"card_item_sms"_s);
    QVERIFY(button && button->isVisible());
    ConsoleCapture console;
    QTest::mouseClick(button, Qt::LeftButton);
    // The callback records the request before it waits, so the pending state below can be read
    // straight after the click.
    QCOMPARE(_calls.messages.size(), 1);
    QCOMPARE(_calls.messages[0].second, 1);
    QCOMPARE(card.currentOrder().items[0].customerSmsStatus, u"pending"_s);
    QCOMPARE(card.logic().sendingSmsItemNumbers(), QSet<qint64>{1});
    // The button is disabled in the model for as long as the request is open.
    QVERIFY(!card.content()->model().items[0].header.sms->enabled);
    // A second press while it is asked for does nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(_calls.messages.size(), 1);
    // False makes the callback throw. The card must then free the line number and log the error.
    emit _gate.opened(false);
    QTRY_VERIFY_WITH_TIMEOUT(card.logic().sendingSmsItemNumbers().isEmpty(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(console.contains(u"RukCard: "_s), 2000);
    QVERIFY(console.contains(u"gateway down"_s));
}

void TestRukCard::manualPickupRunsAfterTheFirstFrame() {
    RukOrder order = tallOrder(2);
    for (RukItem &item : order.items)
        item.isReady = true;
    RukCardInputs in = inputs(order);
    in.settings.statusMode = u"manual"_s;
    RukCard card(in);
    // Without a shown window no first frame is painted, so a round of events must not start the
    // pickup step.
    QCoreApplication::processEvents();
    QVERIFY(_calls.updated.isEmpty());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTRY_COMPARE_WITH_TIMEOUT(_calls.readyForPickup.size(), 1, 2000);
    // A single save carries the new status, and the callback for readiness receives the order with
    // its flag set.
    QCOMPARE(_calls.updated.size(), 1);
    QCOMPARE(_calls.updated[0].status, u"waiting_for_pickup"_s);
    QVERIFY(_calls.readyForPickup[0].isReadyForPickup);
    QVERIFY(card.currentOrder().isReadyForPickup);
    // The completion time comes from the fixed application clock, so it can be compared exactly.
    QCOMPARE(card.currentOrder().completedAt, cardSampleNow());
}

void TestRukCard::lateBorderFollowsTheClock() {
    RukOrder order = tallOrder(1);
    order.addedAt = cardSampleNow();
    RukCard card(inputs(order));
    auto *timer = card.findChild<QTimer *>(u"card_delivery_timer"_s);
    QVERIFY(timer);
    // The timer ticks in real time while the application clock stands still, so each wait below
    // covers a tick or two but passes no application time.
    QCOMPARE(timer->interval(), 1000);
    QSignalSpy ticks(timer, &QTimer::timeout);
    QSignalSpy redraws(&card, &RukCard::redrawn);
    QVERIFY(!card.frame().late);
    // Ten minutes is exactly maxDeliveryWaitMinutes. The border turns late one millisecond after
    // that, not at it.
    AppClock::advance(10min);
    // Exactly the limit is not late; the timer redraws nothing while the flag stays.
    QVERIFY(ticks.wait(2500));
    QVERIFY(!card.frame().late);
    QCOMPARE(redraws.size(), 0);
    AppClock::advance(1ms);
    QVERIFY(ticks.wait(2500));
    QVERIFY(card.frame().late);
    QCOMPARE(redraws.size(), 1);
    QVERIFY(ticks.wait(2500));
    // Another tick while the order stays late redraws nothing: the single redraw belongs to the
    // change of the flag.
    QCOMPARE(redraws.size(), 1);
}

void TestRukCard::blinkStartsAndStops() {
    RukOrder order = tallOrder(1);
    order.items[0].isReady = true;
    order.isReadyForPickup = true;
    order.isCompleted = true;
    order.status = u"waiting_for_pickup"_s;
    // The earlier of the two sample times, so the order has been waiting for a while at the fixed
    // present.
    order.completedAt = cardSampleTime();
    RukCard card(inputs(order));
    QVERIFY(card.frame().blink);
    QVERIFY(card.isBlinking());
    // Any value clearly above 0 shows that the steps are arriving. The exact phase depends on
    // timing.
    QTRY_VERIFY_WITH_TIMEOUT(card.blinkValue() > 0.05, 2000);
    QCOMPARE(card.content()->blinkValue(), card.blinkValue());
    // The order is picked up: another order comes to this place.
    card.setInputs(inputs(tallOrder(1, u"INV-8"_s)));
    QVERIFY(!card.isBlinking());
    QCOMPARE(card.blinkValue(), 0.0);
    QCOMPARE(card.content()->blinkValue(), 0.0);
}

// Every text is looked up at the card's redraws only; blink steps repaint and move the active time.
void TestRukCard::blinkStepsLookNothingUp() {
    RukOrder order = tallOrder(1);
    order.isCompleted = true;
    order.status = u"ready"_s;
    order.completedAt = cardSampleTime();
    RukCard card(inputs(order));
    QVERIFY(card.isBlinking());
    QSignalSpy redraws(&card, &RukCard::redrawn);
    // This order has both an id row and an active time, so the optional parts can be read
    // directly.
    const QString before = card.content()->model().header.orderIdRow->activeTime->text;
    // Moves the application clock alone. The new text must then arrive with a blink step, which
    // the redraw count of 0 confirms.
    AppClock::advance(2s);
    QTRY_VERIFY_WITH_TIMEOUT(card.content()->model().header.orderIdRow->activeTime->text != before, 2000);
    // The label on screen must follow the text in the model.
    QCOMPARE(card.findChild<ElidedLabel *>(u"card_active_time"_s)->text(),
             card.content()->model().header.orderIdRow->activeTime->text);
    QCOMPARE(redraws.size(), 0);
}

namespace {

// Completed, still in status ready, and finished at the earlier sample time: together these make
// the card blink.
RukOrder waitingTooLong(const QString &invoiceId = u"INV-7"_s) {
    RukOrder order = tallOrder(1, invoiceId);
    order.isCompleted = true;
    order.status = u"ready"_s;
    order.completedAt = cardSampleTime();
    return order;
}

// Where a widget and the ones inside it painted, in the widget's coordinates.
class PaintRecorder : public QObject {
public:
    // Watches the widget and the descendants it has at this moment. Children added later are not
    // covered, so the recorder is built once the card is complete.
    explicit PaintRecorder(QWidget *card)
        : _card(card) {
        card->installEventFilter(this);
        for (QWidget *inside : card->findChildren<QWidget *>())
            inside->installEventFilter(this);
    }
    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            const auto *widget = static_cast<QWidget *>(watched);
            // Moves the region into the outer widget's coordinates: a child at (10, 20) that
            // paints its first 5 by 5 pixels adds a square starting at (10, 20).
            painted += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(_card, QPoint()));
        }
        // Lets the event through, so the recorder watches the painting without changing it.
        return false;
    }

private:
    QWidget *const _card;
};

// The 3 px ring and the 8 px corner squares, where the rounded border reaches further in.
QRegion borderRegion(const QRect &card) {
    // For a card of 300 by 300 the inner rectangle is 294 by 294, which leaves a ring of 3 px on
    // each side.
    QRegion border = QRegion(card) - QRegion(card.adjusted(3, 3, -3, -3));
    // The corners of a QRect are its last pixels inside, so 7 is taken off and not 8. On a 300 px
    // wide card the right square starts at 299 - 7 = 292 and covers 292 to 299.
    for (const QPoint &corner : {card.topLeft(), card.topRight() - QPoint(7, 0),
                                 card.bottomLeft() - QPoint(0, 7), card.bottomRight() - QPoint(7, 7)})
        border += QRect(corner, QSize(8, 8));
    return border;
}

} // namespace

// Two blink phases differ in the border alone, and a blink step repaints the border and nothing
// inside it.
void TestRukCard::blinkStepsRepaintTheRingAlone() {
    RukCard card(inputs(waitingTooLong()));
    card.resize(300, 300);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Holds the blink at a set phase, so the two images differ in the phase and not in when they
    // were taken.
    card.holdBlinkAt(1);
    const QImage lit = card.grab().toImage();
    card.holdBlinkAt(0);
    const QImage dark = card.grab().toImage();
    const QRegion border = borderRegion(card.rect());
    int borderChanges = 0;
    for (int y = 0; y < lit.height(); ++y) {
        for (int x = 0; x < lit.width(); ++x) {
            const bool same = lit.pixel(x, y) == dark.pixel(x, y);
            if (!border.contains(QPoint(x, y)))
                QVERIFY2(same, qPrintable(u"(%1, %2) changed"_s.arg(x).arg(y)));
            else if (!same)
                ++borderChanges;
        }
    }
    // Guards against a border that never changes. At one image pixel per point the ring has 90000
    // - 86436 = 3564 pixels, and more than 1000 of them must differ.
    QVERIFY(borderChanges > 4 * 250);
    // Clears repaints that are still due, so that the recorder sees those of the next blink step.
    QCoreApplication::processEvents();
    PaintRecorder paints(&card);
    card.holdBlinkAt(0.5);
    QTRY_VERIFY_WITH_TIMEOUT(!paints.painted.isEmpty(), 2000);
    // Subtracting the allowed border must leave nothing, so any paint further in fails the test.
    QCOMPARE(paints.painted - border, QRegion());
}

// Blinking cards join the one clock while they blink and leave it when they stop or go.
void TestRukCard::oneClockStepsEveryBlinkingCard() {
    // The clock is shared by the whole process, so the test counts from the number of members it
    // finds.
    const int before = BlinkClock::instance().members();
    {
        RukCard first(inputs(waitingTooLong()));
        RukCard second(inputs(waitingTooLong(u"INV-8"_s)));
        RukCard calm(inputs(tallOrder(1, u"INV-9"_s)));
        QVERIFY(first.isBlinking() && second.isBlinking() && !calm.isBlinking());
        // Three cards exist but two blink, so the calm one has not joined.
        QCOMPARE(BlinkClock::instance().members(), before + 2);
        QTRY_VERIFY_WITH_TIMEOUT(first.blinkValue() > 0.05 && second.blinkValue() > 0.05, 2000);
        first.setInputs(inputs(tallOrder(1, u"INV-10"_s)));
        QVERIFY(!first.isBlinking());
        QCOMPARE(BlinkClock::instance().members(), before + 1);
    }
    // The end of the block destroys the second card while it still blinks, and its destruction
    // must take it off the clock.
    QCOMPARE(BlinkClock::instance().members(), before);
}

// The grid's refresh of an unchanged order builds nothing again, but a translation that arrives meanwhile
// shows at the next refresh.
void TestRukCard::refreshReusesTheContentUntilATranslationLoads() {
    RukOrder order = tallOrder(1);
    order.items[0].id = u"item_3"_s;
    order.items[0].name = u"Hummus"_s;
    RukCard card(inputs(order));
    // value(0) gives an empty entry when a list is empty, so a missing name shows up as a failed
    // comparison.
    const auto shownName = [&card] {
        return card.content()->model().items.value(0).header.name.value(0).text;
    };
    QCOMPARE(shownName(), u"Hummus x1"_s);
    const RukCardContentModel before = card.content()->model();
    card.setInputs(inputs(order));
    QCOMPARE(card.content()->model(), before);
    // The item's id is item_3 while the cache holds the name under item3, so the lookup has to
    // bridge the two spellings.
    ItemTranslationService::sharedState().arbCache[u"he"_s].set(u"item3"_s, u"חומוס"_s);
    // The inputs are the same as before. The loaded translation is the sole difference, and the
    // kept content must notice it.
    card.setInputs(inputs(order));
    QCOMPARE(shownName(), u"חומוס x1"_s);
}

void TestRukCard::frameColours_data() {
    QTest::addColumn<bool>("blinking");
    QTest::addColumn<bool>("late");
    QTest::addColumn<double>("blink");
    QTest::addColumn<QColor>("edge");

    const QColor fill(0xE8F5E9);
    const QColor red(0xF44336);
    QTest::newRow("blink at 1: red") << true << true << 1.0 << red;
    // These orders are late as well, yet at blink 0 the edge has the colour of the fill. While a
    // card blinks, the blink decides the edge and the solid red of lateness does not show.
    QTest::newRow("blink at 0: the fill") << true << true << 0.0 << fill;
    QTest::newRow("late: solid red") << false << true << 0.0 << red;
    QTest::newRow("neither: the fill") << false << false << 0.0 << fill;
}

void TestRukCard::frameColours() {
    QFETCH(bool, blinking);
    QFETCH(bool, late);
    QFETCH(double, blink);
    QFETCH(QColor, edge);
    RukOrder order = tallOrder(1);
    order.items[0].isReady = true;
    // The sample time lies far enough before the fixed present to pass the ten minute limit.
    order.addedAt = late ? cardSampleTime() : cardSampleNow();
    if (blinking) {
        order.isCompleted = true;
        order.status = u"ready"_s;
        order.completedAt = cardSampleTime();
    }
    RukCard card(inputs(order));
    card.resize(300, 300);
    card.holdBlinkAt(blink);
    QCOMPARE(card.isBlinking(), blinking);
    const QImage image = card.grab().toImage();
    // The middle of the left edge lies on the border; the middle of the card shows the fill.
    const QColor atEdge = image.pixelColor(1, 150);
    // A difference of 2 per channel leaves room for rounding. The two colours cannot be confused,
    // as their green values are 245 and 67.
    QVERIFY2(qAbs(atEdge.red() - edge.red()) <= 2 && qAbs(atEdge.green() - edge.green()) <= 2 &&
                 qAbs(atEdge.blue() - edge.blue()) <= 2,
             qPrintable(atEdge.name()));
    // Row 295 lies just inside the ring, whose bottom part starts at row 297.
    QCOMPARE(image.pixelColor(150, 295).name(), QColor(0xE8F5E9).name());
}

void TestRukCard::editPhoneOpensTheDialog() {
    // The dialog becomes a child of the card's window and not of the card, so the test needs a
    // window around the card.
    QWidget window;
    window.resize(800, 900);
    RukOrder order = tallOrder(1);
    order.customerName = u"דנה"_s;
    order.customerPhone = u"052-7654321"_s;
    RukCardInputs in = inputs(order);
    in.settings.showCustomer = true;
    // The window owns the card and deletes it with its other children.
    auto *card = new RukCard(in, &window);
    card->setGeometry(0, 0, 420, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget *edit = card->findChild<QWidget *>(u"card_edit_phone_button"_s);
    QVERIFY(edit && edit->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton);
    auto *dialog = window.findChild<PhoneNumberDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), &window);
    QCOMPARE(dialog->field()->text(), u"052-7654321"_s);
    dialog->onKeyPressed(u"9"_s);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"phone_save"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(_calls.updated.size(), 1, 2000);
    // The old number plus the typed 9. The hyphen shown in the field is gone from the saved
    // number.
    QCOMPARE(_calls.updated[0].customerPhone, u"05276543219"_s);
    QCOMPARE(card->currentOrder().customerPhone, u"05276543219"_s);
    // The dialog must be deleted and not merely hidden, which may take until a later turn of the
    // event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<PhoneNumberDialog *>(), 2000);
}

namespace {

// A card inside a window, as the grid holds it, and what the window's backing store shows of it.
struct CardInWindow {
    // Declared before the card because members are built in this order and the card needs its
    // parent. The window also deletes the card.
    QWidget window;
    RukCard *const card;

    explicit CardInWindow(RukCardInputs inputs)
        : card(new RukCard(std::move(inputs), &window)) {
        window.resize(600, 400);
        card->setGeometry(10, 10, 240, 150);
        window.show();
    }
    QImage shown() const {
        // Takes what the window already shows. QWidget::grab would make the card paint itself anew
        // and so hide whether a copy was right. The cut follows the card's present position.
        return window.screen()->grabWindow(window.winId()).toImage().copy(card->geometry());
    }
};

// Runs what is due: a paint posted by an update, then the card's turn that keeps an image, a few
// milliseconds after the paint that asked for it, and what that turn posts.
void settle() {
    // Several rounds, because handling one event may post another.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    QElapsedTimer waited;
    waited.start();
    // Spins and does not sleep, since timers fire while events are processed. Twenty milliseconds
    // outlast the card's short delay.
    while (waited.elapsed() < 20)
        QCoreApplication::processEvents();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

void TestRukCard::movedCardCopiesItsContent_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("copied");

    // Two rows expect a copy and the other five expect the parts to paint themselves. Each name in
    // the first column selects a branch in the test.
    QTest::newRow("nothing") << u"nothing"_s << true;
    QTest::newRow("the order's age moving on") << u"age"_s << true;
    QTest::newRow("an item marked ready") << u"order"_s << false;
    QTest::newRow("the theme") << u"theme"_s << false;
    QTest::newRow("the card's size") << u"size"_s << false;
    QTest::newRow("a scroll of the content") << u"scroll"_s << false;
    QTest::newRow("a finger on a button") << u"press"_s << false;
}

// A repaint that only follows a move copies the content from the image the card keeps of it, so no
// part paints; the copy is the painting itself, pixel for pixel. Anything the content may show
// differently since the image was made lets the parts paint themselves instead.
void TestRukCard::movedCardCopiesItsContent() {
    QFETCH(QString, change);
    QFETCH(bool, copied);
    RukOrder order = tallOrder(6);
    CardInWindow shown(inputs(order));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    // The first move paints the parts and asks for the image, made in a turn of its own.
    shown.card->move(20, 10);
    settle();
    if (change == u"order") {
        order.items[0].isReady = true;
        shown.card->setInputs(inputs(order));
    } else if (change == u"theme") {
        QPalette dark = shown.card->palette();
        dark.setColor(QPalette::Base, QColor(0x303030));
        dark.setColor(QPalette::WindowText, QColor(0xFAFAFA));
        shown.card->setPalette(dark);
    } else if (change == u"size") {
        // Happens between the two moves, like the other changes, when the card already keeps an
        // image of the old size.
        shown.card->resize(260, 170);
    } else if (change == u"scroll") {
        shown.card->scrollArea()->verticalScrollBar()->setValue(24);
    } else if (change == u"press") {
        // The button is pressed and not released, so it is still held down when the card moves.
        QTest::mousePress(shown.card->findChild<QWidget *>(u"card_enlarge_button"_s), Qt::LeftButton);
    } else if (change == u"age") {
        const QWidget *const age = shown.card->findChild<QWidget *>(u"card_active_time"_s);
        QVERIFY(age && age->isVisible());
        const auto ageText = [&] {
            return shown.card->content()->model().header.orderIdRow->activeTime->text;
        };
        const QString before = ageText();
        // One second is enough to change the shown age, and the order itself stays the same.
        AppClock::fix(cardSampleNow().toQDateTime().addSecs(1));
        shown.card->setInputs(inputs(order));
        // Makes sure the row tests something: with an unchanged text it would repeat the row in
        // which nothing changes.
        QVERIFY(ageText() != before);
    }
    // Watches the scroll area and what is inside it, not the card, whose own painting of the copy
    // would count otherwise. No settling comes between the change and the move, so the card must
    // know by itself that its image is outdated.
    PaintRecorder parts(shown.card->scrollArea());
    shown.card->move(30, 10);
    settle();
    // The age too is no part painting itself: the card paints its text over the copy.
    QCOMPARE(parts.painted.isEmpty(), copied);
    // Taken before the forced repaint, so it holds the copied pixels in the rows that expect a
    // copy.
    const QImage afterMove = shown.shown();
    // A repaint that is no move: every part paints itself.
    shown.card->update();
    settle();
    QVERIFY(!parts.painted.isEmpty());
    // The same place is now painted by the parts themselves, and the result must equal the earlier
    // image in every row.
    QCOMPARE(shown.shown(), afterMove);
}

// Gate and the test class carry Q_OBJECT in this source file, so the moc output is included here.
KORDAL_TEST_MAIN(TestRukCard)
#include "tst_ruk_card.moc"
