/*
 * Checks how a single order line and its questions, answers and ingredients are read from JSON,
 * priced, written back and copied. JSON text is parsed and handed to RukItem, Question or SubItem
 * directly, without an order around it, so a failure points at the line code itself. The data rows
 * cover lenient input, such as numbers sent as text, as well as the older and newer key names.
 */
#include "models/ruk_item.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

RukItem readItem(const QByteArray &json) {
    return RukItem::fromJson(parseJson(json));
}

} // namespace

class TestRukItem : public QObject {
    Q_OBJECT

private slots:
    void addsChosenAnswersToTotal_data();
    void addsChosenAnswersToTotal();
    void readsAnswerPrice_data();
    void readsAnswerPrice();
    void readsAnswerCount_data();
    void readsAnswerCount();
    void readsLineFields();
    void readsItsOwnOutput();
    void copyWithKeepsMessageTimes();
};

void TestRukItem::addsChosenAnswersToTotal_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("total");

    // An answer is multiplied by its own quantity and then by that of the line: 2 × (10 + 3 × 2) =
    // 32. Counting the answer once per order would give 26.
    QTest::newRow("answer counted per line")
        << QByteArray(R"({"quantity": 2, "selected_price": 10, "questions": {"mandatory": [
               {"aligned_items": [{"selected_price": 3, "quantity": 2, "included": true}]}]}})")
        << 32.0;
    // An answer with included false adds nothing, which leaves 2 × 10 = 20.
    QTest::newRow("answer not chosen")
        << QByteArray(R"({"quantity": 2, "selected_price": 10, "questions": {"mandatory": [
               {"aligned_items": [{"selected_price": 3, "quantity": 2, "included": false}]}]}})")
        << 20.0;
    // The missing quantities count as 1, so the total is 5 + 1.5 = 6.5. The 100 on the question
    // and the 9 on the ingredient are left out, even though the ingredient is included.
    QTest::newRow("question price and ingredients do not count")
        << QByteArray(R"({"selected_price": 5, "questions": {"optional": [
               {"selected_price": 100, "aligned_items": [{"selected_price": 1.5, "included": true}]}]},
               "ingredients": [{"selected_price": 9, "included": true}]})")
        << 6.5;
}

void TestRukItem::addsChosenAnswersToTotal() {
    QFETCH(QByteArray, json);
    QFETCH(double, total);
    QCOMPARE(readItem(json).totalPrice(), total);
}

void TestRukItem::readsAnswerPrice_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("price");

    // selected_price comes first; when it is null or absent, price is used, either as a value or
    // as an object with one price per method.
    QTest::newRow("selected price") << QByteArray(R"({"selected_price": 3, "price": 99})") << 3.0;
    QTest::newRow("selected price as text") << QByteArray(R"({"selected_price": "7.5"})") << 7.5;
    QTest::newRow("unparseable text") << QByteArray(R"({"selected_price": "abc"})") << 0.0;
    QTest::newRow("price per method, take-away first present")
        << QByteArray(R"({"selected_price": null, "price": {"ta": 12, "delivery": 14}})") << 12.0;
    // A null entry does not end the search through the methods; the next known one is used, here
    // ta with the text 9.
    QTest::newRow("null method skipped") << QByteArray(R"({"price": {"inplace": null, "ta": "9"}})") << 9.0;
    QTest::newRow("pickup as text") << QByteArray(R"({"price": {"pickup": "8"}})") << 8.0;
    // An unknown method is not taken as a substitute, so the price is 0 and not 5.
    QTest::newRow("no known method") << QByteArray(R"({"price": {"web": 5}})") << 0.0;
    QTest::newRow("flag") << QByteArray(R"({"price": true})") << 0.0;
}

void TestRukItem::readsAnswerPrice() {
    QFETCH(QByteArray, json);
    QFETCH(double, price);
    QCOMPARE(SubItem::fromJson(parseJson(json)).price, price);
}

