/*
 * Checks reading a whole order from JSON in the older and newer formats, writing it back in the
 * older one, and the rules applied on the way: phone selection, defaults, preparation lines and
 * copying. Most tests go through readOrder and then inspect either the written JSON or the
 * resulting fields. Two tables belong together: readsFieldsLeniently lists odd input that is
 * repaired or dropped, and refusesWholeOrder lists input that raises FormatError. When a reading
 * rule changes, a case may have to move from one to the other.
 */
#include "models/ruk_order.h"
#include "support/test_data.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Lets FormatError through to the caller, which refusesWholeOrder relies on.
RukOrder readOrder(const QByteArray &json) {
    return RukOrder::fromJson(parseJson(json));
}

// Gives a missing text a visible form, so that comparisons tell none from an empty text and
// failures print something readable.
QString orNone(const std::optional<QString> &text) {
    return text.value_or(u"<none>"_s);
}

} // namespace

class TestRukOrder : public QObject {
    Q_OBJECT

private slots:
    void writesOlderFormatAndReadsItBack_data();
    void writesOlderFormatAndReadsItBack();
    void readsFieldsLeniently_data();
    void readsFieldsLeniently();
    void appliesPhoneRule_data();
    void appliesPhoneRule();
    void refusesWholeOrder_data();
    void refusesWholeOrder();
    void takesCurrentTimeWithoutAddedAt();
    void leavesNegativeAndNonNumberTotalsOutOfPreparation();
    void copyWithReplacesOnlyWhatIsGiven();
};

void TestRukOrder::writesOlderFormatAndReadsItBack_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("written");

    // Both inputs are expected in the older format after writing, so an order received in the
    // newer one does not come back under its original keys.
    QTest::newRow("older format") << u"older_order.json"_s << u"older_order_written.json"_s;
    QTest::newRow("newer format with modifiers") << u"newer_order.json"_s << u"newer_order_written.json"_s;
}

void TestRukOrder::writesOlderFormatAndReadsItBack() {
    QFETCH(QString, input);
    QFETCH(QString, written);
    const RukOrder order = readOrder(testDataFile(input));
    // The fixtures end with a newline, which dumpJson does not add.
    const QByteArray text = dumpJson(order.toJson(), 2) + '\n';
    QCOMPARE(text, testDataFile(written));
    // Reading the written text and writing it again must change nothing; otherwise an order would
    // drift a little with each load and save.
    QCOMPARE(dumpJson(RukOrder::fromJson(order.toJson()).toJson(), 2) + '\n', text);
}

