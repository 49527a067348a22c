/*
 * Follows customer messages from a saved order to the gateway's request and back to the stored
 * order. Each data row picks one of two local gateways, saves settings that point at it, stores an
 * order and then acts through the controller, the HTTP server or both, which share one
 * notification service. Results are read from the fake's recorded requests, the repository and the
 * logs. init() and cleanup() rebuild database, network guard, gateways and controller around every
 * row, and a fixed clock lets whole request bodies be compared as text.
 */
#include "api/api_server_fixture.h"
#include "controllers/main_controller.h"
#include "models/order_adapter.h"
#include "services/order_notifications/order_notification_service.h"
#include "services/sms/activetrail_bundled_certs.h"
#include "services/sms/messenger_sms_service.h"
#include "settings/screen_settings_service.h"
#include "support/console_capture.h"
#include "support/fake_sms_gateway.h"
#include "support/loopback_only_network.h"
#include "support/order_samples.h"
#include "support/sms_gateway_settings.h"
#include "support/temporary_home.h"
#include "support/test_certificates.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;

// Customer messages end to end: the display's controller and the HTTP server with their own notification
// services and the program's SMS sender, over settings saved as the settings screen saves them, to a local
// fake of either gateway.
namespace {

// The number as typed at the order. Both gateways are sent it as 972501234567, the leading 0
// replaced by 972, while the second gateway's customer_id keeps this spelling.
const QString customerPhone = u"050-123-4567"_s;
// What the clock set in init() returns, so the second gateway's body has a known timestamp.
const qint64 timestamp = 1741190400123;
const QString readyText = u"הזמנה inv-A1 מוכנה לאיסוף"_s;

// "A1", invoice "inv-A1", two items of which only the first is ready.
Order partlyReadyOrder() {
    Order order = sampleOrder(u"A1"_s, sampleTime(0), 2);
    order.customerPhone = customerPhone;
    order.customerName = u"Noa"_s;
    order.branchName = u"Haifa"_s;
    order.items[0].isReady = true;
    return order;
}

// Marks the items ready on the ticket only; the order passed in stays as it was, so a second call
// gives the same ticket again, without the message state stored in the meantime.
RukOrder allReady(const Order &order) {
    RukOrder ticket = OrderAdapter::toRukOrder(order);
    for (RukItem &item : ticket.items)
        item.isReady = true;
    return ticket;
}

// Compared as text, so key order and spacing count. The first gateway's body names the invoice and
// lists the numbers in an array; the second's carries order, branch and customer ids and the
// timestamp as a bare number.
QString expectedBody(const QString &gateway) {
    if (gateway == u"activetrail"_s) {
        return uR"({"details":{"name":"Order Ready - inv-A1","content":")"_s + readyText +
               uR"(","from_name":"Kordal"},"scheduling":{"send_now":true},"mobiles":[{"phone_number":"972501234567"}]})"_s;
    }
    return uR"({"sms":{"message":")"_s + readyText +
           uR"(","phoneNumber":"972501234567"},"category":"order","branch_id":"b-Haifa","customer_id":"050-123-4567","parent_branch_id":"p-inv-A1","timestamp":)"_s +
           QString::number(timestamp) + u"}"_s;
}

// Matches the whole message text, so an entry about another order or another kind of message is
// not counted.
int sentFinalEntries() {
    int count = 0;
    for (const LogEntry &entry : LogService().getSmsLogs())
        count += entry.message == u"Order notification sent - final_ready - order inv-A1"_s ? 1 : 0;
    return count;
}

} // namespace

class TestCustomerMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void finalMessageOnceThroughController_data();
    void finalMessageOnceThroughController();
    void httpUpdateAndDisplaySaveSendOneMessage_data();
    void httpUpdateAndDisplaySaveSendOneMessage();
    void itemMessageStoresItsState_data();
    void itemMessageStoresItsState();

