/*
 * Compares the JSON text an order writes through JsonTextWriter with the dump of the tree its
 * toJson() builds. The orders come from stored test files, from the adapter for the newer format,
 * or from helpers that set awkward values. The writer puts its output into a list of byte arrays
 * owned by the caller, which is joined before the comparison. The last test writes enough text to
 * need a second part.
 */
#include "models/json_text_writer.h"
#include "models/order.h"
#include "models/order_adapter.h"
#include "models/ruk_order.h"
#include "support/test_data.h"
#include "support/test_main.h"

#include <QFile>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

Order storedOrder(const QString &file) {
    return Order::fromJson(parseJson(testDataFile(file)));
}

// An intake order of the newer format as the adapter stores it.
Order adaptedOrder(const QString &file) {
    return OrderAdapter::fromRukOrder(RukOrder::fromJson(parseJson(testDataFile(file))));
}

// The parse result is dereferenced unchecked, so the text must be a valid time.
DateTime at(const char *text) {
    return *DateTime::parse(QString::fromLatin1(text));
}

// Every optional part filled, texts that need escapes, numbers of every kind JSON knows.
Order oddOrder() {
    Order order = storedOrder(u"older_order_stored.json"_s);
    order.malvoId = u"m\"1\\"_s;
    // Besides Hebrew, the name holds two control characters with short escapes, U+0001, which JSON
    // allows only in escaped form, U+007F, which may stand as it is, and an emoji that takes two
    // UTF-16 units.
    order.customerName = u"דנה\n\t\u0001\u007f 😀"_s;
    order.customerPhone = QString();
    order.posName = u"</script>"_s;
    order.amount = -0.0;
    order.completedAt = at("2025-03-01T10:00:00.000001Z");
    order.progressReadyItemNumbers = u"1,2"_s;
    order.rawJson = parseJson(testDataFile(u"odd_raw_json.json"_s));
    if (!order.items.isEmpty()) {
        order.items[0].metadata =
            parseJson(QByteArray(R"({"customer_sms_status":"sent","deep":{"a":[1,{"b":2}]}})"));
        order.items[0].routingName = u"Grill, Bar"_s;
        order.items[0].customerSmsStatus = u"sent"_s;
        // This time has milliseconds and no zone, the next whole seconds in UTC, and completedAt
        // above has microseconds, so the times differ in both precision and zone.
        order.items[0].customerSmsSentAt = at("2025-03-01T10:00:00.123");
        order.items[0].customerSmsFailedAt = at("2025-03-01T10:00:00Z");
        // The lowest 64-bit integer, -9223372036854775808, has no positive counterpart in its
        // type, so writing a minus sign and then the negated value would overflow.
        order.items[0].quantity = std::numeric_limits<qint64>::min();
        order.items[0].price = 1e-7;
    }
    return order;
}

Order orderWithNumber(double amount) {
    Order order = adaptedOrder(u"newer_order.json"_s);
    order.amount = amount;
    // With the raw JSON and the items gone, the amount alone sets one of these orders apart from
    // another.
    order.rawJson.reset();
    order.items.clear();
    return order;
}

QByteArray textOf(const QList<Order> &orders) {
    QList<QByteArray> parts;
    JsonTextWriter writer(parts);
    writer.beginArray();
    for (const Order &order : orders)
        order.writeJson(writer);
    writer.endArray();
    return parts.join();
}

} // namespace

// The text writer must give, byte for byte, what dumping the record's JSON tree gives: the order
// answers of the server are written with it.
class TestJsonTextWriter : public QObject {
    Q_OBJECT

private slots:
    void writesWhatTheTreeDumps_data();
    void writesWhatTheTreeDumps();
    void writesListsAsTheTreeDumps();
    void writesLongTextInParts();
};

void TestJsonTextWriter::writesWhatTheTreeDumps_data() {
    QTest::addColumn<Order>("order");
    QTest::newRow("a stored order of the older format") << storedOrder(u"older_order_stored.json"_s);
    QTest::newRow("an order of the newer format") << adaptedOrder(u"newer_order.json"_s);
    QTest::newRow("a default order") << Order();
    QTest::newRow("escapes, zones and numbers of every kind") << oddOrder();
    // JSON has no number for NaN or infinity. These rows fix no text of their own but ask that the
    // writer gives what the tree dump gives.
    QTest::newRow("an amount that is not a number")
        << orderWithNumber(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("an infinite amount") << orderWithNumber(std::numeric_limits<double>::infinity());
    QTest::newRow("the largest amount") << orderWithNumber(std::numeric_limits<double>::max());
    QTest::newRow("a whole amount") << orderWithNumber(12.0);
}

void TestJsonTextWriter::writesWhatTheTreeDumps() {
    QFETCH(Order, order);
    QList<QByteArray> parts;
    JsonTextWriter writer(parts);
    order.writeJson(writer);
    QCOMPARE(parts.join(), dumpJson(order.toJson()));
}

void TestJsonTextWriter::writesListsAsTheTreeDumps() {
    const QList<Order> orders = {storedOrder(u"older_order_stored.json"_s), oddOrder(), Order()};
    Json list = Json::array();
    for (const Order &order : orders)
        list.push_back(order.toJson());
    QCOMPARE(textOf(orders), dumpJson(list));
    // An empty list must still give both brackets.
    QCOMPARE(textOf({}), QByteArray("[]"));
}

// A text longer than a part comes in parts of at most that size, the same bytes joined.
void TestJsonTextWriter::writesLongTextInParts() {
    // 1 << 20 is 1048576 newlines. In JSON each becomes a backslash and an n, so one such text
    // takes 2097152 bytes plus its two quotes.
    const QString line(1 << 20, u'\n');
    QList<QByteArray> parts;
    Json list = Json::array();
    {
        JsonTextWriter writer(parts);
        writer.beginArray();
        // The step is the escaped size, with quotes and commas left uncounted. The loop ends once
        // written is above partBytes, so the texts alone overfill one part.
        for (qsizetype written = 0; written <= JsonTextWriter::partBytes; written += 2 * line.size()) {
            writer.value(toJson(line));
            list.push_back(toJson(line));
        }
        writer.endArray();
    }
    QCOMPARE(parts.size(), 2);
    QVERIFY(parts.constFirst().size() <= JsonTextWriter::partBytes);
    QCOMPARE(parts.join(), dumpJson(list));
}

KORDAL_TEST_MAIN(TestJsonTextWriter)
#include "tst_json_text_writer.moc"
