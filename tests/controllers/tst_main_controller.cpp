/*
 * Exercises the main controller over a real repository and database in a temporary home, with a
 * fake notification service in place of real messages except in one test. Tests store sample
 * orders, call the controller inside a coroutine that is run to its end, and then compare what is
 * stored, what list the controller holds, and which signals it gave. makeController() turns those
 * signals into short notices, so the order of loading and loaded states can be checked as text.
 * init() and cleanup() build and take down the whole chain around each data row.
 */
#include "controllers/main_controller.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "models/order_adapter.h"
#include "models/order_item_notification_metadata.h"
#include "services/order_notifications/order_notification_service.h"
#include "settings/screen_settings_service.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/fake_order_sms_sender.h"
#include "support/fixed_routing_lookup.h"
#include "support/order_samples.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/await_all.h"
#include "utils/kordal_error.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records what the controller asks and answers as it is told.
class FakeNotificationService : public OrderNotificationService {
public:
    // The base class is initialised first and gets its own share of the repository; only then is
    // the parameter moved into the member. Swapping the move into the base's argument would leave
    // the member empty.
    explicit FakeNotificationService(std::shared_ptr<OrderRepository> repository)
        : OrderNotificationService(repository, std::make_shared<ScreenSettingsService>())
        , _repository(std::move(repository)) {}

    // Every request in order: "final A1", "item A1 3", "progress A1".
    QStringList calls;
    // The order the final-message check was given, and the stored order at that moment.
    std::optional<Order> finalGiven;
    std::optional<Order> storedAtFinal;
    // Makes the final check throw, but only after it has recorded its call and both orders.
    bool finalFails = false;
    // The answer of both message sends.
    bool sends = false;

    // Reads the order back from the repository at the moment of the check, which shows whether the
    // controller had saved before asking. The call is noted before the first suspension and before
    // any throw, so a failing check leaves the same evidence as a good one.
    QCoro::Task<> sendFinalReadyNotificationIfEligible(Order order) override {
        calls << u"final "_s + order.id;
        finalGiven = order;
        storedAtFinal = co_await _repository->getOrderById(order.id);
        if (finalFails)
            throw KordalError(u"gateway down"_s);
    }

    // Does not look whether the order has such an item; a row about a missing item sets sends to
    // false to play the refusal.
    QCoro::Task<bool> sendReadyItemNotification(Order order, qint64 itemNumber) override {
        calls << u"item "_s + order.id + u" "_s + QString::number(itemNumber);
        co_return sends;
    }

    QCoro::Task<bool> sendProgressUpdateIfEligible(Order order) override {
        calls << u"progress "_s + order.id;
        co_return sends;
    }

private:
    std::shared_ptr<OrderRepository> _repository;
};

// Pads to two digits, so 5 gives "A05" and 26 gives "A26", and sorting by text agrees with sorting
// by number up to 99.
QString orderId(int number) {
    return u"A"_s + QString::number(number).rightJustified(2, u'0');
}

QStringList idsOf(const QList<Order> &orders) {
    QStringList ids;
    for (const Order &order : orders)
        ids << order.id;
    return ids;
}

// Both ends are included: idRange(6, 25) gives the 20 ids A06 to A25. A start above the end gives
// an empty list.
QStringList idRange(int from, int to) {
    QStringList ids;
    for (int number = from; number <= to; ++number)
        ids << orderId(number);
    return ids;
}

// A missing time becomes empty text, so a comparison fails with a readable message instead of
// reading an empty optional.
QString isoOrEmpty(const std::optional<DateTime> &time) {
    return time ? time->toIsoString() : QString();
}

// Metadata is compared as serialised text, so the order of keys counts. "none" keeps absent
// metadata apart from an empty object.
QString metadataText(const OrderItem &item) {
    return item.metadata ? dumpJsonText(*item.metadata) : u"none"_s;
}

// The display's ways of saving a ticket; each takes the stored notification state first.
enum class Save { plain, withFinalCheck, close };
// Picks which of the controller's two message calls asksForCustomerMessages() makes.
enum class Message { readyItem, progress };

