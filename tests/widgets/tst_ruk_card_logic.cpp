/*
 * Drives the card logic without a window: every test builds an order and settings, calls
 * RukCardLogic with explicit times, and checks both the returned effects (redraw, save, print,
 * pickup, scroll) and the state kept inside. That state is the parent's order, a local copy that
 * may run ahead of it, a latch for "all items ready", and key sets that block repeated prints and
 * messages. Print and message requests come in two steps, a begin that hands out a job and a
 * finish or fail that takes it back, so several tests change the order between the steps. The time
 * zone must be set before the late checks, because they mix local and UTC times.
 */
#include "support/card_samples.h"
#include "support/test_main.h"
#include "widgets/card/ruk_card_logic.h"

#include <QTest>

#include <climits>
#include <ctime>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Three open lines with the numbers 1, 2 and 3, added at the sample time.
RukOrder threeItems(const QString &invoiceId = u"INV-1"_s) {
    RukOrder order;
    order.invoiceId = invoiceId;
    order.addedAt = cardSampleTime();
    // Each number is the index plus one. The tests lean on this: a tap on index 0 gives the print
    // key "1", and a message for index 1 is tracked under the number 2.
    order.items = {cardItem(u"a"_s, u"Hummus"_s, 30, 1), cardItem(u"b"_s, u"Falafel"_s, 20, 2),
                   cardItem(u"c"_s, u"Tea"_s, 8, 3)};
    return order;
}

// Settings other than the mode keep their defaults, among them the 10-minute wait limit that the
// late checks in several tests count on.
RukCardSettings withMode(const QString &statusMode) {
    RukCardSettings settings;
    settings.statusMode = statusMode;
    return settings;
}

// Moves a time by a step that may be negative and may cross midnight, keeping the local or UTC
// flag. The arithmetic is done on the written date and time of day, so a change of the zone's
// offset between the two times is not taken into account.
DateTime plus(const DateTime &time, std::chrono::microseconds step) {
    const qint64 micros = time.microsecondOfDay() + step.count();
    // The day count has to round down, while C++ division rounds toward zero, so negative values
    // take a separate branch. From 01:00, two hours back gives -3,600 s; the branch yields -1 day,
    // and the remainder -3,600 + 86,400 = 82,800 s is 23:00 on the day before. Exactly -86,400 s
    // gives -1 day and remainder 0, not -2 days.
    const qint64 days = micros >= 0
                            ? micros / DateTime::microsecondsPerDay
                            : -((-micros + DateTime::microsecondsPerDay - 1) / DateTime::microsecondsPerDay);
    // Subtracting the whole days leaves a time of day from 0 up to, but not including, one day.
    // The result is dereferenced without a check, which relies on fromParts accepting such parts.
    return *DateTime::fromParts(time.date().addDays(days), micros - days * DateTime::microsecondsPerDay,
                                time.isUtc());
}

// The same instant as a local time, written as UTC.
DateTime asUtc(const DateTime &local) {
    // The offset is seconds east of UTC, so it is subtracted: with two hours, 14:00 local becomes
    // 12:00 UTC. The shifted value still carries the local flag, which is why it is rebuilt from
    // its parts with the flag set to true.
    const int offset = local.toQDateTime().offsetFromUtc();
    const DateTime shifted = plus(local, -std::chrono::seconds(offset));
    return *DateTime::fromParts(shifted.date(), shifted.microsecondOfDay(), true);
}

} // namespace

// Qt Test runs the private slots as test functions in the order of declaration and feeds each one
// from the slot of the same name ending in _data, once per row. A renamed test therefore needs its
// _data slot renamed too, or its QFETCH calls find no data.
class TestRukCardLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void creationComputesTheLatchAndThePickup_data();
    void creationComputesTheLatchAndThePickup();
    void comparesWithThePreviousParentOrder_data();
    void comparesWithThePreviousParentOrder();
    void anotherOrderEmptiesTheGuards();
    void parentBringsAllReadyInManualMode();
    void tapsInBothModes_data();
    void tapsInBothModes();
    void printResults_data();
    void printResults();
    void twoItemsWithOneNumberShareAPrintKey();
    void toggleLatchAndPickup_data();
    void toggleLatchAndPickup();
    void readyItemTurnsUnreadyWithoutScroll();
    void scrollTargets_data();
    void scrollTargets();
    void lateAndBlink_data();
    void lateAndBlink();
    void lateFlagChangesOnce();
    void resultsAfterTheOrderChanged();
    void messageRequests_data();
    void messageRequests();
    void scheduledPickupFollowsItsOrder();
    void phoneNumberGoesIntoTheSameOrderOnly();
    void frameValues();
    void frameLooks_data();
    void frameLooks();
    void staleIndicesDoNothing();
};

// A zone away from UTC, so a local time and a UTC one really differ in their fields.
void TestRukCardLogic::initTestCase() {
    // Qt Test calls this slot once before the first test. Setting the variable is not enough on
    // its own: tzset makes the C library read it again.
    qputenv("TZ", "Asia/Jerusalem");
    tzset();
    // Stops early if the zone did not take effect. With an offset of 0 the UTC rows of the late
    // test would have the same fields as the local ones and prove nothing.
    QCOMPARE(cardSampleNow().toQDateTime().offsetFromUtc(), 2 * 3600);
}

