/*
 * Runs the order notification service against a database-backed repository, with a fake sender and
 * a fixed clock in place of the outside world. The usual path is to save an order, read it back,
 * hand that copy to the service, and then compare the sender's recorded calls, the stored order
 * and the "sms" log entries. The fixture is rebuilt for every data row, so no row sees another's
 * orders or calls. Two tests build a second service on the same repository to check that a final
 * message goes out once even when the services do not share a sender.
 */
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "models/order_item_notification_metadata.h"
#include "services/logs/log_service.h"
#include "services/order_notifications/order_notification_service.h"
#include "support/coro_test.h"
#include "support/fake_order_sms_sender.h"
#include "support/fixed_routing_lookup.h"
#include "support/order_samples.h"
#include "support/statement_trace.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QCoroSignal>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every time the service writes comes from its clock.
const DateTime now = sampleTime(30);
// Must stay the ISO text of `now`: stored times and log details are compared with it as strings,
// so the two constants change together.
const QString nowText = u"2025-03-01T10:30:00.000"_s;

// Stored as "A1" with the invoice id "inv-A1", three items "שקשוקה 1" to "שקשוקה 3", a phone number,
// every item ready.
Order readyStoredOrder() {
    // This order is due for a final message as it stands. The rows for messages that are not due
    // start from it and spoil one condition each.
    Order order = sampleOrder(u"A1"_s, sampleTime(0), 3);
    order.customerPhone = u"0501234567"_s;
    for (OrderItem &item : order.items)
        item.isReady = true;
    return order;
}

// Items 1 and 2 of three ready, item 1 announced, progress messages on.
Order progressOrder() {
    // Item 2 is the only item both ready and not yet announced, which is what makes a progress
    // message due.
    Order order = readyStoredOrder();
    // Positions count from 0 and item numbers from 1, so this is item 3. While it is unready the
    // order is incomplete and the final message is not due.
    order.items[2].isReady = false;
    order.customerNotificationMode = u"in_progress"_s;
    order.progressReadyItemNumbers = u"1"_s;
    return order;
}

// Works on its own copy, so the order passed in keeps its phone number. The number becomes absent
// here, which is a different case from a number that is present but empty.
Order withoutPhone(Order order) {
    order.customerPhone.reset();
    return order;
}

// Item 2's message state as its metadata records it, the form the repository reads back.
Order withItemState(Order order, const QString &status, const std::optional<DateTime> &sentAt,
                    const std::optional<DateTime> &failedAt) {
    OrderItem &item = order.items[1];
    // withStatus takes the failure time before the sent time, the reverse of this helper's own
    // parameters. Both are optional times, so a swap would compile.
    item.metadata = OrderItemNotificationMetadata::withStatus(item.metadata, failedAt, sentAt, status);
    return order;
}

// No time becomes an empty string, so a test row can state "no time expected" as QString() in a
// text column.
QString isoOrEmpty(const std::optional<DateTime> &time) {
    return time ? time->toIsoString() : QString();
}

// "level | message | details" of every "sms" entry, newest first.
QStringList smsEntries() {
    // An entry without details still gets its last separator, so every line has the same three
    // parts.
    QStringList entries;
    for (const LogEntry &entry : LogService().getSmsLogs())
        entries << entry.level + u" | "_s + entry.message + u" | "_s + entry.details.value_or(QString());
    return entries;
}

// Names the three ways of sending, so that one data-driven test can put each of them through
// run().
enum class Flow { finalReady, progress, readyItem };

} // namespace