// A change that reaches the controller, as the display and the HTTP server make them: "reload",
// "tap A01" (item 1 marked ready and saved), "ready A01" (the same with the final-message check),
// "close A01", "message A01" (the ready item 1's message), "post A09" (an order stored, then a reload, as
// after an order post), "item A01" (item 2 stored ready, then a reload, as after an item update).
using Changes = QStringList;

// The held orders with their ready items: "A01:1 A02: A03:12".
QString readyItemsOf(const QList<Order> &orders) {
    QStringList held;
    for (const Order &order : orders) {
        // Item numbers are run together, so "12" means items 1 and 2; this reads clearly only
        // while orders have fewer than ten items.
        QString ready;
        for (const OrderItem &item : order.items) {
            if (item.isReady)
                ready += QString::number(item.itemNumber);
        }
        held << order.id + u":"_s + ready;
    }
    return held.join(u' ');
}

} // namespace

class TestMainController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void holdsNewestActiveOrdersOldestFirst();
    void closingAnOrderBringsTheNextOneOn();
    void mergesStoredNotificationState_data();
    void mergesStoredNotificationState();
    void savesBeforeTheFinalMessageCheck_data();
    void savesBeforeTheFinalMessageCheck();
    void asksForCustomerMessages_data();
    void asksForCustomerMessages();
    void failedReloadKeepsPreviousList();
    void realServiceStoresItemMessageState_data();
    void realServiceStoresItemMessageState();
    void disposeSilencesListeners();
    void reloadOutlivesItsController();
    void changesWithinOneWindowFold_data();
    void changesWithinOneWindowFold();
    void aReloadAskedAfterTheWindowIsAnother();

private:
    QCoro::Task<> runChange(QString change);
    void makeController(std::shared_ptr<OrderNotificationService> notifications);
    QCoro::Task<> storeOrders(int count);
    QCoro::Task<> runSave(Save save, RukOrder ticket, bool preserveExistingCreatedAt);

    std::optional<TemporaryHome> _home;
    std::shared_ptr<DatabaseService> _db;
    std::shared_ptr<OrderRepository> _repository;
    // Held as the fake's own type so that tests can set its answers and read its calls. It stays
    // alive, but unasked, when a test gives the controller another service.
    std::shared_ptr<FakeNotificationService> _notifications;
    std::unique_ptr<MainController> _controller;
    // One entry per change notification: "loading A06..A25 (20)" or "loaded …".
    QStringList _notices;
    // Counts ordersSaved signals, which come from saves and closes but not from plain reloads or
    // message requests.
    int _ordersChangedCalls = 0;
};

// Each layer is handed the one made before it: database, repository, notification service,
// controller. The home comes first, so the database is made with it in place.
void TestMainController::init() {
    _home.emplace();
    _db = std::make_shared<DatabaseService>();
    _repository = std::make_shared<OrderRepository>(_db, std::make_shared<DatabaseQueue>(),
                                                    std::make_shared<FixedRoutingLookup>());
    _notifications = std::make_shared<FakeNotificationService>(_repository);
    makeController(_notifications);
}

// The controller goes first, so that no signal can reach the cleared notices. The database is
// closed, and the closing awaited, while the home still exists; the shared pointers are let go
// after that.
void TestMainController::cleanup() {
    _controller.reset();
    _notices.clear();
    _ordersChangedCalls = 0;
    runCoroutine([&]() -> QCoro::Task<> { co_await _db->close(); });
    _notifications.reset();
    _repository.reset();
    _db.reset();
    _home.reset();
}

// Called by init() and again by a test that wants another service; the old controller then goes,
// and its connections with it. Both lambdas run as the signal is given, so a notice holds the list
// and loading flag of that very moment. A list of A06 to A25 read during a load becomes "loading
// A06..A25 (20)"; an empty one is written as "nothing".
void TestMainController::makeController(std::shared_ptr<OrderNotificationService> notifications) {
    _controller = std::make_unique<MainController>(_db, _repository, std::move(notifications));
    connect(_controller.get(), &MainController::ordersSaved, this, [this] { ++_ordersChangedCalls; });
    connect(_controller.get(), &MainController::changed, this, [this] {
        const QStringList ids = idsOf(_controller->orders());
        const QString held = ids.isEmpty() ? u"nothing"_s
                                           : ids.first() + u".."_s + ids.last() + u" ("_s +
                                                 QString::number(ids.size()) + u")"_s;
        _notices << (_controller->isLoading() ? u"loading "_s : u"loaded "_s) + held;
    });
}

