/*
 * Checks which item lines of an order count as ready, when a progress update may go to the
 * customer, and how the two kinds of message are worded. Orders are written as short texts:
 * itemsOf() turns each token into an item line, and orderOf() adds the notification mode and the
 * stored list of numbers already announced. Sets of numbers are compared as comma-separated text,
 * so their order is checked too. The message tests compare the whole text, including the wording
 * used when no name is left to show.
 */
#include "services/order_notifications/order_notification_message_builder.h"
#include "services/order_notifications/order_notification_policy.h"
#include "support/test_main.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// One line per blank-separated token: its item number ("_" for none), then "r" when it is ready and
// "d" for a discount line (negative total) or "n" for a total that is not a number. "1r 2 3d" is a
// ready item 1, an item 2 being prepared and a discount line 3.
QList<RukItem> itemsOf(const QString &lines) {
    // Takes a number or an underscore, then any mix of flags: "1rd" gives 1 and "rd", and "-3r"
    // gives -3 and "r". A token that does not fit stops the test at the assertion in builds that
    // keep assertions.
    static const QRegularExpression token(u"^(_|-?\\d+)([rdn]*)$"_s);
    QList<RukItem> items;
    // Skipping empty parts makes an empty text give an order with no lines.
    for (const QString &line : lines.split(u' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = token.match(line);
        Q_ASSERT(match.hasMatch());
        const QString number = match.captured(1);
        const QString flags = match.captured(2);
        // The positive price makes the line one to prepare unless a flag changes it. The name
        // keeps the token's number, so a line without one is called "item _".
        RukItem item{.name = u"item "_s + number, .price = 10};
        if (number != u"_")
            item.itemNumber = number.toLongLong();
        item.isReady = flags.contains(u'r');
        if (flags.contains(u'd'))
            item.price = -5;
        // Comparisons with this value are false, so it counts neither as negative nor as zero or
        // more. The "total not a number" row expects such a line not to count as one to prepare.
        if (flags.contains(u'n'))
            item.price = std::numeric_limits<double>::quiet_NaN();
        items.append(item);
    }
    return items;
}

// A null stored list stands for none.
RukOrder orderOf(const QString &lines, const QString &mode = u"in_progress"_s,
                 const QString &storedList = QString()) {
    // Only a null text becomes an absent list; an empty text that is not null is passed on as a
    // stored list.
    return {.invoiceId = u"1042"_s,
            .items = itemsOf(lines),
            .customerNotificationMode = mode,
            .progressReadyItemNumbers = storedList.isNull() ? std::nullopt : std::optional(storedList)};
}

// Follows the set's own order. The rows expect ascending numbers, so a stored "3,1" has to come
// out as "1,3".
QString joined(const ItemNumberSet &numbers) {
    QStringList texts;
    for (const qint64 number : numbers)
        texts.append(QString::number(number));
    return texts.join(u',');
}

QStringList namesOf(const QList<RukItem> &items) {
    QStringList names;
    for (const RukItem &item : items)
        names.append(item.name);
    return names;
}

// Has a name and is ready, but has no number and no price of its own: the message tests look at
// the name alone.
RukItem named(const QString &name) {
    return {.name = name, .isReady = true};
}

} // namespace

class TestOrderNotificationPolicy : public QObject {
    Q_OBJECT

private slots:
    void tellsReadiness_data();
    void tellsReadiness();
    void decidesProgressUpdates_data();
    void decidesProgressUpdates();
    void buildsProgressMessage_data();
    void buildsProgressMessage();
    void buildsReadyItemMessage_data();
    void buildsReadyItemMessage();

private:
    const OrderNotificationPolicy _policy{};
    const OrderNotificationMessageBuilder _builder{};
};

void TestOrderNotificationPolicy::tellsReadiness_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("hasPreparation");
    QTest::addColumn<bool>("fullyReady");
    QTest::addColumn<QStringList>("readyNames");

    QTest::newRow("no lines") << u""_s << false << false << QStringList();
    // With no line left to prepare, an order does not count as fully ready, even though each of
    // its lines is marked ready.
    QTest::newRow("only discount lines, ready") << u"1rd 2rd"_s << false << false << QStringList();
    QTest::newRow("total not a number") << u"1rn"_s << false << false << QStringList();
    QTest::newRow("all ready") << u"1r 2r"_s << true << true << QStringList{u"item 1"_s, u"item 2"_s};
    QTest::newRow("one being prepared") << u"1 2r"_s << true << false << QStringList{u"item 2"_s};
    QTest::newRow("discount line being prepared does not count")
        << u"1r 2d"_s << true << true << QStringList{u"item 1"_s};
    // The ready lines keep the order's sequence and include the one without a number, which the
    // number sets in the next test leave out.
    QTest::newRow("ready lines in the order's order")
        << u"3r 1 _r"_s << true << false << QStringList{u"item 3"_s, u"item _"_s};
}