void TestRukOrder::readsFieldsLeniently_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("key");
    // The expected value is JSON text, which keeps null, an empty text, 7 and "7" apart.
    QTest::addColumn<QByteArray>("written");

    // OrderNo alone does not select the newer format; Items has to be present as well. Chain is
    // therefore ignored and malvo_id stays empty.
    QTest::newRow("OrderNo without Items is the older format")
        << QByteArray(R"({"OrderNo": "7", "Chain": "c"})") << QByteArray("malvo_id") << QByteArray(R"("")");
    // For that choice the presence of Items is enough, even when it is null. OrderNo is then read,
    // and a number becomes text.
    QTest::newRow("OrderNo as number with Items null") << QByteArray(R"({"OrderNo": 1234, "Items": null})")
                                                       << QByteArray("order_id") << QByteArray(R"("1234")");
    QTest::newRow("newer format document type")
        << QByteArray(R"({"OrderNo": 1, "Items": []})") << QByteArray("doc_type") << QByteArray(R"("order")");
    QTest::newRow("delivery wins over take-away")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "IsDelivery": true, "IsTakeAway": true})")
        << QByteArray("method") << QByteArray(R"("delivery")");
    QTest::newRow("take-away") << QByteArray(R"({"OrderNo": 1, "Items": [], "IsTakeAway": true})")
                               << QByteArray("method") << QByteArray(R"("takeaway")");
    // The text true does not count as a set flag, so neither method flag applies and the default
    // inplace remains.
    QTest::newRow("delivery flag as text")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "IsDelivery": "true"})") << QByteArray("method")
        << QByteArray(R"("inplace")");
    // Date and Time are joined from fixed positions: 12312024 and 235959 give 31 December 2024,
    // 23:59:59. The same pair fills offline_utc and online_utc.
    QTest::newRow("date MMDDYYYY and time HHMMSS")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "Date": "12312024", "Time": "235959"})")
        << QByteArray("offline_utc") << QByteArray(R"("2024-12-31T23:59:59.000")");
    // A date in another layout is dropped and leaves null; it does not refuse the order.
    QTest::newRow("date of ten characters")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "Date": "2024-12-31", "Time": "235959"})")
        << QByteArray("online_utc") << QByteArray("null");
    // 01012024 sent as a number arrives as 1012024, seven digits long. It is not padded, since the
    // fixed positions would no longer fit, and the time becomes null.
    QTest::newRow("date as number loses its leading zero")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "Date": 1012024, "Time": 235959})")
        << QByteArray("online_utc") << QByteArray("null");
    QTest::newRow("date and time as numbers of full length")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "Date": 12312024, "Time": 235959})")
        << QByteArray("online_utc") << QByteArray(R"("2024-12-31T23:59:59.000")");
    QTest::newRow("month 13") << QByteArray(
                                     R"({"OrderNo": 1, "Items": [], "Date": "13312024", "Time": "235959"})")
                              << QByteArray("online_utc") << QByteArray("null");
    // The cashier becomes a worker object with a fixed role, and the number 17 is turned into
    // text. A null cashier gives no worker at all.
    QTest::newRow("cashier as number")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "Cashier": 17})") << QByteArray("worker")
        << QByteArray(R"({"name":"17","role":"cashier"})");
    QTest::newRow("cashier null") << QByteArray(R"({"OrderNo": 1, "Items": [], "Cashier": null})")
                                  << QByteArray("worker") << QByteArray("null");
    // The status implies the flag, so ready for pickup is true although no flag was sent. The row
    // further down expects the same of the older format.
    QTest::newRow("newer format status sets ready for pickup")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "status": "waiting_for_pickup"})")
        << QByteArray("isReadyForPickup") << QByteArray("true");
    // An order without an invoice id takes its order id as one.
    QTest::newRow("invoice id from order id")
        << QByteArray(R"({"order_id": "A7"})") << QByteArray("invoice_id") << QByteArray(R"("A7")");
    QTest::newRow("completed flag as text")
        << QByteArray(R"({"isCompleted": "true"})") << QByteArray("isCompleted") << QByteArray("false");
    QTest::newRow("status alone sets ready for pickup")
        << QByteArray(R"({"status": "waiting_for_pickup"})") << QByteArray("isReadyForPickup")
        << QByteArray("true");
    // The mode is matched with case; an unrecognised one falls back to final_only.
    QTest::newRow("notification mode in upper case")
        << QByteArray(R"({"customer_notification_mode": "IN_PROGRESS"})")
        << QByteArray("customer_notification_mode") << QByteArray(R"("final_only")");
    QTest::newRow("amount text with blanks")
        << QByteArray(R"({"amount": " 12.5 "})") << QByteArray("amount") << QByteArray("12.5");
    // JSON has no way to write nan, so such an amount is read as 0.
    QTest::newRow("amount nan") << QByteArray(R"({"amount": "nan"})") << QByteArray("amount")
                                << QByteArray("0.0");
    // The fraction is cut, giving 12 and not 13.
    QTest::newRow("order number truncated")
        << QByteArray(R"({"global_order_id": 12.9})") << QByteArray("global_order_id") << QByteArray("12");
    // A value outside the qint64 range is clamped to the nearest limit. Converting such a double
    // directly would be undefined behaviour in C++.
    QTest::newRow("order number clamped")
        << QByteArray(R"({"global_order_id": -1e300})") << QByteArray("global_order_id")
        << QByteArray("-9223372036854775808");
    QTest::newRow("order number null is absent")
        << QByteArray(R"({"daily_order_id": null})") << QByteArray("daily_order_id") << QByteArray("null");
    // A list or other non-text value in a text field is kept as its JSON text instead of being
    // lost; 1.0 keeps its fraction.
    QTest::newRow("list in a text field") << QByteArray(R"({"customer_name": ["x", 1.0]})")
                                          << QByteArray("customer_name") << QByteArray(R"("[\"x\",1.0]")");
    // A date without a time is read as midnight.
    QTest::newRow("date with slashes")
        << QByteArray(R"({"online_utc": "2024/12/31"})") << QByteArray("online_utc")
        << QByteArray(R"("2024-12-31T00:00:00.000")");
    // An impossible day gives null and is not rolled over into March.
    QTest::newRow("30 February") << QByteArray(R"({"completedAt": "2024-02-30T10:00"})")
                                 << QByteArray("completedAt") << QByteArray("null");
    // A sale of the wrong type still gives an object with an empty type, whereas a worker of the
    // wrong type gives null.
    QTest::newRow("sale as text") << QByteArray(R"({"sale": "x"})") << QByteArray("sale")
                                  << QByteArray(R"({"type":""})");
    QTest::newRow("worker as text") << QByteArray(R"({"worker": "x"})") << QByteArray("worker")
                                    << QByteArray("null");
    QTest::newRow("currency null") << QByteArray(R"({"currency": null})") << QByteArray("currency")
                                   << QByteArray(R"("ILS")");
    // A null list means no items. An object in the same place refuses the order, as
    // refusesWholeOrder shows.
    QTest::newRow("item list null") << QByteArray(R"({"order": null})") << QByteArray("order")
                                    << QByteArray("[]");
}