// Times rise with the numbers, so a higher id is a newer order. That is what lets the tests name
// the orders expected in the list by range.
QCoro::Task<> TestMainController::storeOrders(int count) {
    for (int number = 1; number <= count; ++number) {
        const Order order = sampleOrder(orderId(number), sampleTime(number));
        co_await _repository->saveOrder(order);
    }
}

// Closing has no choice about the creation time, so preserveExistingCreatedAt plays no part there.
QCoro::Task<> TestMainController::runSave(Save save, RukOrder ticket, bool preserveExistingCreatedAt) {
    switch (save) {
    case Save::plain:
        co_await _controller->saveRukOrder(ticket, preserveExistingCreatedAt);
        break;
    case Save::withFinalCheck:
        co_await _controller->saveRukOrderAndHandleReadyNotification(ticket, preserveExistingCreatedAt);
        break;
    case Save::close:
        co_await _controller->markRukOrderAsDelivered(ticket);
        break;
    }
}

// Stores 25 active orders and a delivered one newer than them all. The list takes 20, A06 to A25:
// the delivered order neither shows nor uses up a place. Once A26 is stored, a reload lets A06 go.
void TestMainController::holdsNewestActiveOrdersOldestFirst() {
    // Before its first load the controller already counts as loading, with nothing in its list.
    QVERIFY(_controller->isLoading());
    QVERIFY(_controller->orders().isEmpty());
    runCoroutine([&]() -> QCoro::Task<> {
        co_await storeOrders(25);
        Order newestButDelivered = sampleOrder(u"D1"_s, sampleTime(60));
        newestButDelivered.status = u"delivered"_s;
        co_await _repository->saveOrder(newestButDelivered);
        co_await _controller->init();
        CO_COMPARE(idsOf(_controller->orders()), idRange(6, 25));
        CO_VERIFY(!_controller->isLoading());
        const Order newer = sampleOrder(orderId(26), sampleTime(26));
        co_await _repository->saveOrder(newer);
        co_await _controller->loadOrders();
    });
    // While a reload runs, the previous list is what the display reads.
    QCOMPARE(_notices, QStringList({u"loading nothing"_s, u"loaded A06..A25 (20)"_s,
                                    u"loading A06..A25 (20)"_s, u"loaded A07..A26 (20)"_s}));
    // Orders stored straight through the repository, and the reloads after them, do not raise
    // ordersSaved.
    QCOMPARE(_ordersChangedCalls, 0);
}

void TestMainController::closingAnOrderBringsTheNextOneOn() {
    runCoroutine([&]() -> QCoro::Task<> {
        co_await storeOrders(25);
        co_await _controller->loadOrders();
        _notices.clear();
        // The list starts at A06, so index 10 is A16, an order from the middle rather than an end.
        const Order shown = _controller->orders().at(10);
        CO_COMPARE(shown.id, orderId(16));
        co_await _controller->markRukOrderAsDelivered(OrderAdapter::toRukOrder(shown));
        // A05 to A25 are 21 ids; without the closed A16, 20 are left, so A05 has moved up from
        // below the limit.
        QStringList expected = idRange(5, 25);
        expected.removeOne(orderId(16));
        CO_COMPARE(idsOf(_controller->orders()), expected);
        const std::optional<Order> stored = co_await _repository->getOrderById(orderId(16));
        CO_VERIFY(stored);
        CO_COMPARE(stored->status, u"delivered"_s);
        CO_VERIFY(stored->isCompleted);
        CO_VERIFY(stored->completedAt);
        // Closing sets the completion time but leaves the creation time as it was.
        CO_COMPARE(stored->createdAt.toIsoString(), sampleTime(16).toIsoString());
    });
    // One reload gives two notices, loading and loaded.
    QCOMPARE(_notices.size(), 2);
    QCOMPARE(_ordersChangedCalls, 1);
    QCOMPARE(_notifications->calls, QStringList());
}

// The rows differ in how the ticket is saved. The merged state must come out the same in each,
// while the stored status and the request for a final check depend on the way taken.
void TestMainController::mergesStoredNotificationState_data() {
    QTest::addColumn<Save>("save");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("saving an edited ticket") << Save::plain << u"preparing"_s << QStringList();
    QTest::newRow("saving with the final message check")
        << Save::withFinalCheck << u"preparing"_s << QStringList{u"final A1"_s};
    QTest::newRow("closing the ticket") << Save::close << u"delivered"_s << QStringList();
}

