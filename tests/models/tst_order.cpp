/*
 * Checks how an order is read from its stored JSON, written back, copied and compared. Most tests
 * start from two small JSON texts that hold the required keys and add or remove single keys, so
 * that a difference in the result can be traced to one change. Reading is strict: a wrong type or
 * a missing required key must end in a FormatError that names the key, while an absent or null
 * optional value is accepted.
 */
#include "models/order.h"
#include "support/test_data.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// One time has no zone and the other ends in Z; both must come back from toJson() exactly as they
// stand here.
const QByteArray minimalOrder = R"({"id": "A1", "order_id": "A1", "invoice_id": "1",
    "created_at": "2024-12-31T10:00:00.000", "updated_at": "2024-12-31T10:05:00.000Z"})";
// The text must end in its closing brace with nothing after it: the rows below cut off that last
// character with chopped(1) to append another key. The price is left out and reads as 0.0.
const QByteArray minimalItem = R"({"id": "A1-1", "order_id": "A1", "item_number": 1, "item_code": "101",
    "name": "x", "quantity": 2, "created_at": "2024-12-31T10:00:00.000"})";

} // namespace

class TestOrder : public QObject {
    Q_OBJECT

private slots:
    void readsAndWritesStoredForm();
    void writesOptionalKeysOnlyWhenPresent();
    void fillsDefaults();
    void readsStrictly_data();
    void readsStrictly();
    void copyWithKeepsUpdateTime();
    void sameBesideRawJsonLeavesOutOnlyTheRawJson();
};

void TestOrder::readsAndWritesStoredForm() {
    const QByteArray stored = testDataFile(u"older_order_stored.json"_s);
    const Order order = Order::fromJson(parseJson(stored));
    // The comparison is of bytes, so the test file must be indented by two spaces, keep the key
    // order of toJson() and end in one newline.
    QCOMPARE(dumpJson(order.toJson(), 2) + '\n', stored);
    // value(0) gives a default item when the list is empty, so a lost item shows up as a failed
    // comparison instead of an access outside the list.
    QCOMPARE(order.items.value(0).customerSmsStatus, u"sent"_s);
    QVERIFY(order.items.value(0).hasCustomerSmsSent());
    QCOMPARE(order.phoneNumber(), u"0501234567"_s);
}

void TestOrder::writesOptionalKeysOnlyWhenPresent() {
    Json json = parseJson(minimalOrder);
    json["items"] = Json::array({parseJson(minimalItem)});
    const Order order = Order::fromJson(json);
    // Two treatments of an absent value show here. Keys such as malvo_id and completed_at are
    // written as null, while raw_json and the item's metadata and routing_name are left out
    // entirely. The text also fixes the key order and the number form: amount is a real number,
    // 0.0, and quantity an integer, 2.
    QCOMPARE(
        dumpJsonText(order.toJson()),
        uR"({"id":"A1","order_id":"A1","invoice_id":"1","malvo_id":null,"customer_name":null,)"
        uR"("customer_phone":null,"phone_indexed":null,"branch_name":null,"pos_name":null,"amount":0.0,)"
        uR"("currency":"ILS","method":"inplace","status":"preparing","is_completed":false,)"
        uR"("created_at":"2024-12-31T10:00:00.000","updated_at":"2024-12-31T10:05:00.000Z",)"
        uR"("completed_at":null,"order_ready_sms_sent_at":null,"customer_notification_mode":"final_only",)"
        uR"("progress_ready_item_numbers":null,"progress_sms_sent_at":null,"items":[{"id":"A1-1",)"
        uR"("order_id":"A1","item_number":1,"item_code":"101","name":"x","quantity":2,"price":0.0,)"
        uR"("is_ready":false,"ready_at":null,"created_at":"2024-12-31T10:00:00.000"}]})"_s);
}

