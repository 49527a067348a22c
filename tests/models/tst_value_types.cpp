/*
 * Checks the small text-based value types: message status, customer notification mode and the name
 * of a primary action kind. The first two take an optional text and match it exactly, but differ
 * on unknown input: a status becomes none, while a mode becomes final_only. Code that stores
 * either value can therefore see whether a status was unknown, but not whether a mode was.
 */
#include "models/customer_sms_status.h"
#include "models/order_customer_notification_mode.h"
#include "models/order_primary_action_state.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestValueTypes : public QObject {
    Q_OBJECT

private slots:
    void recognisesSmsStatus_data();
    void recognisesSmsStatus();
    void recognisesNotificationMode_data();
    void recognisesNotificationMode();
    void namesPrimaryActionKind();
};

void TestValueTypes::recognisesSmsStatus_data() {
    // The column holds an optional, so a missing status is a case of its own and needs no empty
    // text to stand for it.
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<std::optional<QString>>("normalized");

    QTest::newRow("sent") << std::optional(u"sent"_s) << true << false << std::optional(u"sent"_s);
    QTest::newRow("failed") << std::optional(u"failed"_s) << false << true << std::optional(u"failed"_s);
    // pending is a known status and is kept, although it counts as neither sent nor failed.
    QTest::newRow("pending") << std::optional(u"pending"_s) << false << false << std::optional(u"pending"_s);
    // Neither case nor blanks are adjusted before matching, so Sent and a sent with a trailing
    // blank are both dropped.
    QTest::newRow("Sent with a capital")
        << std::optional(u"Sent"_s) << false << false << std::optional<QString>();
    QTest::newRow("sent with a blank")
        << std::optional(u"sent "_s) << false << false << std::optional<QString>();
    QTest::newRow("none") << std::optional<QString>() << false << false << std::optional<QString>();
}

void TestValueTypes::recognisesSmsStatus() {
    QFETCH(std::optional<QString>, status);
    QFETCH(bool, sent);
    QFETCH(bool, failed);
    QFETCH(std::optional<QString>, normalized);
    QCOMPARE(CustomerSmsStatus::isSent(status), sent);
    QCOMPARE(CustomerSmsStatus::isFailed(status), failed);
    QVERIFY(CustomerSmsStatus::normalize(status) == normalized);
}

void TestValueTypes::recognisesNotificationMode_data() {
    QTest::addColumn<std::optional<QString>>("mode");
    // A plain text suffices here, because normalizing a mode gives a value even for missing input.
    QTest::addColumn<QString>("normalized");

    QTest::newRow("in progress") << std::optional(u"in_progress"_s) << u"in_progress"_s;
    QTest::newRow("final only") << std::optional(u"final_only"_s) << u"final_only"_s;
    QTest::newRow("words with a blank") << std::optional(u"in progress"_s) << u"final_only"_s;
    QTest::newRow("upper case") << std::optional(u"IN_PROGRESS"_s) << u"final_only"_s;
    QTest::newRow("none") << std::optional<QString>() << u"final_only"_s;
}

void TestValueTypes::recognisesNotificationMode() {
    QFETCH(std::optional<QString>, mode);
    QFETCH(QString, normalized);
    QCOMPARE(OrderCustomerNotificationMode::normalize(mode), normalized);
    // isInProgress gets the raw mode, not the normalized one, and both must agree on it;
    // IN_PROGRESS in upper case is therefore not in progress.
    QCOMPARE(OrderCustomerNotificationMode::isInProgress(mode), normalized == u"in_progress"_s);
}

void TestValueTypes::namesPrimaryActionKind() {
    // The text includes the type name and a dot before the value, so renaming either one changes
    // the expected result.
    QCOMPARE(toText(OrderPrimaryActionKind::finalFlow), u"OrderPrimaryActionKind.finalFlow"_s);
}

KORDAL_TEST_MAIN(TestValueTypes)
#include "tst_value_types.moc"