// The display took its copy of the ticket before the final message, a progress message and a per-item
// message went out; its save must not undo any of them.
void TestMainController::mergesStoredNotificationState() {
    QFETCH(Save, save);
    QFETCH(QString, status);
    QFETCH(QStringList, calls);
    // Three different times, so that a value landing in the wrong field would show.
    const DateTime finalSentAt = sampleTime(20);
    const DateTime progressSentAt = sampleTime(15);
    const DateTime itemSentAt = sampleTime(12);

    // This is the display's older copy. The ticket below is made from it, so it carries none of
    // the message state that is then added to the stored order.
    Order taken = sampleOrder(u"A1"_s, sampleTime(0), 4);
    taken.items[0].metadata = Json{{"comment", "בלי בצל"}, {"rukPrinted", false}};
    taken.items[1].metadata = Json{{"comment", "חריף"}, {"rukPrinted", true}};
    taken.items[3].metadata = Json{{"rukPrinted", false}};
    // Item 3 is stored without metadata.

    Order stored = taken;
    stored.orderReadySmsSentAt = finalSentAt;
    stored.customerNotificationMode = u"in_progress"_s;
    stored.progressReadyItemNumbers = u"1"_s;
    stored.progressSmsSentAt = progressSentAt;
    // The item's message state is kept twice, in the metadata and in the item's own fields, so the
    // test sets both.
    stored.items[0].metadata = OrderItemNotificationMetadata::withStatus(taken.items[0].metadata,
                                                                         std::nullopt, itemSentAt, u"sent"_s);
    stored.items[0].customerSmsStatus = u"sent"_s;
    stored.items[0].customerSmsSentAt = itemSentAt;

    // The edits set the two sides against each other: item 1 is printed only on the display, item
    // 2 only in the stored order and with a changed comment, item 3 has no stored metadata, and
    // item 4 is the same on both sides.
    RukOrder ticket = OrderAdapter::toRukOrder(taken);
    ticket.items[0].isReady = true;
    ticket.items[0].rukPrinted = true;
    ticket.items[1].rukPrinted = false;
    ticket.items[1].comment = u"changed on the display"_s;
    ticket.items[2].isReady = true;
    // Copied from item 4 but numbered 5, so no stored item matches it.
    RukItem added = ticket.items[3];
    added.itemNumber = 5;
    added.rukPrinted = true;
    ticket.items.append(added);
    // What the adapter makes of the ticket with no merging. Items 3 and 5 have no stored metadata
    // to merge, so they are expected to be saved in just this form.
    const QList<OrderItem> asSent = OrderAdapter::fromRukOrder(ticket).items;

    runCoroutine([&]() -> QCoro::Task<> {
        co_await _repository->saveOrder(stored);
        co_await runSave(save, ticket, true);
        const std::optional<Order> saved = co_await _repository->getOrderById(u"A1"_s);
        CO_VERIFY(saved);
        CO_COMPARE(saved->status, status);
        CO_COMPARE(isoOrEmpty(saved->orderReadySmsSentAt), finalSentAt.toIsoString());
        CO_COMPARE(saved->customerNotificationMode, u"in_progress"_s);
        CO_COMPARE(saved->progressReadyItemNumbers, std::optional(u"1"_s));
        CO_COMPARE(isoOrEmpty(saved->progressSmsSentAt), progressSentAt.toIsoString());
        CO_COMPARE(saved->items.size(), 5);
        CO_COMPARE(saved->items[0].customerSmsStatus, std::optional(u"sent"_s));
        CO_COMPARE(isoOrEmpty(saved->items[0].customerSmsSentAt), itemSentAt.toIsoString());
        // The stored metadata wins, but a printed mark from either side stays.
        const QStringList metadata = {metadataText(saved->items[0]), metadataText(saved->items[1]),
                                      metadataText(saved->items[2]), metadataText(saved->items[3]),
                                      metadataText(saved->items[4])};
        // Item 1 has false stored and true on the ticket, and ends true with its message keys
        // kept. Item 2 has true stored and false on the ticket, and ends true with the stored
        // comment, not the one typed on the display. Item 4 is false on both sides and stays
        // false.
        const QStringList expectedMetadata = {
            uR"({"comment":"בלי בצל","rukPrinted":true,"customer_sms_status":"sent","customer_sms_sent_at":")"_s +
                itemSentAt.toIsoString() + u"\"}"_s,
            uR"({"comment":"חריף","rukPrinted":true})"_s,
            metadataText(asSent[2]),
            uR"({"rukPrinted":false})"_s,
            metadataText(asSent[4]),
        };
        CO_COMPARE(metadata, expectedMetadata);
        // The ready flags are the display's.
        const QList<bool> ready = {saved->items[0].isReady, saved->items[1].isReady, saved->items[2].isReady,
                                   saved->items[3].isReady, saved->items[4].isReady};
        CO_COMPARE(ready, QList<bool>({true, false, true, false, false}));
    });
    QCOMPARE(_notifications->calls, calls);
    // Filled only in the row that asks for the final check; the other two rows have nothing to
    // compare here.
    if (_notifications->finalGiven) {
        // The check is asked about the merged order, so the recorded message is not sent again.
        QCOMPARE(isoOrEmpty(_notifications->finalGiven->orderReadySmsSentAt), finalSentAt.toIsoString());
        QCOMPARE(_notifications->finalGiven->customerNotificationMode, u"in_progress"_s);
    }
}

