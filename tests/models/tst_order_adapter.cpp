/*
 * Checks the conversion between intake orders (RukOrder) and stored orders (Order) in both
 * directions, including line ids, status mapping and the item metadata kept as JSON. Orders come
 * from the JSON fixture older_order.json or are built in place with designated initializers, go
 * through OrderAdapter, and are compared field by field or as dumped JSON text. Qt Test runs a
 * test that has a matching _data function once per row of that function, so new cases are normally
 * added as rows. Strict reading shows up as a FormatError whose message is matched by a fragment.
 */
#include "models/order_adapter.h"
#include "models/record_json.h"
#include "support/test_data.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The name is fixed because just the number matters to these tests; std::nullopt stands for a line
// that arrived without one.
RukItem line(std::optional<qint64> itemNumber) {
    return {.name = u"x"_s, .itemNumber = itemNumber};
}

// A line whose orderId differs from the id of its order adds an extra entry, so the list
// comparison in the caller fails and prints the wrong value.
QStringList itemIds(const Order &order) {
    QStringList ids;
    for (const OrderItem &item : order.items) {
        ids.append(item.id);
        if (item.orderId != order.id)
            ids.append(u"wrong order id "_s + item.orderId);
    }
    return ids;
}

} // namespace

class TestOrderAdapter : public QObject {
    Q_OBJECT

private slots:
    void convertsIntakeOrder();
    void numbersLinesUnderOrderKey();
    void mapsStatusToStored_data();
    void mapsStatusToStored();
    void mapsStatusBack_data();
    void mapsStatusBack();
    void keepsLinesThroughRoundTrip();
    void convertsItemWithoutMetadata();
    void readsMetadataStrictly_data();
    void readsMetadataStrictly();
};

void TestOrderAdapter::convertsIntakeOrder() {
    // One millisecond of slack keeps the lower bound true if the stored time is cut slightly below
    // the clock reading.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const Order order =
        OrderAdapter::fromRukOrder(RukOrder::fromJson(parseJson(testDataFile(u"older_order.json"_s))));
    QVERIFY(!order.updatedAt.isUtc());
    QVERIFY(order.updatedAt.toQDateTime() >= before);
    // The conversion takes updatedAt from the clock, so it is replaced by a fixed time before the
    // text is compared with the fixture.
    const Order fixedTime = order.copyWith({.updatedAt = DateTime::parse(u"2025-01-01T08:00:00"_s)});
    QCOMPARE(dumpJson(fixedTime.toJson(), 2) + '\n', testDataFile(u"older_order_stored.json"_s));
}

void TestOrderAdapter::numbersLinesUnderOrderKey() {
    // Without an order id the invoice id is the key. A line with a number keeps it, and one
    // without takes its position counted from 1: the third line becomes 57-3, not 57-11, although
    // 10 comes before it.
    const RukOrder byInvoice{.invoiceId = u"57"_s,
                             .items = {line(std::nullopt), line(10), line(std::nullopt)}};
    const Order stored = OrderAdapter::fromRukOrder(byInvoice);
    QCOMPARE(stored.id, u"57"_s);
    QCOMPARE(stored.orderId, QString());
    QCOMPARE(itemIds(stored), QStringList({u"57-1"_s, u"57-10"_s, u"57-3"_s}));

    // Repeated numbers share a stored id; the save decides which line remains.
    const RukOrder repeated{.invoiceId = u"57"_s, .orderId = u"A17"_s, .items = {line(2), line(2)}};
    // With both ids present the order id forms the key, giving A17-2 and not 57-2. The adapter
    // passes both lines on and does not merge them.
    QCOMPARE(itemIds(OrderAdapter::fromRukOrder(repeated)), QStringList({u"A17-2"_s, u"A17-2"_s}));
    QCOMPARE(OrderItem::generateId(u"A17"_s, 3), u"A17-3"_s);
}

void TestOrderAdapter::mapsStatusToStored_data() {
    QTest::addColumn<QString>("status"); // empty: none
    QTest::addColumn<bool>("readyForPickup");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("stored");

    // The rows fix the precedence: the ready flag or waiting_for_pickup gives ready, then
    // delivered or the completed flag gives delivered, and the rest is preparing. Unknown text
    // such as cooking is not an error.
    QTest::newRow("nothing set") << QString() << false << false << u"preparing"_s;
    QTest::newRow("waiting for pickup") << u"waiting_for_pickup"_s << false << false << u"ready"_s;
    QTest::newRow("ready flag beats delivered") << u"delivered"_s << true << false << u"ready"_s;
    QTest::newRow("delivered") << u"delivered"_s << false << false << u"delivered"_s;
    QTest::newRow("completed without status") << QString() << false << true << u"delivered"_s;
    QTest::newRow("other text") << u"cooking"_s << false << false << u"preparing"_s;
}

void TestOrderAdapter::mapsStatusToStored() {
    QFETCH(QString, status);
    QFETCH(bool, readyForPickup);
    QFETCH(bool, completed);
    QFETCH(QString, stored);
    // An empty cell is turned into std::nullopt so that the row tests a missing status and not an
    // empty text.
    const RukOrder order{.invoiceId = u"1"_s,
                         .isCompleted = completed,
                         .isReadyForPickup = readyForPickup,
                         .status = status.isEmpty() ? std::nullopt : std::optional(status)};
    QCOMPARE(OrderAdapter::fromRukOrder(order).status, stored);
}

void TestOrderAdapter::mapsStatusBack_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("status"); // empty: none
    QTest::addColumn<bool>("readyForPickup");

    QTest::newRow("ready") << u"ready"_s << u"waiting_for_pickup"_s << true;
    QTest::newRow("delivered") << u"delivered"_s << u"delivered"_s << false;
    QTest::newRow("preparing") << u"preparing"_s << QString() << false;
    // Stored states are matched with case, so Ready falls through to no status and no ready flag,
    // just like preparing.
    QTest::newRow("other text") << u"Ready"_s << QString() << false;
}

