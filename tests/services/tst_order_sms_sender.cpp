/*
 * Runs the default order SMS sender against two fake gateways on this machine, from stored
 * settings to the request body that arrives. A test first saves the gateway settings, then changes
 * single ones through the screen settings service, and only then sends, since the sender reads the
 * same settings object. Results are judged by the returned flag, the connections and requests seen
 * by the gateways, and the log. Two tests stop earlier and look at the built configuration alone.
 */
#include "database/database_service.h"
#include "preferences/preference_store.h"
#include "services/logs/log_service.h"
#include "services/sms/activetrail_bundled_certs.h"
#include "services/sms/order_sms_sender.h"
#include "settings/screen_settings_service.h"
#include "support/coro_test.h"
#include "support/fake_sms_gateway.h"
#include "support/loopback_only_network.h"
#include "support/order_samples.h"
#include "support/sms_gateway_settings.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"
#include "support/test_certificates.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// The two gateways' configurations, which only the sender reads.
struct DefaultOrderSmsSenderTestAccess {
    static QCoro::Task<std::optional<ActiveTrailSmsConfig>>
    _buildActiveTrailConfig(DefaultOrderSmsSender &sender) {
        // Hands over the sender's own state, so the configuration comes from the same settings
        // that a real send would use.
        return DefaultOrderSmsSender::_buildActiveTrailConfig(sender._state);
    }
    static QCoro::Task<std::optional<MessengerSmsConfig>>
    _buildMessengerConfig(DefaultOrderSmsSender &sender) {
        return DefaultOrderSmsSender::_buildMessengerConfig(sender._state);
    }
};

using Answer = FakeSmsGateway::Answer;

namespace {

// The reply body by which the second gateway accepts a message.
const QString acked = uR"({"ack":true})"_s;

// Stored as "A1" with the invoice id "inv-A1", two ready items, a phone, a branch and a customer name.
Order storedOrder() {
    Order order = sampleOrder(u"A1"_s, sampleTime(0), 2);
    // Written in local form with dashes, so the tests can see where the number is sent as it
    // stands and where it is rewritten.
    order.customerPhone = u"050-123-4567"_s;
    order.customerName = u"Noa"_s;
    order.branchName = u"Haifa"_s;
    for (OrderItem &item : order.items)
        item.isReady = true;
    return order;
}

// Reads the whole log and not just the "sms" entries, so an empty list means that nothing at all
// was logged.
QStringList allEntries() {
    QStringList entries;
    for (const LogEntry &entry : LogService().getLogs())
        entries << entry.level + u" | "_s + entry.message + u" | "_s + entry.details.value_or(QString());
    return entries;
}

} // namespace

// The certificates and their folder are made once for the whole run. Everything else is rebuilt
// around each row, so requests, settings and log entries do not carry over.
class TestOrderSmsSender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gateOffSendsNothing_data();
    void gateOffSendsNothing();
    void otherProviderTextsSendNothing_data();
    void otherProviderTextsSendNothing();
    void logsMissingConfiguration_data();
    void logsMissingConfiguration();
    void readsCategoryByUpperCase_data();
    void readsCategoryByUpperCase();
    void buildsConfigurationsAsStored();
    void namesFirstGatewayCampaigns();
    void sendsEveryFinalMessageOfOneRun_data();
    void sendsEveryFinalMessageOfOneRun();
    void fillsSecondGatewayIdentifiers_data();
    void fillsSecondGatewayIdentifiers();
    void readsThroughTheGivenSettings();

private:
    // Saves settings for both gateways and selects `provider`. It needs the gateways to be
    // listening, because it stores their address and port.
    QCoro::Task<> configure(QString provider);
    // Without an order it sends a fresh storedOrder(), evaluated at each call.
    bool send(const QString &flow, const Order &order = storedOrder());

    // Generated in initTestCase(), before the first init() asks for the server configuration.
    TestCertificates _certificates;
    std::optional<TemporaryHome> _home;
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<LoopbackOnlyNetwork> _network;
    QTemporaryDir _certsFolder;
    std::shared_ptr<DatabaseService> _db;
    // Writes as the settings screen does: attached to the orders database.
    std::shared_ptr<ScreenSettingsService> _screen;
    std::unique_ptr<FakeSmsGateway> _activeTrail;
    std::unique_ptr<FakeSmsGateway> _messenger;
    std::unique_ptr<DefaultOrderSmsSender> _sender;
};