void TestRukCardLogic::creationComputesTheLatchAndThePickup_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("allReady");
    QTest::addColumn<bool>("readyForPickup");
    QTest::addColumn<bool>("latch");
    QTest::addColumn<bool>("pickup");

    // The latch follows the items in every mode, while the pickup also needs the manual mode and
    // an order not yet marked ready for pickup. Each row below the first changes one of these
    // conditions.
    QTest::newRow("manual, all ready") << u"manual"_s << true << false << true << true;
    QTest::newRow("manual, all ready, picked up already") << u"manual"_s << true << true << true << false;
    QTest::newRow("manual, one open") << u"manual"_s << false << false << false << false;
    QTest::newRow("timer, all ready") << u"timer"_s << true << false << true << false;
    QTest::newRow("text, all ready") << u"text"_s << true << false << true << false;
}

void TestRukCardLogic::creationComputesTheLatchAndThePickup() {
    QFETCH(QString, mode);
    QFETCH(bool, allReady);
    QFETCH(bool, readyForPickup);
    QFETCH(bool, latch);
    QFETCH(bool, pickup);
    RukOrder order = threeItems();
    for (RukItem &item : order.items)
        item.isReady = allReady;
    order.isReadyForPickup = readyForPickup;
    // The constructor itself works out the latch and the late flag from the time it is given. It
    // returns nothing, so a pickup that is due at once is read from creationEffects.
    const RukCardLogic logic(order, withMode(mode), cardSampleNow());
    QCOMPARE(logic.allItemsReady(), latch);
    QCOMPARE(logic.creationEffects().pickupAfterNextFrame, pickup);
    QVERIFY(!logic.creationEffects().redraw);
    // 14 min 56 s after the order came in, with the default limit of 10 minutes.
    QVERIFY(logic.deliveryTimePassed());
}

void TestRukCardLogic::comparesWithThePreviousParentOrder_data() {
    QTest::addColumn<RukOrder>("next");
    QTest::addColumn<bool>("replaced");

    const RukOrder base = threeItems();
    // These fields can change in the parent's order without counting as a new version, so the card
    // keeps its own copy. The rows further down each change one thing that does count: readiness,
    // the number of items, an item's number or id, the invoice, or the pickup flag.
    RukOrder phone = base;
    phone.customerPhone = u"050-1111111"_s;
    phone.status = u"in_progress"_s;
    phone.items[0].rukPrinted = true;
    phone.items[0].customerSmsStatus = u"sent"_s;
    QTest::newRow("same order") << base << false;
    QTest::newRow("phone, status, printed and message changed elsewhere") << phone << false;
    RukOrder ready = base;
    ready.items[1].isReady = true;
    QTest::newRow("an item became ready") << ready << true;
    RukOrder fewer = base;
    fewer.items.removeLast();
    QTest::newRow("one item fewer") << fewer << true;
    RukOrder renumbered = base;
    renumbered.items[2].itemNumber = 9;
    QTest::newRow("an item number changed") << renumbered << true;
    RukOrder reidentified = base;
    reidentified.items[2].id = u"z"_s;
    QTest::newRow("an item id changed") << reidentified << true;
    QTest::newRow("another invoice") << threeItems(u"INV-2"_s) << true;
    RukOrder pickedUp = base;
    pickedUp.isReadyForPickup = true;
    QTest::newRow("ready for pickup changed") << pickedUp << true;
}

void TestRukCardLogic::comparesWithThePreviousParentOrder() {
    QFETCH(RukOrder, next);
    QFETCH(bool, replaced);
    // The logic starts from the same order as the base of the rows, so the "same order" row really
    // equals the previous parent order.
    RukCardLogic logic(threeItems(), withMode(u"timer"_s), cardSampleNow());
    // The local copy moves ahead of the parent: the first line is ready only here.
    const RukCardEffects toggled = logic.toggleItemReady(0, cardSampleNow());
    QVERIFY(toggled.save);
    // If the comparison were made with the local copy, the line toggled above would look like a
    // change, and even the "same order" row would throw the tap away.
    const RukCardEffects effects = logic.setParentOrder(next);
    QVERIFY(effects.redraw);
    // An order that came from the parent is not sent back to be saved, whether it replaced the
    // copy or not. The redraw is asked for in both cases.
    QVERIFY(!effects.save);
    // In every row the parent's first line is still open. Ready here thus means the local copy
    // survived, and open means it was replaced as a whole, local tap included.
    QCOMPARE(logic.currentOrder().items[0].isReady, !replaced);
    // When the copy is kept, the parent's new phone number is not merged into it: the phone row
    // brings a number, yet the copy still has none.
    QCOMPARE(logic.currentOrder().customerPhone, replaced ? next.customerPhone : std::nullopt);
    QCOMPARE(logic.currentOrder().items.size(), replaced ? next.items.size() : 3);
    // The next comparison is with this parent order, not with the local copy.
    QCOMPARE(logic.parentOrder().invoiceId, next.invoiceId);
}