// Qt Test feeds the rows of each `_data` slot to the slot of the same name and calls init() and
// cleanup() around every row. The coroutine helpers take orders by value, because a coroutine
// keeps its own copy of a value parameter across suspensions while a reference could outlive its
// target.
class TestOrderNotificationService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sendsFinalMessageOnce_data();
    void sendsFinalMessageOnce();
    void sendsNoFinalMessageWhenNotDue_data();
    void sendsNoFinalMessageWhenNotDue();
    void triesFinalMessageAgainAfterRefusal();
    void twoServicesCheckingAtOnceSendOneFinalMessage();
    void copyLoadedBeforeTheFirstSendSendsNoSecondMessage();
    void sendsProgressUpdateForNewlyReadyItems();
    void sendsNoProgressUpdateWhenNotDue_data();
    void sendsNoProgressUpdateWhenNotDue();
    void refusedProgressUpdateStoresNothing();
    void recordsReadyItemMessageState_data();
    void recordsReadyItemMessageState();
    void sendsNoReadyItemMessageWhenNotDue_data();
    void sendsNoReadyItemMessageWhenNotDue();
    void senderFailureStoresNothingAndReachesCaller_data();
    void senderFailureStoresNothingAndReachesCaller();

private:
    // The sender is a parameter so that a test can make a second service that shares the
    // repository and clock but has its calls counted apart.
    std::unique_ptr<OrderNotificationService> makeService(std::shared_ptr<FakeOrderSmsSender> sender);
    // Stores the order and gives it as it reads back.
    QCoro::Task<Order> store(Order order);
    // Reads order "A1" afresh, and throws if it is missing, so a lost order ends the test with a
    // message instead of reading an empty optional.
    QCoro::Task<Order> stored();
    // Checks that the stored order is still `before` and that nothing was logged or sent.
    QCoro::Task<> expectNothingWritten(Order before);
    // Tells whether the attempt took effect. An exception from the service passes through to the
    // caller.
    QCoro::Task<bool> run(Flow flow, Order order);

    // Made first and released last, so everything else in the fixture lives within its lifetime.
    std::optional<TemporaryHome> _home;
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::shared_ptr<DatabaseService> _db;
    std::shared_ptr<OrderRepository> _repository;
    // Shared with `_service`: tests set the answers through this pointer and read the recorded
    // calls from it.
    std::shared_ptr<FakeOrderSmsSender> _sender;
    std::unique_ptr<OrderNotificationService> _service;
};

// Builds from the ground up: the home and preferences stand before the database service, and the
// repository and sender before the service that needs them.
void TestOrderNotificationService::init() {
    _home.emplace();
    _preferences = std::make_unique<TemporaryPreferenceStore>();
    _db = std::make_shared<DatabaseService>();
    _repository = std::make_shared<OrderRepository>(_db, std::make_shared<DatabaseQueue>(),
                                                    std::make_shared<FixedRoutingLookup>());
    _sender = std::make_shared<FakeOrderSmsSender>();
    _service = makeService(_sender);
}

// Takes the fixture down from the top, so that nothing is released while a later part of the
// fixture still uses it.
void TestOrderNotificationService::cleanup() {
    _service.reset();
    _sender.reset();
    // close() is a coroutine and has to run to its end while `_db` still holds the database
    // service, so it comes before the reset.
    runCoroutine([&]() -> QCoro::Task<> { co_await _db->close(); });
    _repository.reset();
    _db.reset();
    _preferences.reset();
    _home.reset();
}

std::unique_ptr<OrderNotificationService>
TestOrderNotificationService::makeService(std::shared_ptr<FakeOrderSmsSender> sender) {
    // The clock gives the same time on every call, which lets the tests compare stored and logged
    // times exactly.
    return std::make_unique<OrderNotificationService>(_repository, std::move(sender), [] { return now; });
}

// Gives back the order as read, not as passed in. Later comparisons then start from the database's
// own form, and a difference made by saving is not mistaken for something the service wrote.
QCoro::Task<Order> TestOrderNotificationService::store(Order order) {
    co_await _repository->saveOrder(order);
    co_return co_await stored();
}

QCoro::Task<Order> TestOrderNotificationService::stored() {
    // The id is fixed, which fits every order made from readyStoredOrder().
    const std::optional<Order> read = co_await _repository->getOrderById(u"A1"_s);
    if (!read)
        throw KordalError(u"order A1 is not stored"_s);
    co_return *read;
}