// Writes the authority's certificate to a file, since the sender's bundled certificates are set by
// path.
void TestOrderSmsSender::initTestCase() {
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
    // A local object, so the file is closed and its content written out when this function
    // returns, before init() points at the path.
    QFile pem(_certsFolder.filePath(u"ca.pem"_s));
    QVERIFY(pem.open(QIODevice::WriteOnly));
    QVERIFY(pem.write(_certificates.authorityA()) > 0);
}

void TestOrderSmsSender::init() {
    _home.emplace();
    _preferences = std::make_unique<TemporaryPreferenceStore>();
    // Set up before the gateways and the sender, so no connection is made without it.
    _network = std::make_unique<LoopbackOnlyNetwork>();
    // Swaps the bundled certificate for the test authority's, so that the first fake gateway can
    // be trusted. cleanup() puts the usual path back.
    setBundledActiveTrailCertsPath(_certsFolder.filePath(u"ca.pem"_s));
    _db = std::make_shared<DatabaseService>();
    _screen = std::make_shared<ScreenSettingsService>();
    // Attaches the settings to the orders database, which is what lets them see values held in its
    // table.
    runCoroutine([&]() -> QCoro::Task<> { co_await _screen->initialize(_db.get()); });
    // The first gateway gets the server configuration made from the test certificates; the second
    // is created without one and is reached over plain HTTP.
    _activeTrail = std::make_unique<FakeSmsGateway>(_certificates.serverConfiguration());
    _messenger = std::make_unique<FakeSmsGateway>();
    // Listening comes before any configure() call, which reads the address and port.
    QVERIFY(_activeTrail->listen());
    QVERIFY(_messenger->listen());
    _activeTrail->setDefaultAnswer(Answer::respond(200, "{}"));
    // Both gateways accept by default, each in its own way: an empty JSON object from the first
    // and an acknowledgement from the second.
    _messenger->setDefaultAnswer(Answer::respond(200, acked.toUtf8()));
    _sender = std::make_unique<DefaultOrderSmsSender>(_screen);
}

// The sender goes first, since it shares the settings. The settings go before the database,
// because initialize() was given a plain pointer to it that does not keep it alive.
void TestOrderSmsSender::cleanup() {
    _sender.reset();
    _activeTrail.reset();
    _messenger.reset();
    _screen.reset();
    runCoroutine([&]() -> QCoro::Task<> { co_await _db->close(); });
    _db.reset();
    setBundledActiveTrailCertsPath(u":/assets/certs/activetrail_ca.pem"_s);
    // Fails any row in which something tried to reach a host outside this machine, even if the
    // row's own checks passed.
    QVERIFY2(_network->divertedHosts().isEmpty(), qPrintable(_network->divertedHosts().join(u", "_s)));
    _network.reset();
    _preferences.reset();
    _home.reset();
}

// The provider text is stored exactly as given, which the rows with odd spellings depend on.
QCoro::Task<> TestOrderSmsSender::configure(QString provider) {
    co_await saveGatewaySettings(_db, provider, _activeTrail->baseUrl(), _messenger->port());
}

bool TestOrderSmsSender::send(const QString &flow, const Order &order) {
    // Stays false unless the sender reports success.
    bool sent = false;
    // Only "final" picks the final message; every other flow text sends the progress update with a
    // fixed message. The last argument limits the wait to ten seconds, so a gateway that never
    // answers cannot hang the run.
    runCoroutine(
        [&]() -> QCoro::Task<> {
            if (flow == u"final"_s)
                sent = co_await _sender->sendFinalReadyNotification(order);
            else
                sent = co_await _sender->sendProgressUpdate(u"Item 1 is ready"_s, order);
        },
        10s);
    return sent;
}

// Covers both gateways with both flows, because the switch has to hold for progress messages as
// well, although its name speaks of "when ready".
void TestOrderSmsSender::gateOffSendsNothing_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("flow");
    for (const QString &provider : {u"activetrail"_s, u"messenger"_s}) {
        for (const QString &flow : {u"final"_s, u"progress"_s})
            QTest::newRow(qPrintable(provider + u" "_s + flow)) << provider << flow;
    }
}