void TestRukCardLogic::anotherOrderEmptiesTheGuards() {
    RukCardLogic logic(threeItems(), withMode(u"timer"_s), cardSampleNow());
    // Fills all three guards at once: this tap puts the key "1" into both the tapped and the
    // printing set, and the message below puts the number 2 into the sending set.
    QVERIFY(logic.handleItemTap(0, true, cardSampleNow()).print);
    QVERIFY(logic.beginMessage(1));
    QCOMPARE(logic.tappedItemKeys(), QSet<QString>{u"1"_s});
    QCOMPARE(logic.printingItemKeys(), QSet<QString>{u"1"_s});
    QCOMPARE(logic.sendingSmsItemNumbers(), QSet<qint64>{2});

    // A new parent order of the same ticket keeps them.
    RukOrder sameTicket = threeItems();
    // A line that became ready is a change that replaces the local copy. The guards must outlive
    // that replacement, or a print still under way could be started a second time.
    sameTicket.items[2].isReady = true;
    logic.setParentOrder(sameTicket);
    QCOMPARE(logic.tappedItemKeys().size(), 1);
    QCOMPARE(logic.sendingSmsItemNumbers().size(), 1);

    // The items carry the same numbers 1 to 3, so keys left over from the first invoice would
    // block taps and messages on the new one.
    logic.setParentOrder(threeItems(u"INV-2"_s));
    QVERIFY(logic.tappedItemKeys().isEmpty());
    QVERIFY(logic.printingItemKeys().isEmpty());
    QVERIFY(logic.sendingSmsItemNumbers().isEmpty());
}

void TestRukCardLogic::parentBringsAllReadyInManualMode() {
    RukCardLogic logic(threeItems(), withMode(u"manual"_s), cardSampleNow());
    RukOrder allReady = threeItems();
    for (RukItem &item : allReady.items)
        item.isReady = true;
    // The pickup is scheduled on the step from "not all ready" to "all ready", here caused by the
    // parent rather than by a tap.
    QVERIFY(logic.setParentOrder(allReady).pickupAfterNextFrame);
    QVERIFY(logic.allItemsReady());
    // The latch was set already: a later parent order with a change does not schedule it again.
    allReady.items.append(cardItem(u"d"_s, u"Water"_s, 5, 4));
    // The added line is ready as well, so the order changes while the latch stays set. An open
    // line would release the latch and test something else.
    allReady.items.last().isReady = true;
    QVERIFY(!logic.setParentOrder(allReady).pickupAfterNextFrame);
}

void TestRukCardLogic::tapsInBothModes_data() {
    QTest::addColumn<bool>("printOnTap");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<bool>("tappedBefore");
    QTest::addColumn<bool>("nowReady");
    QTest::addColumn<bool>("prints");
    QTest::addColumn<bool>("saves");

    // A normal tap toggles and ignores the printed mark. A print-once tap only moves an item
    // toward ready: it saves if the item was open, prints if it was neither printed nor tapped
    // before, and otherwise leaves everything as it is.
    QTest::newRow("normal, open item: ready and saved")
        << false << false << false << false << true << false << true;
    QTest::newRow("normal, ready item: open again and saved")
        << false << true << false << false << false << false << true;
    QTest::newRow("normal, printed item still toggles")
        << false << false << true << false << true << false << true;
    QTest::newRow("print once, open item: ready, saved and printed")
        << true << false << false << false << true << true << true;
    QTest::newRow("print once, ready item not printed: printed, stays ready")
        << true << true << false << false << true << true << false;
    QTest::newRow("print once, printed item: ignored")
        << true << false << true << false << false << false << false;
    QTest::newRow("print once, tapped already: ignored")
        << true << true << false << true << true << false << false;
}

void TestRukCardLogic::tapsInBothModes() {
    QFETCH(bool, printOnTap);
    QFETCH(bool, ready);
    QFETCH(bool, printed);
    QFETCH(bool, tappedBefore);
    QFETCH(bool, nowReady);
    QFETCH(bool, prints);
    QFETCH(bool, saves);
    RukOrder order = threeItems();
    order.items[1].isReady = ready;
    order.items[1].rukPrinted = printed;
    RukCardLogic logic(order, withMode(u"timer"_s), cardSampleNow());
    if (tappedBefore) {
        const RukCardEffects first = logic.handleItemTap(1, true, cardSampleNow());
        QVERIFY(first.print);
        // Ending the first print with an error takes the key out of the printing set but leaves it
        // in the tapped set. The second tap is therefore refused because of the earlier tap, not
        // because a print is still running.
        logic.failPrint(*first.print);
    }
    const RukCardEffects effects = logic.handleItemTap(1, printOnTap, cardSampleNow());
    QCOMPARE(logic.currentOrder().items[1].isReady, nowReady);
    QCOMPARE(effects.print.has_value(), prints);
    QCOMPARE(effects.save.has_value(), saves);
    if (prints) {
        QCOMPARE(effects.print->key, u"2"_s);
        QCOMPARE(effects.print->item.id, u"b"_s);
        // The job holds the order as it is after the tap. In the row with an open item, the
        // printed order must already show that line as ready.
        QVERIFY(effects.print->order.items[1].isReady);
        QVERIFY(logic.tappedItemKeys().contains(u"2"_s));
        QVERIFY(logic.printingItemKeys().contains(u"2"_s));
    }
}