void TestOrder::fillsDefaults() {
    Json json = parseJson(minimalOrder);
    // A mode the order does not accept is no error, unlike one of a wrong type: it falls back to
    // final_only.
    json["customer_notification_mode"] = "IN_PROGRESS";
    // A null currency takes the same path to its default as the method and status keys, which are
    // absent from the minimal order.
    json["currency"] = nullptr;
    json["is_restored"] = true;
    const Order order = Order::fromJson(json);
    QCOMPARE(order.currency, u"ILS"_s);
    QCOMPARE(order.method, u"inplace"_s);
    QCOMPARE(order.status, u"preparing"_s);
    QCOMPARE(order.customerNotificationMode, u"final_only"_s);
    QVERIFY(order.isRestored);
    // The restored flag is read but not written, so it does not survive a round trip, as the next
    // check shows.
    QVERIFY(!order.toJson().contains("is_restored"));
    QVERIFY(!Order::fromJson(order.toJson()).isRestored);
}

void TestOrder::readsStrictly_data() {
    QTest::addColumn<QByteArray>("changes"); // merged into the minimal order
    QTest::addColumn<QByteArray>("removed"); // a key taken out of it
    QTest::addColumn<QString>("message");    // empty: the order reads

    QTest::newRow("minimal order") << QByteArray("{}") << QByteArray() << QString();
    QTest::newRow("null optional values")
        << QByteArray(
               R"({"malvo_id": null, "amount": null, "completed_at": null, "raw_json": null, "items": null})")
        << QByteArray() << QString();
    QTest::newRow("item with integers") << "{\"items\": [" + minimalItem + "]}" << QByteArray() << QString();
    QTest::newRow("id missing") << QByteArray("{}") << QByteArray("id") << u"\"id\" is missing"_s;
    QTest::newRow("created time missing")
        << QByteArray("{}") << QByteArray("created_at") << u"\"created_at\" is missing"_s;
    QTest::newRow("invoice id null") << QByteArray(R"({"invoice_id": null})") << QByteArray()
                                     << u"\"invoice_id\" must be a string, got null"_s;
    QTest::newRow("amount as text") << QByteArray(R"({"amount": "12"})") << QByteArray()
                                    << u"\"amount\" must be a number, got string"_s;
    QTest::newRow("name as number") << QByteArray(R"({"customer_name": 5})") << QByteArray()
                                    << u"\"customer_name\" must be a string, got number"_s;
    QTest::newRow("completed flag as text") << QByteArray(R"({"is_completed": "true"})") << QByteArray()
                                            << u"\"is_completed\" must be true or false, got string"_s;
    QTest::newRow("time not ISO-8601") << QByteArray(R"({"updated_at": "yesterday"})") << QByteArray()
                                       << u"\"updated_at\" is not an ISO-8601 time"_s;
    QTest::newRow("time as number") << QByteArray(R"({"completed_at": 5})") << QByteArray()
                                    << u"\"completed_at\" must be an ISO-8601 time text, got number"_s;
    QTest::newRow("mode as number") << QByteArray(R"({"customer_notification_mode": 1})") << QByteArray()
                                    << u"\"customer_notification_mode\" must be a string, got number"_s;
    QTest::newRow("raw JSON as text") << QByteArray(R"({"raw_json": "{}"})") << QByteArray()
                                      << u"\"raw_json\" must be an object, got string"_s;
    QTest::newRow("items an object") << QByteArray(R"({"items": {}})") << QByteArray()
                                     << u"\"items\" must be an array, got object"_s;
    // The item now has item_number twice, and the later value is the one that counts. 2.0 is
    // refused although it is whole, because the decimal point makes it a real number in JSON.
    QTest::newRow("item number real")
        << "{\"items\": [" + minimalItem.chopped(1) + ", \"item_number\": 2.0}]}" << QByteArray()
        << u"\"items\"[0]: \"item_number\" must be an integer, got a real number"_s;
    // 9223372036854775808 is 2 to the power of 63, one more than the largest signed 64-bit
    // integer. It must be refused, not wrapped round to a negative number.
    QTest::newRow("item number beyond 64 bits")
        << "{\"items\": [" + minimalItem.chopped(1) + ", \"item_number\": 9223372036854775808}]}"
        << QByteArray() << u"\"item_number\" is beyond the 64-bit range"_s;
    QTest::newRow("item quantity as text")
        << "{\"items\": [" + minimalItem.chopped(1) + ", \"quantity\": \"2\"}]}" << QByteArray()
        << u"\"items\"[0]: \"quantity\" must be an integer, got string"_s;
    QTest::newRow("item metadata a list")
        << "{\"items\": [" + minimalItem.chopped(1) + ", \"metadata\": []}]}" << QByteArray()
        << u"\"metadata\" must be an object, got array"_s;
    // The text has the form of a date, but February has no 30th day, so checking the digits alone
    // would not be enough.
    QTest::newRow("item ready time bad")
        << "{\"items\": [" + minimalItem.chopped(1) + ", \"ready_at\": \"2024-02-30\"}]}" << QByteArray()
        << u"\"ready_at\" is not an ISO-8601 time"_s;
    QTest::newRow("item routing name as list")
        << "{\"items\": [" + minimalItem.chopped(1) + ", \"routing_name\": [\"a\"]}]}" << QByteArray()
        << u"\"routing_name\" must be a string, got array"_s;
}