void TestOrderSmsSender::gateOffSendsNothing() {
    QFETCH(QString, provider);
    QFETCH(QString, flow);
    runCoroutine([&]() -> QCoro::Task<> {
        co_await configure(provider);
        // Switched off after configure(), so nothing saved there can turn it on again.
        co_await _screen->setSmsTemplateSendWhenReady(false);
    });
    QVERIFY(!send(flow));
    // Connections are counted rather than requests, so even an opened and unused connection would
    // be noticed.
    QCOMPARE(_activeTrail->connections(), 0);
    QCOMPARE(_messenger->connections(), 0);
    // Sending switched off is a normal state and leaves no log entry, unlike a missing
    // configuration.
    QCOMPARE(allEntries(), QStringList());
}

void TestOrderSmsSender::otherProviderTextsSendNothing_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("withPhone");
    // The provider has to match exactly: neither upper case nor a trailing blank is forgiven.
    QTest::newRow("first gateway in the wrong case") << u"ActiveTrail"_s << true;
    QTest::newRow("second gateway in the wrong case") << u"MESSENGER"_s << true;
    QTest::newRow("with a blank") << u"messenger "_s << true;
    QTest::newRow("another gateway") << u"sms4all"_s << true;
    // The provider is a valid one here, so the missing phone number alone has to stop the message.
    QTest::newRow("no phone") << u"messenger"_s << false;
}

void TestOrderSmsSender::otherProviderTextsSendNothing() {
    QFETCH(QString, provider);
    QFETCH(bool, withPhone);
    runCoroutine([&]() -> QCoro::Task<> { co_await configure(provider); });
    Order order = storedOrder();
    if (!withPhone)
        order.customerPhone.reset();
    for (const QString &flow : {u"final"_s, u"progress"_s})
        QVERIFY(!send(flow, order));
    QCOMPARE(_activeTrail->connections() + _messenger->connections(), 0);
    // An unknown provider and a missing phone number are passed over silently, in contrast to a
    // known provider with incomplete settings.
    QCOMPARE(allEntries(), QStringList());
}

void TestOrderSmsSender::logsMissingConfiguration_data() {
    // `change` names the one setting that the test spoils after a full configuration.
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("flow");

    QTest::newRow("first gateway off") << u"activetrail"_s << u"off"_s << u"final"_s;
    // The blank name is three spaces, which has to count as no name; with no sending profile to
    // take its place, the configuration is incomplete.
    QTest::newRow("first gateway with a blank from name and no profile")
        << u"activetrail"_s << u"blank from name"_s << u"progress"_s;
    QTest::newRow("second gateway off") << u"messenger"_s << u"off"_s << u"progress"_s;
    QTest::newRow("second gateway without parent branch id")
        << u"messenger"_s << u"no parent"_s << u"final"_s;
    QTest::newRow("second gateway without branch id") << u"messenger"_s << u"no branch"_s << u"final"_s;
}

void TestOrderSmsSender::logsMissingConfiguration() {
    QFETCH(QString, provider);
    QFETCH(QString, change);
    QFETCH(QString, flow);
    runCoroutine([&]() -> QCoro::Task<> {
        co_await configure(provider);
        // Each row meets one of these conditions. "off" is shared by both gateways, so it looks at
        // the provider too.
        if (change == u"off"_s && provider == u"activetrail"_s)
            co_await _screen->setActiveTrailSmsEnabled(false);
        if (change == u"off"_s && provider == u"messenger"_s)
            co_await _screen->setMessengerSmsEnabled(false);
        if (change == u"blank from name"_s)
            co_await _screen->setActiveTrailSmsFromName(u"   "_s);
        if (change == u"no parent"_s)
            co_await _screen->setMessengerSmsParentBranchId(QString());
        if (change == u"no branch"_s)
            co_await _screen->setMessengerSmsBranchId(QString());
    });
    QVERIFY(!send(flow));
    QCOMPARE(_activeTrail->connections() + _messenger->connections(), 0);
    // Exactly one entry, naming the invoice id and the provider, and no connection before it.
    QCOMPARE(allEntries(), QStringList{u"error | SMS configuration missing for order inv-A1 | "_s
                                       uR"({"orderId":"inv-A1","provider":")"_s +
                                       provider + u"\"}"_s});
    // The same entry has to be found among the "sms" entries as well.
    QCOMPARE(LogService().getSmsLogs().size(), 1);
}

void TestOrderSmsSender::readsCategoryByUpperCase_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<MessageCategory>("category");
    QTest::newRow("marketing in lower case") << u"marketing"_s << MessageCategory::marketing;
    QTest::newRow("Notification") << u"Notification"_s << MessageCategory::notification;
    QTest::newRow("ORDER") << u"ORDER"_s << MessageCategory::order;
    // Upper-casing gives " MARKETING" with its blank, which matches no category, so the result is
    // the fallback `order`.
    QTest::newRow("a blank is not trimmed") << u" marketing"_s << MessageCategory::order;
    QTest::newRow("unknown text") << u"promo"_s << MessageCategory::order;
}