private:
    void configure(const QString &gateway);
    FakeSmsGateway &gatewayOf(const QString &gateway);
    std::optional<Order> stored();
    void expectPhoneHidden();

    // Generated once in initTestCase() and used by every row; the members from _home down are made
    // anew by init().
    TestCertificates _certificates;
    QTemporaryDir _certsFolder;
    std::optional<TemporaryHome> _home;
    std::unique_ptr<LoopbackOnlyNetwork> _network;
    std::unique_ptr<ApiServerFixture> _fixture;
    std::shared_ptr<ScreenSettingsService> _settings;
    std::unique_ptr<FakeSmsGateway> _activeTrail;
    std::unique_ptr<FakeSmsGateway> _messenger;
    std::unique_ptr<MainController> _controller;
    std::unique_ptr<ConsoleCapture> _console;
};

// Writes the generated authority to ca.pem, which init() names as the bundled certificates, so
// that the sender accepts the local HTTPS gateway. The QFile closes, and so flushes, when it
// leaves this function.
void TestCustomerMessages::initTestCase() {
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
    QFile pem(_certsFolder.filePath(u"ca.pem"_s));
    QVERIFY(pem.open(QIODevice::WriteOnly));
    QVERIFY(pem.write(_certificates.authorityA()) > 0);
}

// The home and the network guard come up before anything that stores or connects, and cleanup()
// takes them down last.
void TestCustomerMessages::init() {
    _home.emplace();
    _network = std::make_unique<LoopbackOnlyNetwork>();
    setBundledActiveTrailCertsPath(_certsFolder.filePath(u"ca.pem"_s));
    MessengerSmsService::setEpochClock([] { return timestamp; });
    _fixture = std::make_unique<ApiServerFixture>();
    // Built with a TLS configuration, this gateway speaks HTTPS; the other has none and speaks
    // plain HTTP.
    _activeTrail = std::make_unique<FakeSmsGateway>(_certificates.serverConfiguration());
    _messenger = std::make_unique<FakeSmsGateway>();
    QVERIFY(_activeTrail->listen());
    QVERIFY(_messenger->listen());
    _activeTrail->setDefaultAnswer(Answer::respond(200, R"({"id":1})"));
    _messenger->setDefaultAnswer(Answer::respond(200, R"({"ack":true})"));
    // The program's customer messages, shared by the display and the API as the running system does,
    // over settings attached to the orders database.
    _settings = std::make_shared<ScreenSettingsService>();
    awaitOrFail(_settings->initialize(_fixture->dbService.get()));
    const auto notifications =
        std::make_shared<OrderNotificationService>(_fixture->orderRepository, _settings);
    _fixture->server->useNotificationService(notifications);
    _controller =
        std::make_unique<MainController>(_fixture->dbService, _fixture->orderRepository, notifications);
    _console = std::make_unique<ConsoleCapture>();
}

// The controller and settings go before the gateways and the fixture. The clock and the
// certificate path are static settings that outlive these objects, so they are put back by hand.
void TestCustomerMessages::cleanup() {
    _console.reset();
    _controller.reset();
    _settings.reset();
    _activeTrail.reset();
    _messenger.reset();
    _fixture.reset();
    MessengerSmsService::setEpochClock({});
    setBundledActiveTrailCertsPath(u":/assets/certs/activetrail_ca.pem"_s);
    // Any host the guard had to divert fails the row; the list must be read before the guard is
    // released below.
    QVERIFY2(_network->divertedHosts().isEmpty(), qPrintable(_network->divertedHosts().join(u", "_s)));
    _network.reset();
    _home.reset();
}

// As the settings screen saves them: through a settings service attached to the orders database.
void TestCustomerMessages::configure(const QString &gateway) {
    // Both gateways' addresses are saved whichever is chosen, the first as a base URL and the
    // second as a port.
    awaitOrFail(
        saveGatewaySettings(_fixture->dbService, gateway, _activeTrail->baseUrl(), _messenger->port()));
}