// The creation time expected is either the stored one, sampleTime(0), or the ticket's,
// sampleTime(30). Two notices mean one full reload, and none means that the save ended before
// reloading.
void TestMainController::savesBeforeTheFinalMessageCheck_data() {
    QTest::addColumn<Save>("save");
    QTest::addColumn<bool>("preserveCreatedAt");
    QTest::addColumn<bool>("finalFails");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("notices");
    QTest::addColumn<QString>("error");

    const QStringList checked = {u"final A1"_s};
    QTest::newRow("final check, keeping the creation time")
        << Save::withFinalCheck << true << false << sampleTime(0).toIsoString() << checked << 2 << QString();
    QTest::newRow("final check, promoting to the top")
        << Save::withFinalCheck << false << false << sampleTime(30).toIsoString() << checked << 2
        << QString();
    QTest::newRow("plain save, keeping the creation time")
        << Save::plain << true << false << sampleTime(0).toIsoString() << QStringList() << 2 << QString();
    QTest::newRow("plain save, promoting to the top")
        << Save::plain << false << false << sampleTime(30).toIsoString() << QStringList() << 2 << QString();
    // The order stays saved; the reload and the callback are skipped.
    QTest::newRow("final check fails")
        << Save::withFinalCheck << false << true << sampleTime(30).toIsoString() << checked << 0
        << u"Exception: gateway down"_s;
}

void TestMainController::savesBeforeTheFinalMessageCheck() {
    QFETCH(Save, save);
    QFETCH(bool, preserveCreatedAt);
    QFETCH(bool, finalFails);
    QFETCH(QString, createdAt);
    QFETCH(QStringList, calls);
    QFETCH(int, notices);
    QFETCH(QString, error);
    _notifications->finalFails = finalFails;
    const Order stored = sampleOrder(u"A1"_s, sampleTime(0));
    RukOrder ticket = OrderAdapter::toRukOrder(stored);
    ticket.items[0].isReady = true;
    // Differs from the stored creation time, so the saved order shows which of the two was used.
    ticket.addedAt = sampleTime(30);

    QString failure;
    runCoroutine([&]() -> QCoro::Task<> {
        co_await _repository->saveOrder(stored);
        // The error is caught inside the coroutine so that the stored order can still be read
        // afterwards; failure stays empty when nothing was thrown.
        try {
            co_await runSave(save, ticket, preserveCreatedAt);
        } catch (const KordalError &thrown) {
            failure = thrown.text();
        }
        const std::optional<Order> saved = co_await _repository->getOrderById(u"A1"_s);
        CO_VERIFY(saved);
        CO_VERIFY(saved->items[0].isReady);
        CO_COMPARE(saved->createdAt.toIsoString(), createdAt);
    });
    QCOMPARE(failure, error);
    QCOMPARE(_notifications->calls, calls);
    // Set only when the final check was asked for. Item 1 being ready in the order read at that
    // moment proves that the save came before the check.
    if (_notifications->storedAtFinal)
        QVERIFY(_notifications->storedAtFinal->items[0].isReady);
    QCOMPARE(_notices.size(), notices);
    // The signal goes with the reload: a throwing check stops both.
    QCOMPARE(_ordersChangedCalls, notices == 0 ? 0 : 1);
    if (notices != 0)
        QCOMPARE(idsOf(_controller->orders()), QStringList{u"A1"_s});
}