void TestOrderNotificationPolicy::tellsReadiness() {
    QFETCH(QString, lines);
    QFETCH(bool, hasPreparation);
    QFETCH(bool, fullyReady);
    QFETCH(QStringList, readyNames);
    const RukOrder order = orderOf(lines);
    QCOMPARE(_policy.hasPreparationItems(order), hasPreparation);
    QCOMPARE(_policy.isFullyReady(order), fullyReady);
    QCOMPARE(namesOf(_policy.getReadyPreparationItems(order)), readyNames);
}

// Across the rows an update may be sent when three things hold together: the mode is in_progress,
// some ready number has not been announced, and a line is still being prepared. The updated list
// joins the announced numbers with the ready ones.
void TestOrderNotificationPolicy::decidesProgressUpdates_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("storedList"); // null: none
    QTest::addColumn<QString>("ready");
    QTest::addColumn<QString>("notified");
    QTest::addColumn<QString>("newlyReady");
    QTest::addColumn<bool>("canSend");
    QTest::addColumn<QString>("updatedList");

    const QString inProgress = u"in_progress"_s;
    // Ready are 1 and 2, and 1 is announced, so 2 is new. Item 3 is still being prepared, so the
    // update may go out, and the list becomes 1,2.
    QTest::newRow("items 1 and 2 of three ready, 1 announced")
        << u"1r 2r 3"_s << inProgress << u"1"_s << u"1,2"_s << u"1"_s << u"2"_s << true << u"1,2"_s;
    QTest::newRow("nothing announced yet")
        << u"1r 2"_s << inProgress << QString() << u"1"_s << u""_s << u"1"_s << true << u"1"_s;
    // Number 1 was announced but has no line in this order. It still stays in the updated list:
    // 1,3 joined with 2,3 gives 1,2,3.
    QTest::newRow("stored list out of order")
        << u"2r 3r 4"_s << inProgress << u"3,1"_s << u"2,3"_s << u"1,3"_s << u"2"_s << true << u"1,2,3"_s;
    // The piece " 5" is read as 5, so both ready items count as announced and there is nothing new
    // to send.
    QTest::newRow("blanks around announced numbers")
        << u"2r 5r 7"_s << inProgress << u"2, 5"_s << u"2,5"_s << u"2,5"_s << u""_s << false << u"2,5"_s;
    QTest::newRow("letters only") << u"1r 2"_s << inProgress << u"a,b"_s << u"1"_s << u""_s << u"1"_s << true
                                  << u"1"_s;
    QTest::newRow("empty pieces") << u"1r 3r 4"_s << inProgress << u"1,,3"_s << u"1,3"_s << u"1,3"_s << u""_s
                                  << false << u"1,3"_s;
    // "1a" is dropped as a whole and not read as 1, so item 1 is still new. The 2 after it is
    // kept.
    QTest::newRow("piece with a letter skipped")
        << u"1r 2"_s << inProgress << u"1a, 2"_s << u"1"_s << u"2"_s << u"1"_s << true << u"1,2"_s;
    // Twenty digits are more than a signed 64-bit number can hold, so the piece is dropped like
    // one with letters.
    QTest::newRow("number beyond 64 bits skipped") << u"1r 2"_s << inProgress << u"99999999999999999999"_s
                                                   << u"1"_s << u""_s << u"1"_s << true << u"1"_s;
    QTest::newRow("blank list") << u"1r 2"_s << inProgress << u" \t"_s << u"1"_s << u""_s << u"1"_s << true
                                << u"1"_s;
    QTest::newRow("number written twice")
        << u"1r 2r 3"_s << inProgress << u"2,2"_s << u"1,2"_s << u"2"_s << u"1"_s << true << u"1,2"_s;
    // Both numbers are new, yet no progress update may go out, because nothing is left in
    // preparation.
    QTest::newRow("all ready") << u"1r 2r"_s << inProgress << QString() << u"1,2"_s << u""_s << u"1,2"_s
                               << false << u"1,2"_s;
    QTest::newRow("none ready") << u"1 2"_s << inProgress << QString() << u""_s << u""_s << u""_s << false
                                << u""_s;
    // The mode blocks the sending alone; the new numbers and the updated list come out as they
    // would in progress mode.
    QTest::newRow("final_only mode") << u"1r 2"_s << u"final_only"_s << QString() << u"1"_s << u""_s << u"1"_s
                                     << false << u"1"_s;
    // The mode is compared with its exact case, so capitals block the sending too.
    QTest::newRow("mode in capitals")
        << u"1r 2"_s << u"IN_PROGRESS"_s << QString() << u"1"_s << u""_s << u"1"_s << false << u"1"_s;
    // A line without a number cannot be remembered as announced, so it never counts as newly
    // ready.
    QTest::newRow("ready lines without numbers")
        << u"_r 2"_s << inProgress << QString() << u""_s << u""_s << u""_s << false << u""_s;
    // Zero and negative numbers are treated like absent ones.
    QTest::newRow("ready lines numbered 0 and below")
        << u"0r -3r 4"_s << inProgress << QString() << u""_s << u""_s << u""_s << false << u""_s;
    QTest::newRow("duplicate numbers count once")
        << u"2r 2r 3"_s << inProgress << QString() << u"2"_s << u""_s << u"2"_s << true << u"2"_s;
    QTest::newRow("only discount lines")
        << u"1rd 2d"_s << inProgress << QString() << u""_s << u""_s << u""_s << false << u""_s;
    // The ready line is a discount and the real item is not ready, so there is nothing to
    // announce.
    QTest::newRow("ready discount line does not count")
        << u"1 2rd"_s << inProgress << QString() << u""_s << u""_s << u""_s << false << u""_s;
}