FakeSmsGateway &TestCustomerMessages::gatewayOf(const QString &gateway) {
    return gateway == u"activetrail"_s ? *_activeTrail : *_messenger;
}

// The outer optional comes from the wait and the inner from the repository; an unanswered wait and
// an order that is not stored both end as nullopt.
std::optional<Order> TestCustomerMessages::stored() {
    const std::optional<std::optional<Order>> order =
        awaitOrFail(_fixture->orderRepository->getOrderById(u"A1"_s));
    return order ? *order : std::nullopt;
}

// Searches console lines, log messages and log details for the number as typed, as plain digits
// and in international form. A failed QVERIFY2 leaves only this helper: the row is marked failed,
// but the calling test goes on.
void TestCustomerMessages::expectPhoneHidden() {
    QStringList written = _console->lines();
    for (const LogEntry &entry : LogService().getLogs())
        written << entry.message << entry.details.value_or(QString());
    for (const QString &text : std::as_const(written)) {
        for (const QString &form : {customerPhone, u"0501234567"_s, u"972501234567"_s})
            QVERIFY2(!text.contains(form), qPrintable(form + u" in: "_s + text));
    }
}

void TestCustomerMessages::finalMessageOnceThroughController_data() {
    QTest::addColumn<QString>("gateway");
    QTest::newRow("first gateway over HTTPS") << u"activetrail"_s;
    QTest::newRow("second gateway over HTTP") << u"messenger"_s;
}

void TestCustomerMessages::finalMessageOnceThroughController() {
    QFETCH(QString, gateway);
    configure(gateway);
    const Order order = partlyReadyOrder();
    QVERIFY(awaitOrFail(_fixture->orderRepository->saveOrder(order)));
    FakeSmsGateway &fake = gatewayOf(gateway);

    // Not every item ready yet: no message.
    QVERIFY(awaitOrFail(
        _controller->saveRukOrderAndHandleReadyNotification(OrderAdapter::toRukOrder(order), true)));
    // Connections are counted rather than requests, so a connection opened without sending
    // anything would fail too.
    QCOMPARE(fake.connections(), 0);

    // This save waits for the gateway exchange, hence the longer limit of 15 seconds.
    QVERIFY(awaitOrFail(_controller->saveRukOrderAndHandleReadyNotification(allReady(order), true), 15s));
    QCOMPARE(fake.requests().size(), 1);
    QCOMPARE(QString::fromUtf8(fake.requests().first().body), expectedBody(gateway));
    const std::optional<Order> sent = stored();
    QVERIFY(sent && sent->orderReadySmsSentAt);
    QCOMPARE(sentFinalEntries(), 1);

    // The display's copy predates the message; the stored state stops a second one.
    QVERIFY(awaitOrFail(_controller->saveRukOrderAndHandleReadyNotification(allReady(order), true)));
    QCOMPARE(fake.requests().size(), 1);
    QCOMPARE(sentFinalEntries(), 1);
    // Summed over both gateways: the chosen one was reached once over all three saves and the
    // other not at all.
    QCOMPARE(_messenger->connections() + _activeTrail->connections(), 1);
    expectPhoneHidden();
}

void TestCustomerMessages::httpUpdateAndDisplaySaveSendOneMessage_data() {
    finalMessageOnceThroughController_data();
}