// The two messages differ in when they reload: an item message does so even if the service answers
// false, a progress update only if it was sent. For an order that is not stored, the service is
// not asked at all, even where it would have said yes, and nothing is reloaded. The item number 0
// in the progress rows is not used.
void TestMainController::asksForCustomerMessages_data() {
    QTest::addColumn<Message>("message");
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<qint64>("itemNumber");
    QTest::addColumn<bool>("serviceSends");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("notices");

    QTest::newRow("ready item sent") << Message::readyItem << u"A1"_s << qint64(2) << true << true
                                     << QStringList{u"item A1 2"_s} << 2;
    // The service refuses an item number the order lacks; the controller reloads all the same.
    QTest::newRow("item number the order lacks")
        << Message::readyItem << u"A1"_s << qint64(9) << false << false << QStringList{u"item A1 9"_s} << 2;
    QTest::newRow("ready item of an order not stored")
        << Message::readyItem << u"B7"_s << qint64(2) << true << false << QStringList() << 0;
    QTest::newRow("progress sent") << Message::progress << u"A1"_s << qint64(0) << true << true
                                   << QStringList{u"progress A1"_s} << 2;
    QTest::newRow("progress not due")
        << Message::progress << u"A1"_s << qint64(0) << false << false << QStringList{u"progress A1"_s} << 0;
    QTest::newRow("progress of an order not stored")
        << Message::progress << u"B7"_s << qint64(0) << true << false << QStringList() << 0;
}

void TestMainController::asksForCustomerMessages() {
    QFETCH(Message, message);
    QFETCH(QString, orderId);
    QFETCH(qint64, itemNumber);
    QFETCH(bool, serviceSends);
    QFETCH(bool, sent);
    QFETCH(QStringList, calls);
    QFETCH(int, notices);
    _notifications->sends = serviceSends;
    // Empty until the controller has answered, so a coroutine that stops early is not mistaken for
    // the answer false.
    std::optional<bool> answer;
    runCoroutine([&]() -> QCoro::Task<> {
        const Order stored = sampleOrder(u"A1"_s, sampleTime(0));
        co_await _repository->saveOrder(stored);
        if (message == Message::readyItem)
            answer = co_await _controller->sendReadyItemCustomerNotification(orderId, itemNumber);
        else
            answer = co_await _controller->sendCustomerProgressUpdateByOrderId(orderId);
    });
    QCOMPARE(answer, std::optional(sent));
    QCOMPARE(_notifications->calls, calls);
    QCOMPARE(_notices.size(), notices);
    QCOMPARE(_ordersChangedCalls, 0);
}

// The error stays inside loadOrders(): the coroutine goes on, the loading flag is cleared and the
// second loaded notice still comes, with the orders of the load before.
void TestMainController::failedReloadKeepsPreviousList() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        co_await storeOrders(3);
        co_await _controller->loadOrders();
        // Takes the table away under the controller, so that the next load fails in the database
        // itself.
        co_await queryOrdersDatabase(_db, u"DROP TABLE orders"_s);
        co_await _controller->loadOrders();
    });
    QCOMPARE(idsOf(_controller->orders()), idRange(1, 3));
    QVERIFY(!_controller->isLoading());
    QCOMPARE(_notices, QStringList({u"loading nothing"_s, u"loaded A01..A03 (3)"_s, u"loading A01..A03 (3)"_s,
                                    u"loaded A01..A03 (3)"_s}));
    QCOMPARE(console.lines().filter(QRegularExpression(u"^MainController:"_s)),
             QStringList({u"MainController: Error loading orders: Exception: no such table: orders"_s,
                          u"MainController: Stack trace: (unavailable)"_s}));
}