void TestRukCardLogic::printResults_data() {
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("printedMark");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("tappedAfter");
    QTest::addColumn<bool>("retryPrints");

    // The last column is about a second tap. After "true" the item is printed and its key is kept,
    // so nothing prints; after "false" the key is released and the tap prints; after an error the
    // key stays, since the outcome on paper is unknown.
    QTest::newRow("printed") << u"true"_s << true << true << true << false;
    QTest::newRow("false allows one more try") << u"false"_s << false << false << false << true;
    QTest::newRow("an error keeps the key tapped") << u"error"_s << false << false << true << false;
}

void TestRukCardLogic::printResults() {
    QFETCH(QString, outcome);
    QFETCH(bool, printedMark);
    QFETCH(bool, saves);
    QFETCH(bool, tappedAfter);
    QFETCH(bool, retryPrints);
    RukCardLogic logic(threeItems(), withMode(u"timer"_s), cardSampleNow());
    const std::optional<RukCardPrintJob> job = logic.handleItemTap(0, true, cardSampleNow()).print;
    QVERIFY(job);
    // Stays empty in the error case, so the checks below also expect no save and no redraw there.
    RukCardEffects effects;
    if (outcome == u"error"_s)
        logic.failPrint(*job);
    else
        effects = logic.finishPrint(*job, outcome == u"true"_s);
    QCOMPARE(logic.currentOrder().items[0].rukPrinted, printedMark);
    QCOMPARE(effects.save.has_value(), saves);
    if (saves)
        QVERIFY(effects.save->items[0].rukPrinted);
    QCOMPARE(effects.redraw, saves);
    // Every outcome ends the running print. The tapped set alone decides whether the item can be
    // tried again.
    QVERIFY(logic.printingItemKeys().isEmpty());
    QCOMPARE(logic.tappedItemKeys().contains(u"1"_s), tappedAfter);
    // The first tap made the item ready, so this one takes the path of a ready item that is not
    // printed yet. It runs last because a successful retry fills the guards again.
    QCOMPARE(logic.handleItemTap(0, true, cardSampleNow()).print.has_value(), retryPrints);
}

void TestRukCardLogic::twoItemsWithOneNumberShareAPrintKey() {
    RukOrder order = threeItems();
    order.items[1].itemNumber = 1;
    // Without a number the key is "i" plus the index. The letter keeps "i2" apart from the key "2"
    // of an item that has the number 2.
    order.items[2].itemNumber.reset();
    QCOMPARE(RukCardLogic::itemKey(order, 0), u"1"_s);
    QCOMPARE(RukCardLogic::itemKey(order, 1), u"1"_s);
    QCOMPARE(RukCardLogic::itemKey(order, 2), u"i2"_s);
    RukCardLogic logic(order, withMode(u"timer"_s), cardSampleNow());
    const std::optional<RukCardPrintJob> job = logic.handleItemTap(0, true, cardSampleNow()).print;
    QVERIFY(job);
    // This item was not tapped itself, but it shares the key "1" with the first one, which is
    // still printing.
    QVERIFY(!logic.handleItemTap(1, true, cardSampleNow()).print);
    // Its twin is tappable again once the first print gave false.
    logic.finishPrint(*job, false);
    QVERIFY(logic.handleItemTap(1, true, cardSampleNow()).print);
}

void TestRukCardLogic::toggleLatchAndPickup_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("hiddenOpen");
    QTest::addColumn<bool>("pickup");
    QTest::addColumn<bool>("scrollToButton");

    // The latch looks at all items, hidden ones included. In the last row one hidden item is still
    // open, so the tap on the last shown item is saved like any other and the scroll looks for an
    // open item instead of the button.
    QTest::newRow("manual: the last item starts the pickup") << u"manual"_s << false << true << true;
    QTest::newRow("timer: saved, no pickup") << u"timer"_s << false << false << true;
    QTest::newRow("text: saved, no pickup") << u"text"_s << false << false << true;
    QTest::newRow("manual with a hidden open item: no pickup") << u"manual"_s << true << false << false;
}