// Callers count the sender's calls themselves, because a refused attempt does call the sender and
// must still leave the order and the log as they were.
QCoro::Task<> TestOrderNotificationService::expectNothingWritten(Order before) {
    const Order after = co_await stored();
    // Comparing the whole order as JSON text catches a change in any field that toJson() writes,
    // not just in the notification fields.
    CO_COMPARE(dumpJsonText(after.toJson()), dumpJsonText(before.toJson()));
    CO_COMPARE(smsEntries(), QStringList());
}

QCoro::Task<bool> TestOrderNotificationService::run(Flow flow, Order order) {
    switch (flow) {
    // Success is read from the stored order here: the sent time is present only once a final
    // message has been recorded. If the service throws, the read is never reached.
    case Flow::finalReady: {
        co_await _service->sendFinalReadyNotificationIfEligible(order);
        const Order after = co_await stored();
        co_return after.orderReadySmsSentAt.has_value();
    }
    case Flow::progress:
        co_return co_await _service->sendProgressUpdateIfEligible(order);
    case Flow::readyItem:
        // The item number is fixed at 2, so orders given to this flow need their second item ready
        // and unsent.
        co_return co_await _service->sendReadyItemNotification(order, 2);
    }
    // Each enumerator returns inside the switch, so only a value outside the enum gets here.
    co_return false;
}

void TestOrderNotificationService::sendsFinalMessageOnce_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("final_only") << u"final_only"_s;
    // The mode plays no part in the final message.
    QTest::newRow("in_progress") << u"in_progress"_s;
}

// Checks three times in a row and expects one message: first with the fresh copy, then with the
// order as stored after sending, then with the first copy again.
void TestOrderNotificationService::sendsFinalMessageOnce() {
    QFETCH(QString, mode);
    runCoroutine([&]() -> QCoro::Task<> {
        Order order = readyStoredOrder();
        order.customerNotificationMode = mode;
        const Order given = co_await store(order);
        co_await _service->sendFinalReadyNotificationIfEligible(given);
        CO_COMPARE(_sender->calls.size(), 1);
        CO_COMPARE(_sender->calls.at(0).kind, u"final"_s);
        CO_COMPARE(_sender->calls.at(0).order.id, u"A1"_s);
        const Order after = co_await stored();
        CO_COMPARE(isoOrEmpty(after.orderReadySmsSentAt), nowText);
        // The log names the order by its invoice id "inv-A1", even under the key "orderId", while
        // the sender is handed the order whose id is "A1".
        CO_COMPARE(smsEntries(),
                   QStringList{u"info | Order notification sent - final_ready - order inv-A1 | "
                               u"{\"orderId\":\"inv-A1\",\"type\":\"final_ready\",\"sentAt\":\""_s +
                               nowText + u"\"}"_s});
        // The next save checks again, with the order as now stored and with the copy from before.
        co_await _service->sendFinalReadyNotificationIfEligible(after);
        // `given` still has no sent time, so this copy alone cannot show that the message has gone
        // out.
        co_await _service->sendFinalReadyNotificationIfEligible(given);
        CO_COMPARE(_sender->calls.size(), 1);
        CO_COMPARE(smsEntries().size(), 1);
    });
}

// Each row takes an order that is due and breaks a single condition, so a failing row points at
// the check that is missing.
void TestOrderNotificationService::sendsNoFinalMessageWhenNotDue_data() {
    QTest::addColumn<Order>("order");

    QTest::newRow("no phone number") << withoutPhone(readyStoredOrder());
    Order empty = readyStoredOrder();
    // A number that is present but empty has to count as no number.
    empty.customerPhone = u""_s;
    QTest::newRow("empty phone number") << empty;
    Order preparing = readyStoredOrder();
    preparing.items[1].isReady = false;
    QTest::newRow("one item being prepared") << preparing;
    // Items with a negative price are discount lines. All three are still marked ready here, so
    // the row shows that readiness is not enough when nothing was actually prepared.
    Order discounts = readyStoredOrder();
    for (OrderItem &item : discounts.items)
        item.price = -1;
    QTest::newRow("only discount lines") << discounts;
    Order sent = readyStoredOrder();
    // Differs from `now`, so a sent time that was wrongly written again would show up in the
    // comparison.
    sent.orderReadySmsSentAt = sampleTime(20);
    QTest::newRow("already sent") << sent;
}