void TestRukOrder::readsFieldsLeniently() {
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, written);
    // Just the one key under test is compared, so rows stay independent of the other defaults an
    // order writes.
    QCOMPARE(dumpJson(readOrder(json).toJson()[key.toStdString()]), written);
}

void TestRukOrder::appliesPhoneRule_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("customerPhone");
    QTest::addColumn<QString>("phoneIndexed");
    QTest::addColumn<QString>("phoneNumber");

    // Must be the same text that orNone returns for a missing value.
    const QString none = u"<none>"_s;
    // For INMANAGE the number ends up in phoneIndexed and customerPhone is left empty, even though
    // it was sent as the customer phone.
    QTest::newRow("INMANAGE with only the customer phone")
        << QByteArray(R"({"source": "INMANAGE", "customer_phone": "0521111111"})") << none << u"0521111111"_s
        << u"0521111111"_s;
    QTest::newRow("no source with only the indexed phone")
        << QByteArray(R"({"phone_indexed": "0521111111"})") << none << u"0521111111"_s << u"0521111111"_s;
    // Without a source, an indexed phone is enough to treat the order the same way; 0532222222
    // stays and the customer phone is dropped.
    QTest::newRow("no source with both phones")
        << QByteArray(R"({"customer_phone": "0521111111", "phone_indexed": "0532222222"})") << none
        << u"0532222222"_s << u"0532222222"_s;
    // With another source both numbers are kept, and phoneNumber() prefers the indexed one.
    QTest::newRow("other source keeps both")
        << QByteArray(R"({"source": "WEB", "customer_phone": "0521111111", "phone_indexed": "0532222222"})")
        << u"0521111111"_s << u"0532222222"_s << u"0532222222"_s;
    // Empty texts turn into none, so code can test for a phone without also checking for an empty
    // one.
    QTest::newRow("empty phones become none")
        << QByteArray(R"({"source": "WEB", "customer_phone": "", "phone_indexed": ""})") << none << none
        << none;
    // A JSON number cannot carry a leading zero, and none is put back: the phone stays 521111111.
    QTest::newRow("phone as a JSON number") << QByteArray(R"({"source": "WEB", "customer_phone": 521111111})")
                                            << u"521111111"_s << none << u"521111111"_s;
    // With no phone field at all, a mobile number inside the customer name is used. It goes to
    // customerPhone here, but to phoneIndexed for an INMANAGE order.
    QTest::newRow("mobile in the name")
        << QByteArray(R"({"customer_name": "דנה 0501234567"})") << u"0501234567"_s << none << u"0501234567"_s;
    // The international prefix is replaced by 0, so +972501234567 becomes 0501234567.
    QTest::newRow("+972 in the name")
        << QByteArray(R"({"customer_name": "+972501234567"})") << u"0501234567"_s << none << u"0501234567"_s;
    QTest::newRow("name without digits")
        << QByteArray(R"({"customer_name": "Dana"})") << none << none << none;
    QTest::newRow("indexed order takes the name's phone as indexed")
        << QByteArray(R"({"source": "INMANAGE", "customer_name": "Avi 0501234567"})") << none
        << u"0501234567"_s << u"0501234567"_s;
    // The rule works on the newer key names as well, with Source and CustomerPhone in place of the
    // older keys.
    QTest::newRow("newer format INMANAGE")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "Source": "INMANAGE", "CustomerPhone": "0521111111"})")
        << none << u"0521111111"_s << u"0521111111"_s;
    QTest::newRow("newer format phone in the name")
        << QByteArray(R"({"OrderNo": 1, "Items": [], "CustomerName": "Avi 0521111111"})") << u"0521111111"_s
        << none << u"0521111111"_s;
}

