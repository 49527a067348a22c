/*
 * Checks the two parts of order notifications that work on values alone: writing an item's message
 * state into its metadata, and deciding whether an order's primary action is shown. Both are
 * called directly with input built in memory, so there is no fixture. The rows hold JSON and times
 * as text, which the tests parse before the call and compare as text or as a whole state
 * afterwards.
 */
#include "models/order_item_notification_metadata.h"
#include "services/order_notifications/order_notification_service.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Lets a row write "no time" as an empty string.
std::optional<DateTime> timeOrNone(const QString &text) {
    return text.isEmpty() ? std::nullopt : DateTime::parse(text);
}

// Lines of the form {price, ready}.
Order orderWithLines(const QList<std::pair<double, bool>> &lines) {
    Order order{.id = u"A1"_s, .invoiceId = u"1"_s};
    for (const auto &[price, ready] : lines) {
        // Counted before the append, so numbers start at 1: {{10, true}, {5, false}} gives item 1
        // at price 10, ready, and item 2 at price 5, not ready.
        const qint64 number = order.items.size() + 1;
        order.items.append({.id = OrderItem::generateId(order.id, number),
                            .orderId = order.id,
                            .itemNumber = number,
                            .quantity = 1,
                            .price = price,
                            .isReady = ready});
    }
    return order;
}

} // namespace

class TestOrderNotifications : public QObject {
    Q_OBJECT

private slots:
    void writesMessageStateIntoMetadata_data();
    void writesMessageStateIntoMetadata();
    void buildsPrimaryActionState_data();
    void buildsPrimaryActionState();
    void primaryActionStatePassesOnConversionFailure();
};

void TestOrderNotifications::writesMessageStateIntoMetadata_data() {
    QTest::addColumn<QByteArray>("metadata"); // "null": none
    QTest::addColumn<QString>("status");      // empty: none
    QTest::addColumn<QString>("sentAt");      // empty: none
    QTest::addColumn<QString>("failedAt");    // empty: none
    QTest::addColumn<QString>("written");

    // A time without fractions is written with three digits, so "10:00:00" comes out as
    // "10:00:00.000".
    QTest::newRow("no metadata, sent")
        << QByteArray("null") << u"sent"_s << u"2024-12-31T10:00:00"_s << QString()
        << uR"({"customer_sms_status":"sent","customer_sms_sent_at":"2024-12-31T10:00:00.000"})"_s;
    // The status keeps its place after "comment", the old sent time goes, and the failure time is
    // added. ".5Z" becomes ".500Z" with its UTC mark kept.
    QTest::newRow("pending becomes failed in place")
        << QByteArray(
               R"({"comment":"x","customer_sms_status":"pending","customer_sms_sent_at":"2024-12-31T09:00:00"})")
        << u"failed"_s << QString() << u"2024-12-31T10:00:00.5Z"_s
        << uR"({"comment":"x","customer_sms_status":"failed","customer_sms_failed_at":"2024-12-31T10:00:00.500Z"})"_s;
    // Statuses are matched by exact case, so "SENT" is unknown. The old status and its time are
    // both removed, and the unrelated key "a" stays.
    QTest::newRow("unknown status removes the state")
        << QByteArray(R"({"customer_sms_status":"sent","customer_sms_sent_at":"2024-12-31T09:00:00","a":1})")
        << u"SENT"_s << QString() << QString() << uR"({"a":1})"_s;
    // An array cannot hold the keys, so it is replaced by a new object.
    QTest::newRow("metadata that is no object") << QByteArray("[1]") << u"pending"_s << QString() << QString()
                                                << uR"({"customer_sms_status":"pending"})"_s;
}

void TestOrderNotifications::writesMessageStateIntoMetadata() {
    QFETCH(QByteArray, metadata);
    QFETCH(QString, status);
    QFETCH(QString, sentAt);
    QFETCH(QString, failedAt);
    QFETCH(QString, written);
    const Json given = parseJson(metadata);
    // JSON null stands for an item that has no metadata at all.
    const std::optional<Json> original = given.is_null() ? std::nullopt : std::optional(given);
    const Json updated =
        OrderItemNotificationMetadata::withStatus(original, timeOrNone(failedAt), timeOrNone(sentAt),
                                                  status.isEmpty() ? std::nullopt : std::optional(status));
    // Compares the dumped text, so the order of the keys counts as well.
    QCOMPARE(dumpJsonText(updated), written);
}

// `shown` is the expected value of both visible and enabled.
void TestOrderNotifications::buildsPrimaryActionState_data() {
    QTest::addColumn<Order>("order");
    QTest::addColumn<bool>("allowClose");
    QTest::addColumn<bool>("shown");

    // An order without lines does not count as all ready, though no line is unready; only allowing
    // it to be closed shows the action.
    QTest::newRow("no lines") << orderWithLines({}) << false << false;
    QTest::newRow("no lines, closing allowed") << orderWithLines({}) << true << true;
    QTest::newRow("all ready") << orderWithLines({{10, true}, {0, true}}) << false << true;
    QTest::newRow("one not ready") << orderWithLines({{10, true}, {5, false}}) << false << false;
    QTest::newRow("one not ready, closing allowed")
        << orderWithLines({{10, true}, {5, false}}) << true << true;
    // The discount line is ready, but with no other line there is nothing to hand over.
    QTest::newRow("only a discount line") << orderWithLines({{-5, true}}) << false << false;
    // The line at 10 is ready and the line at -5 is left out, so its unready flag does not hide
    // the action.
    QTest::newRow("discount line not ready is ignored")
        << orderWithLines({{10, true}, {-5, false}}) << false << true;
}

void TestOrderNotifications::buildsPrimaryActionState() {
    QFETCH(Order, order);
    QFETCH(bool, allowClose);
    QFETCH(bool, shown);
    // The kind is the same in every row; only visibility changes.
    const OrderPrimaryActionState expected{
        .kind = OrderPrimaryActionKind::finalFlow, .visible = shown, .enabled = shown};
    QCOMPARE(OrderNotificationService::buildPrimaryActionState(order, allowClose), expected);
}

void TestOrderNotifications::primaryActionStatePassesOnConversionFailure() {
    Order order = orderWithLines({{10, true}});
    // A description has to be text, so the number 5 cannot be converted.
    order.items[0].metadata = parseJson(QByteArray(R"({"description": 5})"));
    // Closing is allowed here, which would show the action whatever the lines say, yet the error
    // must still come through.
    QVERIFY_THROWS_EXCEPTION(FormatError, OrderNotificationService::buildPrimaryActionState(order, true));
}

KORDAL_TEST_MAIN(TestOrderNotifications)
#include "tst_order_notifications.moc"