// Asks for more than silence: with an order that is not due, the service must decide from the copy
// it is given and leave the database alone.
void TestOrderNotificationService::sendsNoFinalMessageWhenNotDue() {
    QFETCH(Order, order);
    runCoroutine([&]() -> QCoro::Task<> {
        const Order before = co_await store(order);
        // The display checks after every save: an order that is not due costs no database statement.
        const DatabaseConnection connection = co_await _db->database();
        StatementTrace trace(connection);
        // Started after the order is stored and stopped before it is read back, so the list holds
        // the service's statements and none of the test's own.
        co_await trace.start();
        co_await _service->sendFinalReadyNotificationIfEligible(before);
        co_await trace.stop();
        CO_COMPARE(trace.statements(), QStringList());
        CO_COMPARE(_sender->calls.size(), 0);
        co_await expectNothingWritten(before);
    });
}

// A refusal is an answer of false, not an exception. It must leave no trace in the order, the log
// or the service, or the second attempt would be held back.
void TestOrderNotificationService::triesFinalMessageAgainAfterRefusal() {
    // Scripts only the first call. The second attempt is expected to be accepted.
    _sender->scriptedAnswers = {false};
    runCoroutine([&]() -> QCoro::Task<> {
        const Order before = co_await store(readyStoredOrder());
        co_await _service->sendFinalReadyNotificationIfEligible(before);
        CO_COMPARE(_sender->calls.size(), 1);
        co_await expectNothingWritten(before);
        // Reads the order again, as a later check would, and passes it to the same service that
        // was refused before.
        const Order unchanged = co_await stored();
        co_await _service->sendFinalReadyNotificationIfEligible(unchanged);
        CO_COMPARE(_sender->calls.size(), 2);
        const Order after = co_await stored();
        CO_COMPARE(isoOrEmpty(after.orderReadySmsSentAt), nowText);
    });
}

void TestOrderNotificationService::twoServicesCheckingAtOnceSendOneFinalMessage() {
    // The display's service and the one the HTTP server makes for an item update, each with its sender.
    const auto otherSender = std::make_shared<FakeOrderSmsSender>();
    // Shares the repository with `_service` but has its own sender, so a second message would show
    // up in `otherSender`.
    const std::unique_ptr<OrderNotificationService> other = makeService(otherSender);
    // Keeps the first send unanswered until release(), which holds open the moment when a message
    // is under way but no sent time is stored yet.
    _sender->hold();
    runCoroutine([&]() -> QCoro::Task<> {
        const Order order = co_await store(readyStoredOrder());
        // Not awaited here: a QCoro task starts running when it is called, so the first check
        // proceeds while the test goes on to the second. The task is kept so that it can be
        // awaited later.
        QCoro::Task<> first = _service->sendFinalReadyNotificationIfEligible(order);
        // The call may already have been made by now. Waiting for the signal without this check
        // could then wait for something that has passed.
        if (_sender->calls.isEmpty())
            co_await qCoro(_sender.get(), &FakeOrderSmsSender::called);
        // Must finish while the first send is still held. If it waited for the first one's answer,
        // the test would hang here, since release() comes afterwards.
        co_await other->sendFinalReadyNotificationIfEligible(order);
        CO_COMPARE(otherSender->calls.size(), 0);
        _sender->release();
        // The sent time and the log entry are written after the sender answers, so the first task
        // has to finish before either is read.
        co_await first;
        CO_COMPARE(_sender->calls.size(), 1);
        const Order after = co_await stored();
        CO_COMPARE(isoOrEmpty(after.orderReadySmsSentAt), nowText);
        CO_COMPARE(smsEntries().size(), 1);
    });
}