void TestRukOrder::appliesPhoneRule() {
    QFETCH(QByteArray, json);
    QFETCH(QString, customerPhone);
    QFETCH(QString, phoneIndexed);
    QFETCH(QString, phoneNumber);
    const RukOrder order = readOrder(json);
    QCOMPARE(orNone(order.customerPhone), customerPhone);
    QCOMPARE(orNone(order.phoneIndexed), phoneIndexed);
    QCOMPARE(orNone(order.phoneNumber()), phoneNumber);
}

void TestRukOrder::refusesWholeOrder_data() {
    QTest::addColumn<QByteArray>("json");
    // A fragment of the message is enough, so some rows give the full path to the bad value and
    // others just its end.
    QTest::addColumn<QString>("message");

    QTest::newRow("not an object") << QByteArray("[]") << u"An order must be a JSON object, got array"_s;
    QTest::newRow("item list an object")
        << QByteArray(R"({"order": {}})") << u"\"order\" must be an array, got object"_s;
    QTest::newRow("item not an object")
        << QByteArray(R"({"order": [1]})") << u"\"order\"[0] must be an object, got number"_s;
    QTest::newRow("global order id as text") << QByteArray(R"({"global_order_id": "12"})")
                                             << u"\"global_order_id\" must be a number, got string"_s;
    // A flag is not converted to 1. Together with the null row in readsFieldsLeniently this means
    // that null is absent, but another type is an error.
    QTest::newRow("daily order id as flag")
        << QByteArray(R"({"daily_order_id": true})") << u"\"daily_order_id\" must be a number, got boolean"_s;
    // The first line is valid and the second is not, yet nothing of the order is read. Positions
    // in the path count from 0, so the second line is shown as [1].
    QTest::newRow("quantity as text") << QByteArray(R"({"order": [{}, {"quantity": "2"}]})")
                                      << u"\"order\"[1]: \"quantity\" must be a number, got string"_s;
    QTest::newRow("item number as text") << QByteArray(R"({"order": [{"itemNumber": "3"}]})")
                                         << u"\"order\"[0]: \"itemNumber\" must be a number, got string"_s;
    QTest::newRow("questions a list") << QByteArray(R"({"order": [{"questions": []}]})")
                                      << u"\"order\"[0]: \"questions\" must be an object, got array"_s;
    QTest::newRow("mandatory questions an object")
        << QByteArray(R"({"order": [{"questions": {"mandatory": {}}}]})")
        << u"\"order\"[0]: \"mandatory\" must be an array, got object"_s;
    // Each level adds its key and position to the front of the message, which leads from the order
    // down to the single answer.
    QTest::newRow("answer not an object")
        << QByteArray(R"({"order": [{"questions": {"optional": [{"aligned_items": [1]}]}}]})")
        << u"\"order\"[0]: \"optional\"[0]: \"aligned_items\"[0] must be an object, got number"_s;
    QTest::newRow("answer quantity as text")
        << QByteArray(R"({"order": [{"questions": {"optional": [{"aligned_items": [{"quantity": "1"}]}]}}]})")
        << u"\"aligned_items\"[0]: \"quantity\" must be a number, got string"_s;
    QTest::newRow("ingredients a text") << QByteArray(R"({"order": [{"ingredients": "onion"}]})")
                                        << u"\"ingredients\" must be an array, got string"_s;
    QTest::newRow("Items an object") << QByteArray(R"({"OrderNo": 1, "Items": {}})")
                                     << u"\"Items\" must be an array, got object"_s;
    QTest::newRow("modifier not an object")
        << QByteArray(R"({"OrderNo": 1, "Items": [{"Modifiers": ["x"]}]})")
        << u"\"Items\"[0]: \"Modifiers\"[0] must be an object, got string"_s;
    QTest::newRow("Quantity as text") << QByteArray(R"({"OrderNo": 1, "Items": [{"Quantity": "2"}]})")
                                      << u"\"Quantity\" must be a number, got string"_s;
    // The line is recognised as newer by its Code, Name and Price, so the message names
    // ItemNumber, while the path still starts at the older list key.
    QTest::newRow("newer line in an older order")
        << QByteArray(R"({"order": [{"Code": "1", "Name": "x", "Price": 1, "ItemNumber": "3"}]})")
        << u"\"order\"[0]: \"ItemNumber\" must be a number, got string"_s;
}