void TestMainController::realServiceStoresItemMessageState_data() {
    QTest::addColumn<bool>("programsSender");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("status");

    // With no gateway set up, the program's sender has every message refused.
    QTest::newRow("program's sender, no gateway") << true << false << u"failed"_s;
    QTest::newRow("service whose sender accepts") << false << true << u"sent"_s;
}

void TestMainController::realServiceStoresItemMessageState() {
    QFETCH(bool, programsSender);
    QFETCH(bool, sent);
    QFETCH(QString, status);
    // In place before the settings service is made, and kept to the end of the test.
    const TemporaryPreferenceStore preferences;
    // The service builds its own sender when given settings, and uses the one it is handed
    // otherwise. The controller from init() is replaced here, while the repository stays the same.
    makeController(programsSender ? std::make_shared<OrderNotificationService>(
                                        _repository, std::make_shared<ScreenSettingsService>())
                                  : std::make_shared<OrderNotificationService>(
                                        _repository, std::make_shared<FakeOrderSmsSender>()));
    Order stored = sampleOrder(u"A1"_s, sampleTime(0));
    stored.customerPhone = u"0501234567"_s;
    stored.items[0].isReady = true;
    std::optional<bool> itemSent;
    runCoroutine([&]() -> QCoro::Task<> {
        co_await _repository->saveOrder(stored);
        itemSent = co_await _controller->sendReadyItemCustomerNotification(u"A1"_s, 1);
    });
    // A refusal is still an answer, so false is expected here rather than an empty optional.
    QCOMPARE(itemSent, std::optional(sent));
    // The reload shows the item's message state.
    QCOMPARE(_notices, QStringList({u"loading nothing"_s, u"loaded A1..A1 (1)"_s}));
    QCOMPARE(_controller->orders().size(), 1);
    // Read from the controller's list, not from the database, so it shows that the reload came
    // after the state was stored, for a failed message as well as a sent one.
    QCOMPARE(_controller->orders().at(0).items.at(0).customerSmsStatus, std::optional(status));
}

// dispose() ends the signals but not the work: a later load still fills the list, and no notice is
// given for it.
void TestMainController::disposeSilencesListeners() {
    _controller->dispose();
    runCoroutine([&]() -> QCoro::Task<> {
        co_await storeOrders(2);
        co_await _controller->loadOrders();
    });
    QCOMPARE(_notices, QStringList());
    QCOMPARE(idsOf(_controller->orders()), idRange(1, 2));
}

// The main screen may drop the controller while an HTTP callback's reload still waits for the database.
void TestMainController::reloadOutlivesItsController() {
    runCoroutine([&]() -> QCoro::Task<> {
        co_await storeOrders(2);
        // A QCoro task starts running when called, so the loading notice is given here, before the
        // controller goes. The task is kept in order to be awaited after that.
        QCoro::Task<> reload = _controller->loadOrders();
        _controller.reset();
        co_await std::move(reload);
    });
    // No loaded notice follows, since the controller that would have signalled it is gone; the
    // reload must still come to its end.
    QCOMPARE(_notices, QStringList{u"loading nothing"_s});
}

// Splits a change at its space, so "item A03" gives the verb "item" and the id "A03"; "reload" has
// no id. The text is taken by value because the coroutine reads it again after suspending, when a
// caller's string might be gone.
QCoro::Task<> TestMainController::runChange(QString change) {
    const QString verb = change.section(u' ', 0, 0);
    const QString id = change.section(u' ', 1, 1);
    if (verb == u"reload"_s) {
        co_await _controller->loadOrders();
    } else if (verb == u"post"_s) {
        // The digits of the id give the time: "A09" becomes sampleTime(9), newer than A01 to A03,
        // and so last in the list.
        const Order order = sampleOrder(id, sampleTime(id.mid(1).toInt()));
        co_await _repository->saveOrder(order);
        co_await _controller->loadOrders();
    } else if (verb == u"message"_s) {
        co_await _controller->sendReadyItemCustomerNotification(id, 1);
    } else {
        std::optional<Order> stored = co_await _repository->getOrderById(id);
        CO_VERIFY(stored);
        // Index 1 is item 2, for the server's update; the display's changes mark item 1, and that
        // includes a close.
        stored->items[verb == u"item"_s ? 1 : 0].isReady = true;
        if (verb == u"item"_s) {
            co_await _repository->saveOrder(*stored, true);
            co_await _controller->loadOrders();
        } else {
            // Any verb not matched before this point is run as a close, so a new one needs its own
            // branch.
            const Save save = verb == u"tap"_s     ? Save::plain
                              : verb == u"ready"_s ? Save::withFinalCheck
                                                   : Save::close;
            co_await runSave(save, OrderAdapter::toRukOrder(*stored), true);
        }
    }
}