void TestRukCardLogic::toggleLatchAndPickup() {
    QFETCH(QString, mode);
    QFETCH(bool, hiddenOpen);
    QFETCH(bool, pickup);
    QFETCH(bool, scrollToButton);
    RukOrder order = threeItems();
    // Two of the three lines are ready beforehand, so the toggle of index 2 completes the shown
    // items.
    order.items[0].isReady = order.items[1].isReady = true;
    RukCardSettings settings = withMode(mode);
    if (hiddenOpen) {
        order.items.append(cardItem(u"d"_s, u"Service"_s, 0, 4));
        settings.hiddenItemNames = {u"Service"_s};
    }
    RukCardLogic logic(order, settings, cardSampleNow());
    // One second after creation, so the check of completedAt tells the time of the tap from the
    // time given to the constructor.
    const DateTime now = plus(cardSampleNow(), 1s);
    const RukCardEffects effects = logic.toggleItemReady(2, now);
    QVERIFY(effects.redraw);
    QCOMPARE(effects.pickup.has_value(), pickup);
    // The pickup takes the place of the plain save: exactly one of them is set, so the order is
    // not handed out for writing twice.
    QCOMPARE(effects.save.has_value(), !pickup);
    QCOMPARE(logic.allItemsReady(), !hiddenOpen);
    if (pickup) {
        QVERIFY(effects.pickup->isReadyForPickup);
        QVERIFY(effects.pickup->isCompleted);
        QCOMPARE(effects.pickup->completedAt, now);
        QCOMPARE(effects.pickup->status, u"waiting_for_pickup"_s);
        // The local copy is marked at once and does not wait for the parent to send the order
        // back.
        QVERIFY(logic.currentOrder().isReadyForPickup);
    }
    QVERIFY(effects.scroll);
    QCOMPARE(effects.scroll->kind,
             scrollToButton ? RukCardScroll::Kind::deliveredButton : RukCardScroll::Kind::nextUnreadyItem);
    // The hidden open item is the next one to prepare; the card finds no line for it and stays.
    QCOMPARE(logic.scrollTarget(*effects.scroll),
             hiddenOpen ? std::optional<int>(3) : std::optional<int>(-1));
    // The green fill follows the shown items.
    QVERIFY(logic.frame(now, {}).allShownReady);
}

void TestRukCardLogic::readyItemTurnsUnreadyWithoutScroll() {
    RukOrder order = threeItems();
    for (RukItem &item : order.items)
        item.isReady = true;
    RukCardLogic logic(order, withMode(u"timer"_s), cardSampleNow());
    // Making one item open again releases the latch. There is no scroll, because the user is still
    // working on the line just tapped.
    const RukCardEffects effects = logic.toggleItemReady(1, cardSampleNow());
    QVERIFY(effects.save);
    QVERIFY(!effects.save->items[1].isReady);
    QVERIFY(!effects.scroll);
    QVERIFY(!logic.allItemsReady());
    // Ready again: the latch sets again and the card scrolls to the button once more.
    const RukCardEffects again = logic.toggleItemReady(1, cardSampleNow());
    QCOMPARE(again.scroll, RukCardScroll{RukCardScroll::Kind::deliveredButton});
}

void TestRukCardLogic::scrollTargets_data() {
    QTest::addColumn<QList<bool>>("ready");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("target");

    // The search starts after the given index and wraps around, leaving that index out. For
    // {false, true, true, true} from 2 it looks at 3, then at 0, which is open. The result -1
    // stands for the button and needs every item to be ready; in the third row one item is open,
    // but it is the tapped one, so there is no target.
    QTest::newRow("the next open item after the tapped one")
        << QList<bool>{true, true, false, false} << 1 << 2;
    QTest::newRow("wraps to the first open item") << QList<bool>{false, true, true, true} << 2 << 0;
    QTest::newRow("the tapped item itself is not searched") << QList<bool>{true, false, true} << 1 << -2;
    QTest::newRow("all ready: the button") << QList<bool>{true, true} << 0 << -1;
    QTest::newRow("an index past the items searches them all") << QList<bool>{true, false} << 7 << 1;
}

void TestRukCardLogic::scrollTargets() {
    QFETCH(QList<bool>, ready);
    QFETCH(int, from);
    QFETCH(int, target);
    RukOrder order = threeItems();
    order.items.clear();
    for (qsizetype i = 0; i < ready.size(); ++i) {
        order.items.append(cardItem(u"x"_s + QString::number(i), u"Item"_s, 1, i + 1));
        order.items.last().isReady = ready[i];
    }
    const RukCardLogic logic(order, withMode(u"timer"_s), cardSampleNow());
    const std::optional<int> found = logic.scrollTarget({RukCardScroll::Kind::nextUnreadyItem, from});
    // -2: nowhere.
    QCOMPARE(found.value_or(-2), target);
}