void TestOrderAdapter::mapsStatusBack() {
    QFETCH(QString, stored);
    QFETCH(QString, status);
    QFETCH(bool, readyForPickup);
    // isCompleted is true in each row, which shows that it is carried over on its own and not
    // derived from the stored status.
    const RukOrder order =
        OrderAdapter::toRukOrder({.invoiceId = u"1"_s, .status = stored, .isCompleted = true});
    QCOMPARE(order.status.value_or(QString()), status);
    QCOMPARE(order.isReadyForPickup, readyForPickup);
    QVERIFY(order.isCompleted);
}

// Shows what survives storing and what does not: the lines, phone number and times come back,
// while worker, source and global order id are expected to be empty afterwards.
void TestOrderAdapter::keepsLinesThroughRoundTrip() {
    RukOrder intake = RukOrder::fromJson(parseJson(testDataFile(u"older_order.json"_s)));
    intake.orderReadySmsSentAt = DateTime::parse(u"2024-12-31T10:30:00"_s);
    const RukOrder back = OrderAdapter::toRukOrder(OrderAdapter::fromRukOrder(intake));
    // Comparing the dumped lists covers each field that a line writes, and a failure prints the
    // differing text.
    QCOMPARE(dumpJsonText(jsonList(back.items), 2), dumpJsonText(jsonList(intake.items), 2));
    QVERIFY(!back.worker);
    QVERIFY(!back.source);
    QVERIFY(!back.globalOrderId);
    QVERIFY(back.orderReadySmsSentAt == intake.orderReadySmsSentAt);
    // The online time is rebuilt from addedAt, so it is compared with that and not with the
    // onlineUtc of the intake order.
    QVERIFY(back.onlineUtc == intake.addedAt);
    QVERIFY(back.addedAt == intake.addedAt);
    QCOMPARE(back.phoneNumber(), intake.phoneNumber());
    QCOMPARE(back.customerNotificationMode, u"in_progress"_s);
}

void TestOrderAdapter::convertsItemWithoutMetadata() {
    const OrderItem stored{
        .id = u"1-1"_s, .itemNumber = 1, .itemCode = u"c"_s, .quantity = 1, .isReady = true};
    const RukOrder order = OrderAdapter::toRukOrder({.invoiceId = u"1"_s, .items = {stored}});
    QCOMPARE(order.malvoId, QString());
    QCOMPARE(order.branchName, QString());
    // value(0) returns a default item when the list is empty, so a lost line fails the id check
    // instead of reading out of range. The id expected is the item code c, not the stored id 1-1.
    const RukItem item = order.items.value(0);
    QCOMPARE(item.id, u"c"_s);
    QVERIFY(item.isReady);
    QVERIFY(!item.rukPrinted);
    QVERIFY(!item.comment);
    QVERIFY(!item.descriptionEn);
    QVERIFY(item.mandatory.isEmpty() && item.optional.isEmpty() && item.ingredients.isEmpty());
}

void TestOrderAdapter::readsMetadataStrictly_data() {
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("message"); // empty: the order converts

    // Wrong scalar flags and null texts are tolerated, while a wrong container, a text quantity or
    // a non-text description refuses the order.
    QTest::newRow("printed flag as text is not printed")
        << QByteArray(R"({"rukPrinted": "true"})") << QString();
    QTest::newRow("null texts") << QByteArray(R"({"description": null, "comment": null})") << QString();
    QTest::newRow("question list an object") << QByteArray(R"({"mandatory_questions": {}})")
                                             << u"\"mandatory_questions\" must be an array, got object"_s;
    QTest::newRow("question not an object") << QByteArray(R"({"optional_questions": [1]})")
                                            << u"\"optional_questions\"[0] must be an object, got number"_s;
    QTest::newRow("ingredients a text")
        << QByteArray(R"({"ingredients": "x"})") << u"\"ingredients\" must be an array, got string"_s;
    QTest::newRow("answer quantity as text")
        << QByteArray(R"({"mandatory_questions": [{"aligned_items": [{"quantity": "2"}]}]})")
        << u"\"quantity\" must be a number, got string"_s;
    QTest::newRow("description as number")
        << QByteArray(R"({"description": 5})") << u"\"description\" must be a string, got number"_s;
    QTest::newRow("comment as list") << QByteArray(R"({"comment": ["x"]})")
                                     << u"\"comment\" must be a string, got array"_s;
}

void TestOrderAdapter::readsMetadataStrictly() {
    QFETCH(QByteArray, metadata);
    QFETCH(QString, message);
    const OrderItem item{.id = u"1-1"_s, .itemNumber = 1, .metadata = parseJson(metadata)};
    try {
        const RukOrder order = OrderAdapter::toRukOrder({.invoiceId = u"1"_s, .items = {item}});
        // Reached when nothing was thrown, which is right just for rows with an empty message.
        QVERIFY2(message.isEmpty(), "the order converted");
        QVERIFY(!order.items.value(0).rukPrinted);
    } catch (const FormatError &error) {
        // The empty check is needed because contains() is true for an empty text; without it an
        // unexpected error would pass in the rows that should convert.
        QVERIFY2(!message.isEmpty() && error.message().contains(message), qPrintable(error.message()));
    }
}

// The moc output is included below because a Q_OBJECT class declared in a .cpp file needs its
// generated code in the same translation unit.
KORDAL_TEST_MAIN(TestOrderAdapter)
#include "tst_order_adapter.moc"