// The second service took no part in the first send, and the copy it gets shows no sent time. Only
// what the first service left behind outside that copy can stop it.
void TestOrderNotificationService::copyLoadedBeforeTheFirstSendSendsNoSecondMessage() {
    const auto otherSender = std::make_shared<FakeOrderSmsSender>();
    const std::unique_ptr<OrderNotificationService> other = makeService(otherSender);
    runCoroutine([&]() -> QCoro::Task<> {
        const Order loadedEarly = co_await store(readyStoredOrder());
        co_await _service->sendFinalReadyNotificationIfEligible(loadedEarly);
        CO_COMPARE(_sender->calls.size(), 1);
        // Runs after the first send has finished, unlike the test above, where both are under way
        // together.
        co_await other->sendFinalReadyNotificationIfEligible(loadedEarly);
        CO_COMPARE(otherSender->calls.size(), 0);
        CO_COMPARE(smsEntries().size(), 1);
    });
}

void TestOrderNotificationService::sendsProgressUpdateForNewlyReadyItems() {
    runCoroutine([&]() -> QCoro::Task<> {
        const Order given = co_await store(progressOrder());
        const auto sent = co_await _service->sendProgressUpdateIfEligible(given);
        CO_VERIFY(sent);
        CO_COMPARE(_sender->calls.size(), 1);
        CO_COMPARE(_sender->calls.at(0).kind, u"progress"_s);
        // The message lists every ready item, not just the new one: item 1 was announced before
        // and is named again beside item 2.
        CO_COMPARE(
            _sender->calls.at(0).message,
            u"עדכון להזמנה inv-A1\nכבר מוכן על הדלפק: שקשוקה 1, שקשוקה 2\nפריטים נוספים עדיין בהכנה."_s);
        const Order after = co_await stored();
        // The stored list grows from "1" to "1,2", which is what makes the next check find nothing
        // new.
        CO_COMPARE(after.progressReadyItemNumbers, std::optional(u"1,2"_s));
        CO_COMPARE(isoOrEmpty(after.progressSmsSentAt), nowText);
        // A progress message must not count as the final one, or the customer would never hear
        // that the whole order is ready.
        CO_VERIFY(!after.orderReadySmsSentAt);
        CO_COMPARE(smsEntries(),
                   QStringList{u"info | Order notification sent - progress_update - order inv-A1 | "
                               u"{\"orderId\":\"inv-A1\",\"type\":\"progress_update\",\"sentAt\":\""_s +
                               nowText + u"\",\"readyItemNumbers\":[1,2]}"_s});
        // Nothing became ready since.
        const auto sentAgain = co_await _service->sendProgressUpdateIfEligible(after);
        // Items 1 and 2 are ready and "1,2" is recorded, so there is nothing to announce.
        CO_VERIFY(!sentAgain);
        CO_COMPARE(_sender->calls.size(), 1);
    });
}

void TestOrderNotificationService::sendsNoProgressUpdateWhenNotDue_data() {
    QTest::addColumn<Order>("order");

    // Begins with an order due for a progress message and makes its last item ready too.
    Order allReady = progressOrder();
    allReady.items[2].isReady = true;
    // The final message covers that state.
    QTest::newRow("every item ready") << allReady;
    Order finalOnly = progressOrder();
    finalOnly.customerNotificationMode = u"final_only"_s;
    QTest::newRow("final_only mode") << finalOnly;
    QTest::newRow("no phone number") << withoutPhone(progressOrder());
    Order announced = progressOrder();
    // The same numbers as the ready items, in another order and with a blank. The service has to
    // compare the numbers and not the text, and must not rewrite the list either.
    announced.progressReadyItemNumbers = u"2, 1"_s;
    QTest::newRow("ready items announced") << announced;
}

// Checks the result, the sender and the stored order separately, since a wrong write could happen
// without a message.
void TestOrderNotificationService::sendsNoProgressUpdateWhenNotDue() {
    QFETCH(Order, order);
    runCoroutine([&]() -> QCoro::Task<> {
        const Order before = co_await store(order);
        const auto sent = co_await _service->sendProgressUpdateIfEligible(before);
        CO_VERIFY(!sent);
        CO_COMPARE(_sender->calls.size(), 0);
        co_await expectNothingWritten(before);
    });
}