void TestRukCardLogic::lateAndBlink_data() {
    QTest::addColumn<int>("limitMinutes");
    QTest::addColumn<qint64>("sinceMicroseconds");
    QTest::addColumn<bool>("utcNow");
    QTest::addColumn<bool>("late");

    // Ten minutes in microseconds. The steps of a single microsecond show that the comparison is
    // strict and that nothing is rounded to seconds or minutes first.
    const qint64 tenMinutes = 600'000'000;
    QTest::newRow("exactly the limit is not late") << 10 << tenMinutes << false << false;
    QTest::newRow("one microsecond past the limit") << 10 << tenMinutes + 1 << false << true;
    // Compared by their fields alone, the UTC value would lie two hours behind the local one, and
    // the order would seem to come from the future. Both times have to be brought to one clock
    // before the difference is taken.
    QTest::newRow("one microsecond past, now in UTC") << 10 << tenMinutes + 1 << true << true;
    QTest::newRow("exactly the limit, now in UTC") << 10 << tenMinutes << true << false;
    QTest::newRow("a limit of 0, one microsecond on") << 0 << qint64(1) << false << true;
    QTest::newRow("a negative limit: always late") << -5 << qint64(0) << false << true;
    // INT_MAX minutes is about 1.3e17 microseconds, which fits into 64 bits but not into an int.
    // The limit has to be widened before it is multiplied, and the same holds for INT_MIN below.
    QTest::newRow("the largest limit: never late") << INT_MAX << tenMinutes * 1000 << false << false;
    QTest::newRow("the most negative limit: late") << INT_MIN << qint64(0) << false << true;
    QTest::newRow("a time in the future is not late") << 10 << -tenMinutes << false << false;
}

void TestRukCardLogic::lateAndBlink() {
    QFETCH(int, limitMinutes);
    QFETCH(qint64, sinceMicroseconds);
    QFETCH(bool, utcNow);
    QFETCH(bool, late);
    const DateTime then = cardSampleTime();
    const DateTime localNow = plus(then, std::chrono::microseconds(sinceMicroseconds));
    const DateTime now = utcNow ? asUtc(localNow) : localNow;
    RukCardSettings settings = withMode(u"timer"_s);
    settings.maxDeliveryWaitMinutes = limitMinutes;

    RukOrder order = threeItems();
    order.addedAt = then;
    // A new logic object is built for each check because the order is passed at construction and
    // then changed here. The late check counts from addedAt.
    QCOMPARE(RukCardLogic(order, settings, now).isDeliveryTimePassed(now), late);

    order.isReadyForPickup = true;
    order.status = u"waiting_for_pickup"_s;
    order.completedAt = then;
    // Blinking uses the same limit but counts from completedAt. Both times are equal here, so one
    // expected column serves both checks.
    QCOMPARE(RukCardLogic(order, settings, now).shouldBlink(now), late);
    order.status = u"delivered"_s;
    QVERIFY(!RukCardLogic(order, settings, now).shouldBlink(now));
    // With an unknown status the flags decide. The steps below take away one condition at a time:
    // a completed order blinks when late, without a completion time it does not, and neither does
    // one that is not completed.
    order.status = u"no such status"_s;
    order.isReadyForPickup = false;
    order.isCompleted = true;
    QCOMPARE(RukCardLogic(order, settings, now).shouldBlink(now), late);
    order.completedAt.reset();
    QVERIFY(!RukCardLogic(order, settings, now).shouldBlink(now));
    order.completedAt = then;
    order.isCompleted = false;
    QVERIFY(!RukCardLogic(order, settings, now).shouldBlink(now));
}

void TestRukCardLogic::lateFlagChangesOnce() {
    RukOrder order = threeItems();
    order.addedAt = cardSampleNow();
    RukCardLogic logic(order, withMode(u"timer"_s), cardSampleNow());
    QVERIFY(!logic.deliveryTimePassed());
    // The return value says whether the flag changed, not whether the order is late. At 600 s the
    // limit is reached but not passed, at 601 s the flag turns on, and at 602 s it is on already,
    // so there is nothing new to draw.
    QVERIFY(!logic.updateDeliveryTimePassed(plus(cardSampleNow(), 600s)));
    QVERIFY(logic.updateDeliveryTimePassed(plus(cardSampleNow(), 601s)));
    QVERIFY(logic.deliveryTimePassed());
    QVERIFY(!logic.updateDeliveryTimePassed(plus(cardSampleNow(), 602s)));
}

void TestRukCardLogic::resultsAfterTheOrderChanged() {
    RukCardLogic logic(threeItems(u"INV-A"_s), withMode(u"timer"_s), cardSampleNow());
    const std::optional<RukCardPrintJob> print = logic.handleItemTap(0, true, cardSampleNow()).print;
    const std::optional<RukCardMessageJob> message = logic.beginMessage(1);
    QVERIFY(print && message);
    // Another order comes to the card's place; it has a line with the same number.
    logic.setParentOrder(threeItems(u"INV-B"_s));
    QVERIFY(logic.handleItemTap(0, true, cardSampleNow()).print);

    // The job carries its own order and key, so a late result can be matched to the invoice it
    // started from rather than to whatever the card shows now.
    const RukCardEffects printed = logic.finishPrint(*print, true);
    // The mark is saved on the order that was printed; the card's copy and guards are untouched.
    QVERIFY(printed.save);
    QCOMPARE(printed.save->invoiceId, u"INV-A"_s);
    QVERIFY(printed.save->items[0].rukPrinted);
    QVERIFY(!printed.redraw);
    QVERIFY(!logic.currentOrder().items[0].rukPrinted);
    // The key "1" now belongs to the print started for INV-B. Removing it on behalf of the old job
    // would allow a second print while that one is running.
    QCOMPARE(logic.printingItemKeys(), QSet<QString>{u"1"_s});
    QCOMPARE(logic.tappedItemKeys(), QSet<QString>{u"1"_s});

    QVERIFY(logic.beginMessage(1));
    // Both orders use the number 2 for this line, so comparing numbers alone would end the new
    // order's request together with the old one.
    logic.finishMessage(*message);
    QCOMPARE(logic.sendingSmsItemNumbers(), QSet<qint64>{2});
}