void TestRukItem::readsAnswerCount_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("count");

    // The casts are needed because Qt Test requires the streamed type to match the column type
    // exactly; a plain int would be rejected.
    QTest::newRow("text of digits") << QByteArray(R"({"selectedAnswers": "2"})") << qint64(2);
    QTest::newRow("text of a word") << QByteArray(R"({"selectedAnswers": "two"})") << qint64(0);
    // Reals are cut and not rounded, so 2.9 gives 2. Unusable values give 0 here instead of
    // refusing the line.
    QTest::newRow("real truncated") << QByteArray(R"({"selectedAnswers": 2.9})") << qint64(2);
    QTest::newRow("flag") << QByteArray(R"({"selectedAnswers": true})") << qint64(0);
    QTest::newRow("absent") << QByteArray("{}") << qint64(0);
}

void TestRukItem::readsAnswerCount() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, count);
    QCOMPARE(Question::fromJson(parseJson(json)).selectedAnswers, count);
}

void TestRukItem::readsLineFields() {
    // Covers the fallbacks of the older format: a numeric _id becomes text, itemId serves as the
    // ingredient's id, and a null quantity becomes 1. SENT in upper case is not a known status and
    // is read as none.
    const RukItem older = readItem(R"({"_id": 5, "ingredients": [{"itemId": "i9", "name": "בצל"}],
                                       "customerSmsStatus": "SENT", "quantity": null})");
    QCOMPARE(older.id, u"5"_s);
    QCOMPARE(older.quantity, 1);
    QCOMPARE(older.ingredients.value(0).id, u"i9"_s);
    QVERIFY(!older.customerSmsStatus);
    QVERIFY(!older.itemNumber);

    // Code, Name and Price make a newer-format line wherever it appears.
    const RukItem newer = readItem(R"({"Code": "c1", "Name": "קפה", "Price": "12", "name": "older"})");
    QCOMPARE(newer.id, u"c1"_s);
    QCOMPARE(newer.name, u"קפה"_s);
    QCOMPARE(newer.price, 12.0);
}

void TestRukItem::readsItsOwnOutput() {
    // Nearly each value differs from its default, so a key that is written but not read back would
    // change the second output.
    const RukItem item = readItem(R"({"_id": "1", "name": "x", "quantity": 3, "selected_price": 2.5,
        "descriptionEn": "d", "price_selector": "p", "comment": "c", "isReady": true, "rukPrinted": true,
        "itemNumber": 4, "customerSmsStatus": "failed", "customerSmsFailedAt": "2024-12-31T10:00:00.000001Z",
        "questions": {"mandatory": [{"name": "q", "mandatory": true, "selected_price": 1, "selectedAnswers": 1,
            "aligned_items": [{"_id": "a", "name": "b", "quantity": 2, "selected_price": 0.5, "included": true}]}]},
        "ingredients": [{"_id": "i", "name": "n", "selected_price": 0, "included": true}]})");
    // The two written texts are compared, not the input, because the first reading may already
    // have normalised values.
    QCOMPARE(dumpJsonText(RukItem::fromJson(item.toJson()).toJson()), dumpJsonText(item.toJson()));
    QVERIFY(item.hasCustomerSmsFailure());
    QVERIFY(!item.hasCustomerSmsSent());
}

void TestRukItem::copyWithKeepsMessageTimes() {
    const RukItem item =
        readItem(R"({"customerSmsStatus": "failed", "customerSmsFailedAt": "2024-12-31T10:00"})");
    // Fields left out of the argument keep their value, so changing the status to sent does not
    // clear the earlier failure time. Code that needs the outcome has to look at the status, not
    // at whether customerSmsFailedAt is set.
    const RukItem sent = item.copyWith({.rukPrinted = true, .customerSmsStatus = u"sent"_s});
    QVERIFY(sent.rukPrinted);
    QVERIFY(sent.hasCustomerSmsSent());
    QVERIFY(sent.customerSmsFailedAt == item.customerSmsFailedAt);
    // An empty set of changes must give the same written line.
    QCOMPARE(dumpJsonText(item.copyWith({}).toJson()), dumpJsonText(item.toJson()));
}

KORDAL_TEST_MAIN(TestRukItem)
#include "tst_ruk_item.moc"