// The announced list has to stay at "1" after a refusal. Had it become "1,2", item 2 would count
// as announced although no message was accepted.
void TestOrderNotificationService::refusedProgressUpdateStoresNothing() {
    _sender->answer = false;
    runCoroutine([&]() -> QCoro::Task<> {
        const Order before = co_await store(progressOrder());
        const auto sent = co_await _service->sendProgressUpdateIfEligible(before);
        CO_VERIFY(!sent);
        CO_COMPARE(_sender->calls.size(), 1);
        co_await expectNothingWritten(before);
    });
}

// `answer` serves twice, as the sender's reply and as the result expected from the service. The
// times are text, with an empty string for none.
void TestOrderNotificationService::recordsReadyItemMessageState_data() {
    QTest::addColumn<Order>("order");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("sentAt");
    QTest::addColumn<QString>("failedAt");
    QTest::addColumn<QString>("entry");

    const QString sentEntry = u"info | Order notification sent - ready_item_update - order inv-A1 | "
                              u"{\"orderId\":\"inv-A1\",\"type\":\"ready_item_update\",\"sentAt\":\""_s +
                              nowText + u"\",\"itemNumber\":2,\"itemName\":\"שקשוקה 2\"}"_s;
    // A failed attempt is logged at level "error" with a reason and without a "sentAt" time.
    const QString failedEntry =
        u"error | Order notification failed - ready item update - order inv-A1 | "
        u"{\"orderId\":\"inv-A1\",\"type\":\"ready_item_update\",\"itemNumber\":2,\"itemName\":\"שקשוקה 2\","
        u"\"failureReason\":\"SMS provider returned failure\"}"_s;
    // The earlier failure is at sampleTime(10) and the clock gives sampleTime(30), so the rows can
    // tell a kept failure time from a renewed or removed one.
    const Order failedBefore = withItemState(readyStoredOrder(), u"failed"_s, std::nullopt, sampleTime(10));

    QTest::newRow("sent") << readyStoredOrder() << true << u"sent"_s << nowText << QString() << sentEntry;
    QTest::newRow("refused") << readyStoredOrder() << false << u"failed"_s << QString() << nowText
                             << failedEntry;
    QTest::newRow("failed before, sent now loses its failure time")
        << failedBefore << true << u"sent"_s << nowText << QString() << sentEntry;
    // The failure time moves to the new attempt, so the item shows its latest failure.
    QTest::newRow("failed before, refused again")
        << failedBefore << false << u"failed"_s << QString() << nowText << failedEntry;
    // A pending state does not block sending, in contrast to an item whose state is "sent".
    QTest::newRow("pending, sent") << withItemState(readyStoredOrder(), u"pending"_s, std::nullopt,
                                                    std::nullopt)
                                   << true << u"sent"_s << nowText << QString() << sentEntry;
}

// Here a refusal is written down: the item gets the status "failed" and a time, and an entry is
// logged. The final and progress messages leave nothing behind when refused.
void TestOrderNotificationService::recordsReadyItemMessageState() {
    QFETCH(Order, order);
    QFETCH(bool, answer);
    QFETCH(QString, status);
    QFETCH(QString, sentAt);
    QFETCH(QString, failedAt);
    QFETCH(QString, entry);
    _sender->answer = answer;
    runCoroutine([&]() -> QCoro::Task<> {
        const Order before = co_await store(order);
        const auto sent = co_await _service->sendReadyItemNotification(before, 2);
        CO_COMPARE(sent, answer);
        CO_COMPARE(_sender->calls.size(), 1);
        // The ready item message goes out through the sender's progress call, so its kind is
        // "progress" as well, and only the text tells the two apart.
        CO_COMPARE(_sender->calls.at(0).kind, u"progress"_s);
        CO_COMPARE(_sender->calls.at(0).message,
                   u"Order update inv-A1\nYour order item is ready: שקשוקה 2"_s);
        const Order after = co_await stored();
        // Position 1 holds item number 2, the one asked for above.
        const OrderItem &item = after.items.at(1);
        CO_COMPARE(item.customerSmsStatus, std::optional(status));
        CO_COMPARE(isoOrEmpty(item.customerSmsSentAt), sentAt);
        CO_COMPARE(isoOrEmpty(item.customerSmsFailedAt), failedAt);
        // Recording an item's message state counts as a change of the order, so its update time
        // moves to the clock's time while its creation time stays.
        CO_COMPARE(after.updatedAt, now);
        CO_COMPARE(after.createdAt, before.createdAt);
        // Only the item asked for changes.
        CO_COMPARE(dumpJsonText(after.items.at(0).toJson()), dumpJsonText(before.items.at(0).toJson()));
        CO_COMPARE(smsEntries(), QStringList{entry});
    });
}