void TestRukCardLogic::messageRequests_data() {
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<bool>("sendingAlready");
    QTest::addColumn<bool>("asks");

    QTest::newRow("an item with a number") << true << false << true;
    QTest::newRow("an item without a number") << false << false << false;
    QTest::newRow("one request pending already") << true << true << false;
}

void TestRukCardLogic::messageRequests() {
    QFETCH(bool, numbered);
    QFETCH(bool, sendingAlready);
    QFETCH(bool, asks);
    RukOrder order = threeItems();
    if (!numbered)
        order.items[1].itemNumber.reset();
    RukCardLogic logic(order, withMode(u"timer"_s), cardSampleNow());
    if (sendingAlready)
        QVERIFY(logic.beginMessage(1));
    const std::optional<RukCardMessageJob> job = logic.beginMessage(1);
    QCOMPARE(job.has_value(), asks);
    if (!asks)
        return;
    QCOMPARE(job->itemNumber, 2);
    // The job's order and the card's copy both carry "pending" already, so the line can show it
    // before an answer arrives.
    QCOMPARE(job->order.items[1].customerSmsStatus, u"pending"_s);
    QCOMPARE(logic.currentOrder().items[1].customerSmsStatus, u"pending"_s);
    QCOMPARE(logic.sendingSmsItemNumbers(), QSet<qint64>{2});
    // Ended, well or by an error: the number is free again, and "pending" stays in the copy.
    logic.finishMessage(*job);
    QVERIFY(logic.sendingSmsItemNumbers().isEmpty());
    QCOMPARE(logic.currentOrder().items[1].customerSmsStatus, u"pending"_s);
    // The status "pending" in the copy does not block a new request. Only the set of numbers does,
    // and the finish above has emptied it.
    QVERIFY(logic.beginMessage(1));
}

void TestRukCardLogic::scheduledPickupFollowsItsOrder() {
    RukOrder order = threeItems(u"INV-A"_s);
    for (RukItem &item : order.items)
        item.isReady = true;
    RukCardLogic logic(order, withMode(u"manual"_s), cardSampleNow());
    // The pickup runs after a later frame, and another order may have taken the card's place by
    // then. The key taken when it was scheduled is handed back to find that out.
    const QString key = logic.currentOrderKey();
    QCOMPARE(key, u"INV-A"_s);
    QVERIFY(logic.takeScheduledPickup(key));
    QVERIFY(!logic.takeScheduledPickup(u"INV-B"_s));
    RukOrder marked = order.copyWith({.isReadyForPickup = true});
    QVERIFY(logic.replaceCurrentOrder(marked));
    // The key still matches, but the copy is now marked ready for pickup, so a second call cannot
    // start the pickup again.
    QVERIFY(!logic.takeScheduledPickup(key));
    // A result for another invoice is refused and leaves the card's copy as it was.
    QVERIFY(!logic.replaceCurrentOrder(threeItems(u"INV-B"_s)));
    QCOMPARE(logic.currentOrder().invoiceId, u"INV-A"_s);
}

void TestRukCardLogic::phoneNumberGoesIntoTheSameOrderOnly() {
    RukCardLogic logic(threeItems(u"INV-A"_s), withMode(u"timer"_s), cardSampleNow());
    logic.toggleItemReady(0, cardSampleNow());
    // The dialog's copy was taken before the tap; the card's newer copy gets the number.
    RukOrder fromDialog = threeItems(u"INV-A"_s).copyWith({.customerPhone = u"0501234567"_s});
    // Only the phone data is taken from the dialog's order. Returning that order unchanged would
    // save the first line as open and undo the tap.
    const RukOrder saved = logic.applyPhoneNumber(fromDialog);
    QCOMPARE(saved.customerPhone, u"0501234567"_s);
    QVERIFY(saved.items[0].isReady);
    QCOMPARE(logic.currentOrder().customerPhone, u"0501234567"_s);

    RukOrder other = threeItems(u"INV-B"_s).copyWith({.phoneIndexed = u"0509999999"_s});
    // For another invoice there is nothing to merge with: the passed order comes back to be saved,
    // and the card's copy gets neither its number nor its id.
    QCOMPARE(logic.applyPhoneNumber(other).invoiceId, u"INV-B"_s);
    QCOMPARE(logic.currentOrder().invoiceId, u"INV-A"_s);
    QVERIFY(!logic.currentOrder().phoneIndexed);
}