void TestOrderSmsSender::readsCategoryByUpperCase() {
    QFETCH(QString, stored);
    QFETCH(MessageCategory, category);
    std::optional<MessengerSmsConfig> config;
    runCoroutine([&]() -> QCoro::Task<> {
        co_await configure(u"messenger"_s);
        co_await _screen->setMessengerSmsCategory(stored);
        // Looks at the built configuration without sending, so no gateway takes part.
        config = co_await DefaultOrderSmsSenderTestAccess::_buildMessengerConfig(*_sender);
    });
    QVERIFY(config);
    QCOMPARE(config->category, category);
}

// Shows which values are cleaned on reading: " Kordal " loses its blanks, while the base URL, the
// campaign prefix and the branch id keep theirs.
void TestOrderSmsSender::buildsConfigurationsAsStored() {
    std::optional<ActiveTrailSmsConfig> first;
    std::optional<MessengerSmsConfig> second;
    runCoroutine([&]() -> QCoro::Task<> {
        co_await configure(u"activetrail"_s);
        co_await _screen->setActiveTrailSmsBaseUrl(u" https://gateway.test/ "_s);
        co_await _screen->setActiveTrailSmsFromName(u" Kordal "_s);
        co_await _screen->setActiveTrailSmsProfileId(7);
        co_await _screen->setActiveTrailSmsCampaignPrefix(u" Ready: "_s);
        co_await _screen->setActiveTrailAllowInsecureSsl(true);
        co_await _screen->setMessengerSmsBranchId(u" b1 "_s);
        // Above 65535, the highest port number there is, yet it has to reach the configuration
        // unchanged.
        co_await _screen->setMessengerSmsPort(70000);
        co_await _screen->setMessengerSmsShouldNotSaveRecord(true);
        first = co_await DefaultOrderSmsSenderTestAccess::_buildActiveTrailConfig(*_sender);
        second = co_await DefaultOrderSmsSenderTestAccess::_buildMessengerConfig(*_sender);
    });
    // The certificate bytes have to equal those that initTestCase() wrote to the file.
    const ActiveTrailSmsConfig expectedFirst{.enabled = true,
                                             .baseUrl = u" https://gateway.test/ "_s,
                                             .authHeader = u"Bearer tok"_s,
                                             .fromName = u"Kordal"_s,
                                             .smsSendingProfileId = 7,
                                             .campaignPrefix = u" Ready: "_s,
                                             .allowInsecureSsl = true,
                                             .caCertBytes = _certificates.authorityA()};
    QVERIFY(first);
    // Compares the whole configuration and prints the actual one on failure, since a plain check
    // would not tell which field differs.
    QVERIFY2(*first == expectedFirst, qPrintable(QDebug::toString(*first)));
    // The port is the gateway client's to refuse; empty sender and group count as none.
    const MessengerSmsConfig expectedSecond{.enabled = true,
                                            .baseUrl = u"http://127.0.0.1"_s,
                                            .port = 70000,
                                            .branchId = u" b1 "_s,
                                            .parentBranchId = u"p-{{order_id}}"_s,
                                            .shouldNotSaveRecord = true};
    QVERIFY(second);
    QVERIFY2(*second == expectedSecond, qPrintable(QDebug::toString(*second)));
}

void TestOrderSmsSender::namesFirstGatewayCampaigns() {
    runCoroutine([&]() -> QCoro::Task<> {
        co_await configure(u"activetrail"_s);
        co_await _screen->setSmsTemplate(u"{{order_id}} is ready"_s);
    });
    // The final message goes first, so it is request 0 and the progress message is request 1.
    QVERIFY(send(u"final"_s));
    QVERIFY(send(u"progress"_s));
    QCOMPARE(_activeTrail->requests().size(), 2);
    const Json final = parseJson(_activeTrail->requests().at(0).body);
    const Json progress = parseJson(_activeTrail->requests().at(1).body);
    QCOMPARE(toQString(final["details"]["name"]), u"Order Ready - inv-A1"_s);
    // The final text comes from the stored template with the invoice id filled in, not the id
    // "A1".
    QCOMPARE(toQString(final["details"]["content"]), u"inv-A1 is ready"_s);
    QCOMPARE(toQString(progress["details"]["name"]), u"Order Update - inv-A1"_s);
    // A progress message carries the text it was given; the template plays no part in it.
    QCOMPARE(toQString(progress["details"]["content"]), u"Item 1 is ready"_s);
}