void TestOrder::readsStrictly() {
    QFETCH(QByteArray, changes);
    QFETCH(QByteArray, removed);
    QFETCH(QString, message);
    Json json = parseJson(minimalOrder);
    // update() replaces a key that is already there and adds one that is not. The removal comes
    // after it and is skipped for the rows with an empty key.
    json.update(parseJson(changes));
    if (!removed.isEmpty())
        json.erase(removed.toStdString());
    try {
        Order::fromJson(json);
        // Reached when reading succeeded, which is right only for rows without a message. An
        // exception of a type other than FormatError is not caught here and fails the test.
        QVERIFY2(message.isEmpty(), "the order was read");
    } catch (const FormatError &error) {
        // The message is searched, not compared whole, since an error inside an item also carries
        // the place, such as "items"[0], in front; some rows leave that prefix out.
        QVERIFY2(!message.isEmpty() && error.message().contains(message), qPrintable(error.message()));
    }
}

void TestOrder::copyWithKeepsUpdateTime() {
    const Order order = Order::fromJson(parseJson(minimalOrder));
    // Fields not named in the argument keep their values. That includes the update time: a new
    // status does not move it, so a caller who wants a new time has to pass one, as below.
    const Order ready = order.copyWith({.status = u"ready"_s});
    QCOMPARE(ready.status, u"ready"_s);
    QVERIFY(ready.updatedAt == order.updatedAt);
    const DateTime later = *DateTime::parse(u"2025-01-01T00:00:00Z"_s);
    QVERIFY(order.copyWith({.updatedAt = later}).updatedAt == later);
    // An empty set of changes must give an order that writes the same text.
    QCOMPARE(dumpJsonText(order.copyWith({}).toJson()), dumpJsonText(order.toJson()));
}

void TestOrder::sameBesideRawJsonLeavesOutOnlyTheRawJson() {
    Order order = Order::fromJson(parseJson(minimalOrder));
    order.items.append(OrderItem::fromJson(parseJson(minimalItem)));
    Order other = order;
    // The minimal order has no raw JSON, so this is the one difference between the two orders:
    // sameBesideRawJson() must overlook it and operator== must not.
    other.rawJson = Json{{"order_id", "A1"}, {"note", "another copy"}};
    QVERIFY(order.sameBesideRawJson(other));
    QVERIFY(!(order == other));
    // The changed orders keep the differing raw JSON, so these checks show that a second
    // difference still counts. copyWith() leaves other as it was, which lets the next check start
    // from the same state.
    QVERIFY(!order.sameBesideRawJson(other.copyWith({.status = u"ready"_s})));
    // The list is a copy, so marking its first item ready does not reach into other.
    QList<OrderItem> items = other.items;
    items[0].isReady = true;
    QVERIFY(!order.sameBesideRawJson(other.copyWith({.items = items})));
    // This changes other itself, so it has to come last: the checks above need an order that
    // differs from the first in its raw JSON alone.
    other.customerName = u"Dana"_s;
    QVERIFY(!order.sameBesideRawJson(other));
}

KORDAL_TEST_MAIN(TestOrder)
#include "tst_order.moc"