void TestOrderNotificationService::sendsNoReadyItemMessageWhenNotDue_data() {
    QTest::addColumn<Order>("order");
    // The rows spell out qint64 because Qt Test requires the streamed value to have the column's
    // type, and a plain 2 is an int.
    QTest::addColumn<qint64>("itemNumber");

    QTest::newRow("no phone number") << withoutPhone(readyStoredOrder()) << qint64(2);
    // The order has items 1 to 3, so 9 matches none. The service must answer false rather than
    // throw.
    QTest::newRow("no item with that number") << readyStoredOrder() << qint64(9);
    Order preparing = readyStoredOrder();
    preparing.items[1].isReady = false;
    QTest::newRow("item being prepared") << preparing << qint64(2);
    // The item is ready and the phone number is there; the recorded "sent" state alone has to hold
    // back a second message.
    QTest::newRow("item already sent")
        << withItemState(readyStoredOrder(), u"sent"_s, sampleTime(10), std::nullopt) << qint64(2);
}

void TestOrderNotificationService::sendsNoReadyItemMessageWhenNotDue() {
    QFETCH(Order, order);
    QFETCH(qint64, itemNumber);
    runCoroutine([&]() -> QCoro::Task<> {
        const Order before = co_await store(order);
        // Returns false without a call to the sender, so this false differs from a refusal, which
        // would have recorded a failure.
        const auto sent = co_await _service->sendReadyItemNotification(before, itemNumber);
        CO_VERIFY(!sent);
        CO_COMPARE(_sender->calls.size(), 0);
        co_await expectNothingWritten(before);
    });
}

// Pairs each flow with an order that is due in it; otherwise the sender would not be called and no
// error could arise.
void TestOrderNotificationService::senderFailureStoresNothingAndReachesCaller_data() {
    QTest::addColumn<Flow>("flow");
    QTest::addColumn<Order>("order");

    QTest::newRow("final message") << Flow::finalReady << readyStoredOrder();
    QTest::newRow("progress message") << Flow::progress << progressOrder();
    QTest::newRow("ready item message") << Flow::readyItem << readyStoredOrder();
}

// An error thrown by the sender is not treated as a refusal: it reaches the caller, and even the
// ready item flow records no failed state for it.
void TestOrderNotificationService::senderFailureStoresNothingAndReachesCaller() {
    QFETCH(Flow, flow);
    QFETCH(Order, order);
    _sender->failure = u"gateway down"_s;
    runCoroutine([&]() -> QCoro::Task<> {
        const Order before = co_await store(order);
        // Stays empty if nothing is thrown, so a swallowed error fails the comparison below.
        QString caught;
        try {
            co_await run(flow, before);
        } catch (const KordalError &error) {
            // Only the text is taken out here, because C++ does not allow co_await inside a catch
            // block; the checks follow after it.
            caught = error.message();
        }
        CO_COMPARE(caught, u"gateway down"_s);
        co_await expectNothingWritten(before);
        // Nothing of the failed attempt stands in the way of the next one.
        _sender->failure.reset();
        // Uses the same copy and the same service again, so a leftover "being sent" mark from the
        // failed attempt would make this return false.
        const auto sent = co_await run(flow, before);
        CO_VERIFY(sent);
        // The attempt that threw is counted too: one failed call and one accepted call.
        CO_COMPARE(_sender->calls.size(), 2);
    });
}

KORDAL_TEST_MAIN(TestOrderNotificationService)
#include "tst_order_notification_service.moc"