void TestOrderNotificationPolicy::decidesProgressUpdates() {
    QFETCH(QString, lines);
    QFETCH(QString, mode);
    QFETCH(QString, storedList);
    QFETCH(QString, ready);
    QFETCH(QString, notified);
    QFETCH(QString, newlyReady);
    QFETCH(bool, canSend);
    QFETCH(QString, updatedList);
    const RukOrder order = orderOf(lines, mode, storedList);
    QCOMPARE(joined(_policy.getReadyPreparationItemNumbers(order)), ready);
    QCOMPARE(joined(_policy.getProgressNotifiedItemNumbers(order)), notified);
    QCOMPARE(joined(_policy.getNewlyReadyItemNumbers(order)), newlyReady);
    QCOMPARE(_policy.canSendProgressUpdate(order), canSend);
    QCOMPARE(_policy.buildUpdatedProgressReadyItemNumbers(order), updatedList);
}

void TestOrderNotificationPolicy::buildsProgressMessage_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");

    // The second name ends in a no-break space, which has to be trimmed like an ordinary blank.
    QTest::newRow("names trimmed and joined")
        << QStringList{u" שקשוקה "_s, u"סלט\u00a0"_s}
        << u"עדכון להזמנה 1042\nכבר מוכן על הדלפק: שקשוקה, סלט\nפריטים נוספים עדיין בהכנה."_s;
    QTest::newRow("blank names left out")
        << QStringList{u"  "_s, u"קפה"_s, u""_s}
        << u"עדכון להזמנה 1042\nכבר מוכן על הדלפק: קפה\nפריטים נוספים עדיין בהכנה."_s;
    // When no name is left after trimming, general words take the place of the list. The next row
    // expects the same for an empty list of items.
    QTest::newRow("only blank names")
        << QStringList{u"  "_s, u""_s}
        << u"עדכון להזמנה 1042\nכבר מוכן על הדלפק: פריטים מוכנים\nפריטים נוספים עדיין בהכנה."_s;
    QTest::newRow("no items")
        << QStringList()
        << u"עדכון להזמנה 1042\nכבר מוכן על הדלפק: פריטים מוכנים\nפריטים נוספים עדיין בהכנה."_s;
}

void TestOrderNotificationPolicy::buildsProgressMessage() {
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    QList<RukItem> items;
    for (const QString &name : names)
        items.append(named(name));
    // The order supplies the invoice number, 1042. The names come from the separate list, so the
    // order's own "item 1" must not show up in the message.
    QCOMPARE(_builder.buildProgressUpdateMessage(orderOf(u"1r"_s), items), message);
}

void TestOrderNotificationPolicy::buildsReadyItemMessage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("name trimmed") << u"  Falafel plate "_s
                                  << u"Order update 1042\nYour order item is ready: Falafel plate"_s;
    // The surrounding text stays English when the item's name is Hebrew.
    QTest::newRow("Hebrew name") << u"שקשוקה"_s << u"Order update 1042\nYour order item is ready: שקשוקה"_s;
    // A tab counts as blank too, so general words stand in for the name.
    QTest::newRow("blank name") << u" \t "_s
                                << u"Order update 1042\nYour order item is ready: an item from your order"_s;
    QTest::newRow("empty name") << u""_s
                                << u"Order update 1042\nYour order item is ready: an item from your order"_s;
}

void TestOrderNotificationPolicy::buildsReadyItemMessage() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    // Here the item comes before the order, the reverse of buildProgressUpdateMessage().
    QCOMPARE(_builder.buildReadyItemMessage(named(name), orderOf(u"1r"_s)), message);
}

KORDAL_TEST_MAIN(TestOrderNotificationPolicy)
#include "tst_order_notification_policy.moc"