// Each tap, final-check save and close counts one towards ordersSaved, while reloads, posts, item
// updates and messages count none. In the third row, A01 leaves the list by being closed, and the
// save of A02 and the close make two signals.
void TestMainController::changesWithinOneWindowFold_data() {
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("ordersSaved");
    QTest::addColumn<QStringList>("messageCalls"); // sorted

    QTest::newRow("three reloads") << Changes{u"reload"_s, u"reload"_s, u"reload"_s} << u"A01: A02: A03:"_s
                                   << 0 << QStringList();
    QTest::newRow("two taps and a reload")
        << Changes{u"tap A01"_s, u"reload"_s, u"tap A03"_s} << u"A01:1 A02: A03:1"_s << 2 << QStringList();
    QTest::newRow("a tap with the final check, a close and an item message")
        << Changes{u"ready A02"_s, u"close A01"_s, u"message A03"_s} << u"A02:1 A03:"_s << 2
        << QStringList{u"final A02"_s, u"item A03 1"_s};
    QTest::newRow("an order post and two item updates, as the server makes them")
        << Changes{u"post A09"_s, u"item A01"_s, u"item A03"_s} << u"A01:2 A02: A03:2 A09:"_s << 0
        << QStringList();
}

// Changes made together cost one reload, whose list shows every one of them; each caller still goes
// on after that reload, with its own answer and signal.
void TestMainController::changesWithinOneWindowFold() {
    QFETCH(Changes, changes);
    QFETCH(QString, held);
    QFETCH(int, ordersSaved);
    QFETCH(QStringList, messageCalls);
    runCoroutine([&]() -> QCoro::Task<> {
        co_await storeOrders(3);
        co_await _controller->loadOrders();
    });
    // Drops the notices of the first load, so that the ones counted below belong to the changes
    // alone.
    _notices.clear();
    // Widened only after the first load, so that the changes started together below fall within
    // one window.
    _controller->setReloadFold(std::chrono::seconds(1));
    runCoroutine([&]() -> QCoro::Task<> {
        // Every change starts as it is added to the list, before any of them is awaited; awaiting
        // them one by one would give each its own reload. The vector also keeps the tasks alive
        // until all have ended.
        std::vector<QCoro::Task<>> running;
        for (const QString &change : changes)
            running.push_back(runChange(change));
        co_await awaitAll(running);
    });
    // One loading and one loaded notice, however many of the changes asked for a reload.
    QCOMPARE(_notices.size(), 2);
    QVERIFY(!_controller->isLoading());
    QCOMPARE(readyItemsOf(_controller->orders()), held);
    QCOMPARE(_ordersChangedCalls, ordersSaved);
    // The changes run side by side, so their calls may come in either order.
    QStringList calls = _notifications->calls;
    // Matches the messageCalls column, whose entries are written in sorted order.
    calls.sort();
    QCOMPARE(calls, messageCalls);
}

// The first load is awaited to its end before the tap is made, so the tap's reload cannot join it.
// Each load gives its own pair of notices, four in all, and the second shows item 1 of A01 as
// ready.
void TestMainController::aReloadAskedAfterTheWindowIsAnother() {
    runCoroutine([&]() -> QCoro::Task<> {
        co_await storeOrders(2);
        co_await _controller->loadOrders();
        co_await runChange(u"tap A01"_s);
    });
    QCOMPARE(_notices, QStringList({u"loading nothing"_s, u"loaded A01..A02 (2)"_s, u"loading A01..A02 (2)"_s,
                                    u"loaded A01..A02 (2)"_s}));
    QCOMPARE(readyItemsOf(_controller->orders()), u"A01:1 A02:"_s);
    QCOMPARE(_ordersChangedCalls, 1);
}

KORDAL_TEST_MAIN(TestMainController)
#include "tst_main_controller.moc"