void TestOrderSmsSender::sendsEveryFinalMessageOfOneRun_data() {
    QTest::addColumn<QString>("provider");
    QTest::newRow("first gateway") << u"activetrail"_s;
    QTest::newRow("second gateway") << u"messenger"_s;
}

// g++ 12 once destroyed the awaited template text twice (it stood inside the template's braced
// initializer): an optimised build aborted at the second customer message of a run. Several messages
// in one process, under the sanitizers, each with the stored template.
void TestOrderSmsSender::sendsEveryFinalMessageOfOneRun() {
    QFETCH(QString, provider);
    runCoroutine([&]() -> QCoro::Task<> {
        co_await configure(provider);
        co_await _screen->setSmsTemplate(u"Order {{order_id}} is ready for pickup"_s);
    });
    // The counter hides the method of the same name, so the call needs `this->`.
    for (int send = 0; send < 3; ++send)
        QVERIFY(this->send(u"final"_s));
    const QList<FakeSmsRequest> &requests =
        provider == u"activetrail"_s ? _activeTrail->requests() : _messenger->requests();
    // All three requests must have arrived, and each must hold the filled template, so a text
    // damaged after the first message would be caught.
    QCOMPARE(requests.size(), 3);
    for (const FakeSmsRequest &request : requests)
        QVERIFY(request.body.contains("Order inv-A1 is ready for pickup"));
}

void TestOrderSmsSender::fillsSecondGatewayIdentifiers_data() {
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("customerId");
    QTest::addColumn<QString>("sentCustomerId");
    // Without a customer id the final message uses the phone number as stored, dashes included.
    QTest::newRow("final without customer id") << u"final"_s << QString() << u"050-123-4567"_s;
    // The progress message uses the international form: 050-123-4567 loses its dashes and its
    // leading 0 gives way to 972, which makes 972501234567.
    QTest::newRow("progress without customer id") << u"progress"_s << QString() << u"972501234567"_s;
    // A stored customer id takes precedence over the phone number, and its placeholders are filled
    // from the order.
    QTest::newRow("progress with a customer id")
        << u"progress"_s << u"{{customer_name}}-{{order_id}}"_s << u"Noa-inv-A1"_s;
}

void TestOrderSmsSender::fillsSecondGatewayIdentifiers() {
    QFETCH(QString, flow);
    QFETCH(QString, customerId);
    QFETCH(QString, sentCustomerId);
    runCoroutine([&]() -> QCoro::Task<> {
        co_await configure(u"messenger"_s);
        // An empty value stands for no customer id, as in the first two rows.
        co_await _screen->setMessengerSmsCustomerId(customerId);
    });
    QVERIFY(send(flow));
    QCOMPARE(_messenger->requests().size(), 1);
    const Json body = parseJson(_messenger->requests().first().body);
    QCOMPARE(toQString(body["customer_id"]), sentCustomerId);
    // "Haifa" is the order's branch name, so the branch id is filled from the order too.
    QCOMPARE(toQString(body["branch_id"]), u"b-Haifa"_s);
    QCOMPARE(toQString(body["category"]), u"order"_s);
}

// The sender reads through the settings it was given, attached to the orders database: a value that
// only the table holds is what it sends.
void TestOrderSmsSender::readsThroughTheGivenSettings() {
    runCoroutine([&]() -> QCoro::Task<> {
        co_await configure(u"messenger"_s);
        // Bound in the order of the question marks: the new value first, then the key.
        const QList<SqlValue> values = {SqlValue(u"p-table"_s),
                                        SqlValue(u"messenger_sms_parent_branch_id"_s)};
        // Writes to the table directly, past the setters of `_screen`, so the new value exists
        // nowhere else when the message is sent.
        co_await queryOrdersDatabase(_db, u"UPDATE settings SET value = ? WHERE key = ?"_s, values);
    });
    QVERIFY(send(u"progress"_s));
    // The value stored by configure() was "p-{{order_id}}", so a sender that used an older value
    // would not give "p-table".
    QCOMPARE(toQString(parseJson(_messenger->requests().last().body)["parent_branch_id"]), u"p-table"_s);
}

KORDAL_TEST_MAIN(TestOrderSmsSender)
#include "tst_order_sms_sender.moc"