void TestRukOrder::refusesWholeOrder() {
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    try {
        readOrder(json);
        // Reached when no error was thrown; the row then fails, whatever was read.
        QFAIL("the order was read");
    } catch (const FormatError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

void TestRukOrder::takesCurrentTimeWithoutAddedAt() {
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    // An addedAt that cannot be read counts as missing, and the order gets the current local time
    // instead of being refused.
    const RukOrder order = readOrder(R"({"invoice_id": "1", "addedAt": "soon"})");
    QVERIFY(!order.addedAt.isUtc());
    QVERIFY(order.addedAt.toQDateTime() >= before);
    // The upper bound is taken after reading, so the time must have been set during this call.
    QVERIFY(order.addedAt.toQDateTime() <= QDateTime::currentDateTime());
}

void TestRukOrder::leavesNegativeAndNonNumberTotalsOutOfPreparation() {
    // Expected totals are 10 for main, 10 - 15 = -5 for combo, 0 for free and -3 for discount. A
    // total of zero stays in preparation and a negative one does not. In the last line -1e308 × 10
    // leaves the range of a double, so no usable total results. Both total < 0 and total >= 0 are
    // false for a value that is not a number, so a filter that just rejects negative totals would
    // let one in.
    const RukOrder order = readOrder(R"({"order": [
        {"name": "main", "selected_price": 10},
        {"name": "combo", "selected_price": 10, "questions": {"mandatory": [
            {"aligned_items": [{"selected_price": -15, "included": true}]}]}},
        {"name": "free", "selected_price": 0},
        {"name": "discount", "selected_price": -3},
        {"name": "overflow", "selected_price": 1e308, "quantity": 10, "questions": {"optional": [
            {"aligned_items": [{"selected_price": -1e308, "quantity": 10, "included": true}]}]}}
    ]})");
    QStringList names;
    for (const RukItem &item : order.preparationItems())
        names.append(item.name);
    // The remaining lines are expected in the order in which they arrived.
    QCOMPARE(names, QStringList({u"main"_s, u"free"_s}));
}

void TestRukOrder::copyWithReplacesOnlyWhatIsGiven() {
    RukOrder order = readOrder(testDataFile(u"older_order.json"_s));
    order.orderReadySmsSentAt = DateTime::parse(u"2024-12-31T10:30:00"_s);
    // Without changes the copy must write exactly the same JSON.
    QCOMPARE(dumpJson(order.copyWith({}).toJson()), dumpJson(order.toJson()));
    // Named fields replace the old values, and the checks below make sure that the rest is carried
    // over, including the message time set above.
    const RukOrder closed = order.copyWith({.isCompleted = true, .status = u"delivered"_s});
    QVERIFY(closed.isCompleted);
    QCOMPARE(closed.status, u"delivered"_s);
    QVERIFY(closed.orderReadySmsSentAt == order.orderReadySmsSentAt);
    QCOMPARE(closed.customerPhone, order.customerPhone);
    QCOMPARE(closed.items.size(), order.items.size());
}

KORDAL_TEST_MAIN(TestRukOrder)
#include "tst_ruk_order.moc"