void TestRukCardLogic::frameValues() {
    RukOrder order = threeItems();
    order.items[0].isReady = true;
    // The hidden line is also the only open one, so "all shown ready" holds although the order
    // itself still has an open item.
    order.items[1].price = -5;
    order.items[2].isReady = true;
    RukCardSettings settings = withMode(u"timer"_s);
    settings.hideNegativePriceItems = true;
    const RukCardLogic logic(order, settings, cardSampleNow());
    int resolved = 0;
    const RukCardFrame frame = logic.frame(cardSampleNow(), [&resolved](const RukOrder &shown) {
        ++resolved;
        // The callback gets the whole order, not just the two shown lines: enabled is true only if
        // it sees three items. The counter checks that one frame asks only once.
        return OrderPrimaryActionState{.visible = true, .enabled = shown.items.size() == 3};
    });
    QCOMPARE(frame.shownItems, (QList<int>{0, 2}));
    QVERIFY(frame.allShownReady);
    QCOMPARE(resolved, 1);
    QCOMPARE(frame.primaryAction, (OrderPrimaryActionState{.visible = true, .enabled = true}));
    QVERIFY(frame.late);
    QVERIFY(!frame.blink);
    // An order without items is never all ready.
    RukOrder empty = threeItems();
    empty.items.clear();
    const RukCardLogic emptyLogic(empty, withMode(u"manual"_s), cardSampleNow());
    QVERIFY(!emptyLogic.allItemsReady());
    QVERIFY(!emptyLogic.creationEffects().pickupAfterNextFrame);
    QVERIFY(!emptyLogic.frame(cardSampleNow(), {}).allShownReady);
}

void TestRukCardLogic::frameLooks_data() {
    QTest::addColumn<bool>("blink");
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("allShownReady");
    QTest::addColumn<double>("blinkValue");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<int>("width");
    QTest::addColumn<QColor>("fill");

    const QColor red(0xF44336);
    QColor halfRed = red;
    // The expected colours are made with setAlphaF so that alpha is rounded in the usual QColor
    // way; QCOMPARE on colours is exact.
    halfRed.setAlphaF(0.5f);
    QColor clearRed = red;
    clearRed.setAlphaF(0);
    // An invalid colour stands for "no fill of its own". The check below turns a missing fill into
    // the same value, so one column covers both cases.
    const QColor theme;
    QTest::newRow("plain") << false << false << false << false << 0.0 << QColor() << 0 << theme;
    // Late without blinking ignores the blink value: 0.3 still gives opaque red. When both flags
    // are set, as in the next row, blinking wins and the value becomes the alpha of the border.
    QTest::newRow("late: solid red") << false << true << false << false << 0.3 << red << 3 << theme;
    QTest::newRow("blink at 0.5") << true << true << false << true << 0.5 << halfRed << 3 << QColor(0xE8F5E9);
    // At 0 the border is fully transparent but keeps its width of 3, so the width does not change
    // during the blinking.
    QTest::newRow("blink at 0") << true << false << false << false << 0.0 << clearRed << 3 << theme;
    QTest::newRow("blink at 1") << true << false << false << false << 1.0 << red << 3 << theme;
    QTest::newRow("restored wins over ready")
        << false << false << true << true << 0.0 << QColor() << 0 << QColor(0xFFF3E0);
}

void TestRukCardLogic::frameLooks() {
    QFETCH(bool, blink);
    QFETCH(bool, late);
    QFETCH(bool, restored);
    QFETCH(bool, allShownReady);
    QFETCH(double, blinkValue);
    QFETCH(QColor, border);
    QFETCH(int, width);
    QFETCH(QColor, fill);
    const RukCardFrame frame{.allShownReady = allShownReady, .blink = blink, .late = late};
    const RukCardFrameLook look = RukCardLogic::frameLook(frame, restored, blinkValue);
    QCOMPARE(look.borderWidth, width);
    QCOMPARE(look.border, border);
    QCOMPARE(look.fill.value_or(QColor()), fill);
}

void TestRukCardLogic::staleIndicesDoNothing() {
    RukCardLogic logic(threeItems(), withMode(u"timer"_s), cardSampleNow());
    // The bounds on both sides: one below the first index, the first one past three items, and one
    // far beyond. Such an index can arise when a tap or callback arrives after the order has
    // become shorter.
    for (const int index : {-1, 3, 40}) {
        const RukCardEffects tap = logic.handleItemTap(index, false, cardSampleNow());
        QVERIFY(!tap.redraw && !tap.save && !tap.print);
        QVERIFY(!logic.handleItemTap(index, true, cardSampleNow()).print);
        QVERIFY(!logic.toggleItemReady(index, cardSampleNow()).save);
        QVERIFY(!logic.beginMessage(index));
        QVERIFY(!logic.beginPrint(index, u"x"_s));
    }
    // The refused calls must not leave a key behind, since it could block a real item later.
    QVERIFY(logic.tappedItemKeys().isEmpty());
    // An index outside the list gives back an order with its three items and adds none.
    QCOMPARE(RukCardLogic::withItemPrinted(logic.currentOrder(), 9).items.size(), 3);
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc file has to be
// included after it, at the end. Without it the meta-object code would be missing at link time.
KORDAL_TEST_MAIN(TestRukCardLogic)
#include "tst_ruk_card_logic.moc"