// Item 1 is stored ready, so setting item 2 over HTTP completes the order and sets off its
// message. The display then saves a ticket with both items ready, which would be due for the same
// message.
void TestCustomerMessages::httpUpdateAndDisplaySaveSendOneMessage() {
    QFETCH(QString, gateway);
    configure(gateway);
    const Order order = partlyReadyOrder();
    QVERIFY(awaitOrFail(_fixture->orderRepository->saveOrder(order)));
    FakeSmsGateway &fake = gatewayOf(gateway);
    // The gateway holds its first answer, so the second check comes while the first is sending.
    Answer held =
        gateway == u"activetrail"_s ? Answer::respond(200, "{}") : Answer::respond(200, R"({"ack":true})");
    held.delay = 300ms;
    fake.setScript({held});

    const RawHttpResponse response = _fixture->send("PUT", "/api/orders/A1/items/2", R"({"is_ready":true})",
                                                    "Content-Type: application/json\r\n");
    QCOMPARE(response.statusCode, 200);
    QVERIFY(awaitOrFail(_controller->saveRukOrderAndHandleReadyNotification(allReady(order), true), 15s));
    // The HTTP answer and the display's save do not prove that the log entry is written yet, so
    // the count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(sentFinalEntries(), 1, 15000);

    QCOMPARE(fake.requests().size(), 1);
    QCOMPARE(QString::fromUtf8(fake.requests().first().body), expectedBody(gateway));
    const std::optional<Order> sent = stored();
    QVERIFY(sent && sent->orderReadySmsSentAt);
    // Item 1 was ready in the stored order and item 2 became so over HTTP; neither mark may be
    // lost.
    QVERIFY(std::all_of(sent->items.cbegin(), sent->items.cend(),
                        [](const OrderItem &item) { return item.isReady; }));
    // A later HTTP update of the same order sends nothing either.
    QCOMPARE(_fixture->send("PUT", "/api/orders/A1/items/1", R"({"is_ready":true})").statusCode, 200);
    QVERIFY(awaitOrFail(_controller->saveRukOrderAndHandleReadyNotification(allReady(order), true)));
    QCOMPARE(fake.requests().size(), 1);
    QCOMPARE(sentFinalEntries(), 1);
}

void TestCustomerMessages::itemMessageStoresItsState_data() {
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QByteArray>("answerBody");
    QTest::addColumn<int>("answerStatus");
    QTest::addColumn<QString>("status");
    QTest::newRow("first gateway takes it") << u"activetrail"_s << QByteArray("{}") << 200 << u"sent"_s;
    QTest::newRow("first gateway refuses") << u"activetrail"_s << QByteArray("no") << 400 << u"failed"_s;
    QTest::newRow("second gateway acknowledges")
        << u"messenger"_s << QByteArray(R"({"ack":true})") << 200 << u"sent"_s;
    // This refusal arrives with status 200, so for the second gateway the "ack" value in the body
    // decides, not the HTTP status.
    QTest::newRow("second gateway refuses")
        << u"messenger"_s << QByteArray(R"({"ack":false})") << 200 << u"failed"_s;
}

void TestCustomerMessages::itemMessageStoresItsState() {
    QFETCH(QString, gateway);
    QFETCH(QByteArray, answerBody);
    QFETCH(int, answerStatus);
    QFETCH(QString, status);
    configure(gateway);
    QVERIFY(awaitOrFail(_fixture->orderRepository->saveOrder(partlyReadyOrder())));
    // Replaces the accepting answer from init(), and so must come before the send.
    gatewayOf(gateway).setDefaultAnswer(Answer::respond(answerStatus, answerBody));

    const std::optional<bool> sent =
        awaitOrFail(_controller->sendReadyItemCustomerNotification(u"A1"_s, 1), 15s);
    // Comparing optionals keeps a refusal, which is false, apart from a wait that brought no
    // answer.
    QCOMPARE(sent, std::optional(status == u"sent"_s));
    QCOMPARE(gatewayOf(gateway).requests().size(), 1);
    const std::optional<Order> after = stored();
    QVERIFY(after);
    QCOMPARE(after->items.at(0).customerSmsStatus, std::optional(status));
    // Exactly one of the two times is set: a "sent" row has customerSmsSentAt and no
    // customerSmsFailedAt, a "failed" row the reverse.
    QCOMPARE(after->items.at(0).customerSmsSentAt.has_value(), status == u"sent"_s);
    QCOMPARE(after->items.at(0).customerSmsFailedAt.has_value(), status == u"failed"_s);
    expectPhoneHidden();
}

KORDAL_TEST_MAIN(TestCustomerMessages)
#include "tst_customer_messages.moc"
