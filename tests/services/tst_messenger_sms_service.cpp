/*
 * Drives the three sending flows of MessengerSmsService, named "final", "custom" and "test",
 * against a fake gateway on the loopback address and checks what goes out and what is recorded.
 * Each row starts with fresh fixtures from init(); the test then adjusts config(), tells the fake
 * how to answer and calls send(), which runs one flow to its end. Afterwards the tests compare the
 * request the fake received, the captured console lines and the stored log entries as exact text.
 * The service's clock and transfer timeout are static, so they are shared between rows and
 * cleanup() must put them back.
 */
#include "preferences/preference_store.h"
#include "services/logs/log_service.h"
#include "services/sms/messenger_sms_service.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/event_loop_checker.h"
#include "support/fake_sms_gateway.h"
#include "support/loopback_only_network.h"
#include "support/temporary_preference_store.h"
#include "support/test_certificates.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;
using Script = QList<FakeSmsGateway::Answer>;
using OptionalText = std::optional<QString>;

namespace {

// The phone as a customer record holds it. The service sends it as 972501234567: the dashes go and
// the leading 0 becomes 972. Log texts show it masked, so the rows below need several forms of
// this one number.
const QString dashedCustomerPhone = u"050-123-4567"_s;
// Kept as text because bodyText() pastes it into the body as a bare number; init() converts the
// same text for the service's clock, so both sides agree.
const QString timestamp = u"1741190400123"_s;
const QString failurePrefix = u"נכשל SMS - הזמנה INV-9: "_s;
// What the template in send() yields for the order below: {{order_id}} gives INV-9,
// {{pickup_time}} gives 18:30 and {{customer_name}} gives Noa. It is 24 characters long, the
// messageLength expected in the log summaries, so a change here must be followed there.
const QString finalMessage = u"INV-9 ready at 18:30 Noa"_s;
const QString customMessage = u"Your falafel is ready"_s;

// An empty optional gives an order with no phone at all, which the final flow reports differently
// from a malformed one. The time in completedAt is where the 18:30 of finalMessage comes from.
RukOrder orderWithOptionalPhone(const std::optional<QString> &phone) {
    RukOrder order;
    order.invoiceId = u"INV-9"_s;
    order.malvoId = u"M-1"_s;
    order.customerName = u"Noa"_s;
    order.customerPhone = phone;
    order.branchName = u"Haifa"_s;
    order.completedAt = *DateTime::parse(u"2025-03-05T18:30:00");
    return order;
}

// The body as sent, with the given texts in the phone's places.
QString bodyText(const QString &message, const QString &phone, const QString &customer,
                 const QString &parent) {
    // The texts go in unescaped, so none may hold a quote or a backslash. The branch is fixed as
    // branch-Haifa, and rows that expect another branch replace it in the result.
    return uR"({"sms":{"message":")"_s + message + uR"(","phoneNumber":")"_s + phone +
           uR"("},"category":"order","branch_id":"branch-Haifa","customer_id":")"_s + customer +
           uR"(","parent_branch_id":")"_s + parent + uR"(","timestamp":)"_s + timestamp + u"}"_s;
}

// Starts from the two details every failure entry carries and merges the row's own into them;
// update() lets a key in extra win over one already there.
QString failureDetails(Json extra) {
    Json details = {{"orderId", "INV-9"}, {"provider", "messenger"}};
    details.update(extra);
    return dumpJsonText(details);
}

// The outcome of one send. The answer is filled by the test flow alone and stays a null JSON value
// for the other two.
struct Sent {
    bool success = false;
    Json answer;
};

} // namespace

// Qt Test calls the private slots: a slot ending in _data supplies the rows for the slot of the
// same name, and init() and cleanup() run around each row.
class TestMessengerSmsService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void postsExactBody_data();
    void postsExactBody();
    void writesEntriesOfEachSend_data();
    void writesEntriesOfEachSend();
    void countsUnknownOutcomeAsSentOnce_data();
    void countsUnknownOutcomeAsSentOnce();
    void trailingSlashGoesElsewhereAndFails();
    void verifiesServerCertificate();
    void neverRevealsThePhone();

private:
    MessengerSmsConfig config() const;
    // The flow is "final", "custom" or "test". The config is passed in so that a test can alter
    // its copy first.
    Sent send(const QString &flow, const MessengerSmsConfig &config, const RukOrder &order,
              const std::optional<QString> &customerId = std::nullopt);

    // Created first and released last, so it is in place for as long as the other fixtures exist.
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    // Keeps a list of the hosts it diverted, which cleanup() requires to be empty: a row that
    // tried to reach another host fails there even if its own checks passed.
    std::unique_ptr<LoopbackOnlyNetwork> _network;
    std::unique_ptr<FakeSmsGateway> _gateway;
    std::unique_ptr<ConsoleCapture> _console;
};

void TestMessengerSmsService::init() {
    _preferences = std::make_unique<TemporaryPreferenceStore>();
    _network = std::make_unique<LoopbackOnlyNetwork>();
    _gateway = std::make_unique<FakeSmsGateway>();
    // The gateway has to listen before a test calls config(), which reads the port from it.
    QVERIFY(_gateway->listen());
    _console = std::make_unique<ConsoleCapture>();
    // With a fixed clock the timestamp in the body is known in advance, so the body can be
    // compared as a whole.
    MessengerSmsService::setEpochClock([] { return timestamp.toLongLong(); });
}

void TestMessengerSmsService::cleanup() {
    // The clock and the timeout are static in the service and outlive the row. Left as they are, a
    // 300 ms timeout from one test would cut short the sends of the next.
    MessengerSmsService::setEpochClock({});
    MessengerSmsService::setTransferTimeout(MessengerSmsService::defaultTransferTimeout);
    _console.reset();
    _gateway.reset();
    // Has to come after the row's sends and before the reset below, since the list belongs to the
    // network object.
    QVERIFY2(_network->divertedHosts().isEmpty(), qPrintable(_network->divertedHosts().join(u", "_s)));
    _network.reset();
    _preferences.reset();
}

MessengerSmsConfig TestMessengerSmsService::config() const {
    // The two ids hold different placeholders on purpose: the final flow fills both from the
    // order, the custom flow fills the branch name but leaves {{order_id}} in the parent id, and
    // the test flow uses sample values.
    return {.enabled = true,
            .baseUrl = u"http://127.0.0.1"_s,
            .port = _gateway->port(),
            .branchId = u"branch-{{branch_name}}"_s,
            .parentBranchId = u"parent-{{order_id}}"_s};
}

Sent TestMessengerSmsService::send(const QString &flow, const MessengerSmsConfig &config,
                                   const RukOrder &order, const std::optional<QString> &customerId) {
    // Runs the chosen flow as a coroutine and hands back its result once it has finished. The 10 s
    // passed to runCoroutine exceed the transfer timeouts the tests set, which are 300 ms, 1500 ms
    // and 2 s, so the service's own timeout ends a silent exchange first.
    Sent sent;
    // Used by the final flow alone; the other two are given customMessage ready-made.
    const SmsTemplateConfig smsTemplate{
        .sendWhenReady = true, .templateText = u"{{order_id}} ready at {{pickup_time}} {{customer_name}}"_s};
    // A missing phone turns into an empty text here. The custom and test flows therefore see a
    // malformed number, while the final flow gets the whole order and can tell that there is none.
    const QString phone = order.phoneNumber().value_or(QString());
    runCoroutine(
        [&]() -> QCoro::Task<> {
            if (flow == u"final"_s) {
                sent.success = co_await MessengerSmsService::sendOrderReadySms(
                    config, customerId, ApiLogService(), order, LogService(), smsTemplate);
            } else if (flow == u"custom"_s) {
                sent.success = co_await MessengerSmsService::sendCustomSms(
                    order.branchName, config, customerId, order.customerName, ApiLogService(), customMessage,
                    order.invoiceId, phone, LogService());
            } else {
                // Any flow name other than the two above ends up here, so a misspelt name in a row
                // runs the test flow instead of failing at once.
                sent.answer =
                    co_await MessengerSmsService::sendTestSms(config, customerId, phone, customMessage);
                // This flow reports through a JSON map, not a bool. Its "success" must be a
                // boolean, or get<bool>() throws.
                sent.success = sent.answer["success"].get<bool>();
            }
        },
        10s);
    return sent;
}

void TestMessengerSmsService::postsExactBody_data() {
    QTest::addColumn<QString>("flow");
    QTest::addColumn<OptionalText>("customerId");
    QTest::addColumn<QString>("branchId");
    QTest::addColumn<QString>("body");

    // From 050-123-4567: without dashes 0501234567, then 972 in place of the leading 0.
    const QString normalized = u"972501234567"_s;
    // The two phone places differ in this flow: phoneNumber is normalised, but the customer_id
    // that falls back to the phone keeps its dashes.
    QTest::newRow("final without customer id: the phone as stored")
        << u"final"_s << OptionalText() << u"branch-{{branch_name}}"_s
        << bodyText(finalMessage, normalized, dashedCustomerPhone, u"parent-INV-9"_s);
    // The final flow sends a given customer id literally, braces included, although the same
    // placeholders are filled in its message and branch ids.
    QTest::newRow("final with customer id: no placeholder filled")
        << u"final"_s << OptionalText(u"{{customer_name}}-{{order_id}}"_s) << u"branch-{{branch_name}}"_s
        << bodyText(finalMessage, normalized, u"{{customer_name}}-{{order_id}}"_s, u"parent-INV-9"_s);
    // An empty id counts as none, so the phone steps in as in the first row.
    QTest::newRow("final with an empty customer id")
        << u"final"_s << OptionalText(QString()) << u"branch-{{branch_name}}"_s
        << bodyText(finalMessage, normalized, dashedCustomerPhone, u"parent-INV-9"_s);
    // Here the fallback customer_id is the normalised phone, unlike in the final flow, and
    // {{order_id}} in the parent id goes out unfilled.
    QTest::newRow("custom without customer id: the normalised phone, branch names only")
        << u"custom"_s << OptionalText() << u"branch-{{branch_name}}"_s
        << bodyText(customMessage, normalized, normalized, u"parent-{{order_id}}"_s);
    // The same id that the final flow leaves alone becomes Noa-INV-9 here, while the parent id
    // still keeps its placeholder.
    QTest::newRow("custom with customer name and order id")
        << u"custom"_s << OptionalText(u"{{customer_name}}-{{order_id}}"_s) << u"branch-{{branch_name}}"_s
        << bodyText(customMessage, normalized, u"Noa-INV-9"_s, u"parent-{{order_id}}"_s);
    // {{phone}} is filled with the number as the caller gave it, so the id becomes c-050-123-4567
    // next to a normalised phoneNumber.
    QTest::newRow("custom with the phone as given")
        << u"custom"_s << OptionalText(u"c-{{phone}}"_s) << u"branch-{{branch_name}}"_s
        << bodyText(customMessage, normalized, u"c-"_s + dashedCustomerPhone, u"parent-{{order_id}}"_s);
    // The ids are filled with the samples TestBranch and TEST123, not with the order's Haifa and
    // INV-9, because this flow is not given the order's names.
    QTest::newRow("test fills the known placeholders")
        << u"test"_s << OptionalText() << u"branch-{{branch_name}}"_s
        << bodyText(customMessage, normalized, normalized, u"parent-TEST123"_s)
               .replace(u"branch-Haifa"_s, u"branch-TestBranch"_s);
    // One unknown placeholder replaces the whole branch id by test_branch; the known
    // {{branch_name}} beside it is not filled. The parent id holds known placeholders only and is
    // still filled as usual.
    QTest::newRow("test with an unknown placeholder")
        << u"test"_s << OptionalText(u"given"_s) << u"{{branch_code}}-{{branch_name}}"_s
        << bodyText(customMessage, normalized, u"given"_s, u"parent-TEST123"_s)
               .replace(u"branch-Haifa"_s, u"test_branch"_s);
}

void TestMessengerSmsService::postsExactBody() {
    QFETCH(QString, flow);
    QFETCH(OptionalText, customerId);
    QFETCH(QString, branchId);
    QFETCH(QString, body);
    // A 200 with ack true is a success for all three flows, so one default answer serves every
    // row.
    _gateway->setDefaultAnswer(Answer::respond(200, R"({"ack":true})"));
    MessengerSmsConfig settings = config();
    settings.branchId = branchId;

    QVERIFY(send(flow, settings, orderWithOptionalPhone(dashedCustomerPhone), customerId).success);
    // Also guards first() below, which needs a non-empty list.
    QCOMPARE(_gateway->requests().size(), 1);
    const FakeSmsRequest &request = _gateway->requests().first();
    QCOMPARE(request.method, u"POST"_s);
    QCOMPARE(request.path, u"/sms"_s);
    QCOMPARE(request.headers.value("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.headers.value("Accept"), QByteArray("application/json"));
    QVERIFY(!_gateway->receivedAuthorization());
    // Compared as text, not as parsed JSON, so the order of the keys and the absence of spaces
    // count too.
    QCOMPARE(QString::fromUtf8(request.body), body);
}

// One row per flow and outcome. In the expected texts "{url}" stands for the address posted to and
// "{port}" for the fake's port.
void TestMessengerSmsService::writesEntriesOfEachSend_data() {
    QTest::addColumn<QString>("flow");
    // What writesEntriesOfEachSend() alters before sending: disabled, invalid, closed, bad url, no
    // phone or short phone. Empty leaves the settings and the phone as they are.
    QTest::addColumn<QString>("change");
    // Empty for rows in which no request reaches the gateway.
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("consoleLines");
    QTest::addColumn<QStringList>("apiEntries"); // message, then details, for each entry oldest first
    QTest::addColumn<QStringList>("smsEntry");   // message and details, or nothing
    QTest::addColumn<QString>("answer");         // the test message's map

    const QString writer = u"MessengerSmsService: "_s;
    // Details of the entry written before the request goes out. The request body is itself JSON
    // held in a string, so its quotes appear escaped in the dumped text; summaryText is the same
    // content before that escaping.
    const QString summary =
        dumpJsonText({{"requestBody", R"({"orderId":"INV-9","phone":"972***67","messageLength":24})"}});
    const QString summaryText = uR"({"orderId":"INV-9","phone":"972***67","messageLength":24})"_s;
    // The final flow masks the phone in the logged body as 97250***67, the first five and last two
    // digits, and does so for the dashed number in customer_id as well. The custom flow shows just
    // three leading digits: 972***67.
    const QString finalLogged = bodyText(finalMessage, u"97250***67"_s, u"97250***67"_s, u"parent-INV-9"_s);
    const QString customLogged =
        bodyText(customMessage, u"972***67"_s, u"972***67"_s, u"parent-{{order_id}}"_s);
    // Printed by the final flow once its checks have passed and the URL has parsed, so the rows
    // that stop earlier do not expect these lines.
    const QStringList sending = {writer + u"Sending SMS for order INV-9 to 97250***"_s,
                                 writer + u"Request URL: {url}"_s};
    const QString acked = uR"({"ack":true})"_s;
    // Message and details of an entry for an answered request. For status 400 and the body "no"
    // that is "POST {url} - 400" with the error "HTTP 400: no". An empty response leaves out
    // responseBody, and a success leaves out error.
    const auto exchanged = [](int status, const QString &request, const QString &response, bool success) {
        Json details = {{"statusCode", status}, {"requestBody", toJson(request)}};
        if (!response.isEmpty())
            details["responseBody"] = toJson(response);
        if (!success)
            details["error"] = toJson(u"HTTP "_s + QString::number(status) + u": "_s + response);
        return QStringList{u"POST {url} - "_s + QString::number(status), dumpJsonText(details)};
    };
    // The reason appears twice, after the prefix in the message and as failureReason in the
    // details. The details are compared as text, so extra must list its keys in the order the
    // service writes them.
    const auto refusedEntry = [](const QString &reason, const Json &extra) {
        Json details = {{"failureReason", toJson(reason)}};
        details.update(extra);
        return QStringList{failurePrefix + reason, failureDetails(details)};
    };
    const QString longBody = QString(300, u'x');
    const QString refused = uR"({"ack":false})"_s;
    // A gateway may quote the number back in its error text, so the answer has to be masked as
    // well as the request.
    const QString echo = u"bad number "_s + dashedCustomerPhone;
    const QString refusal = u"Connection refused"_s;
    const QString thrownRefusal = u"Exception: "_s + refusal;

    // A success writes three api entries: the summary before sending, the exchange with the masked
    // body, and the exchange again with the summary as its request. It leaves no sms entry.
    QTest::newRow("final acknowledged")
        << u"final"_s << QString() << Script{Answer::respond(200, acked.toUtf8())} << true
        << (sending + QStringList{writer + u"Successfully sent SMS for order INV-9"_s,
                                  writer + u"Response: "_s + acked})
        << (QStringList{u"POST {url}"_s, summary} + exchanged(200, finalLogged, acked, true) +
            exchanged(200, summaryText, acked, true))
        << QStringList() << QString();
    // Status 200 is not enough: ack false makes the send fail. The second exchange entry is
    // missing, since that one belongs to a success.
    QTest::newRow("final with ack false")
        << u"final"_s << QString() << Script{Answer::respond(200, refused.toUtf8())} << false
        << (sending + QStringList{writer + u"Failed to send SMS: HTTP 200 - "_s + refused})
        << (QStringList{u"POST {url}"_s, summary} + exchanged(200, finalLogged, refused, false))
        << refusedEntry(
               u"HTTP 200: "_s + refused,
               {{"httpStatus", 200}, {"responseBody", toJson(refused)}, {"ack", false}, {"url", "{url}"}})
        << QString();
    // The reverse case: ack true does not rescue a status of 500, though the details still record
    // the ack as received.
    QTest::newRow("final 500 with ack true")
        << u"final"_s << QString() << Script{Answer::respond(500, acked.toUtf8())} << false
        << (sending + QStringList{writer + u"Failed to send SMS: HTTP 500 - "_s + acked})
        << (QStringList{u"POST {url}"_s, summary} + exchanged(500, finalLogged, acked, false))
        << refusedEntry(
               u"HTTP 500: "_s + acked,
               {{"httpStatus", 500}, {"responseBody", toJson(acked)}, {"ack", true}, {"url", "{url}"}})
        << QString();
    // The reason is cut at 200 characters before the phone is masked. Masking turns the 12
    // characters of 050-123-4567 into the 8 of 972***67, so 196 remain: 19 up to the end of the
    // mask and 177 of the x's, then the dots. The console line and responseBody carry the body
    // uncut. The ack is null because the body is not JSON.
    QTest::newRow("final refused with a long body that echoes the phone")
        << u"final"_s << QString() << Script{Answer::respond(400, (echo + longBody).toUtf8())} << false
        << (sending +
            QStringList{writer + u"Failed to send SMS: HTTP 400 - bad number 972***67"_s + longBody})
        << (QStringList{u"POST {url}"_s, summary} +
            exchanged(400, finalLogged, u"bad number 972***67"_s + longBody, false))
        << refusedEntry(u"HTTP 400: "_s + (u"bad number 972***67"_s + longBody).left(200 - 4) + u"..."_s,
                        {{"httpStatus", 400},
                         {"responseBody", toJson(u"bad number 972***67"_s + longBody)},
                         {"ack", nullptr},
                         {"url", "{url}"}})
        << QString();
    // The redirect is not followed: 302 is taken as the final status and fails the send, and the
    // details keep the address first posted to.
    QTest::newRow("final answered with a redirect")
        << u"final"_s << QString() << Script{Answer::redirect(u"http://127.0.0.1:9/sms"_s)} << false
        << (sending + QStringList{writer + u"Failed to send SMS: HTTP 302 - moved"_s})
        << (QStringList{u"POST {url}"_s, summary} + exchanged(302, finalLogged, u"moved"_s, false))
        << refusedEntry(u"HTTP 302: moved"_s,
                        {{"httpStatus", 302}, {"responseBody", "moved"}, {"ack", nullptr}, {"url", "{url}"}})
        << QString();
    // The gateway may have taken the message: it counts as sent, so no later check sends it again.
    QTest::newRow("final answered 200 not UTF-8 counts as sent")
        << u"final"_s << QString() << Script{Answer::respond(200, "{\"ack\":true} \xff")} << true
        << (sending +
            QStringList{writer + u"Outcome unknown for order INV-9, counted as sent: FormatException: "_s
                                 u"The answer is not valid UTF-8"_s})
        << QStringList{u"POST {url}"_s, summary, u"POST {url}"_s,
                       uR"({"error":"FormatException: The answer is not valid UTF-8"})"_s}
        << QStringList{u"SMS for order INV-9: outcome unknown, counted as sent"_s,
                       uR"({"orderId":"INV-9","provider":"messenger","outcome":"unknown","reason":"FormatException: The answer is not valid UTF-8"})"_s}
        << QString();
    // Status 200 with JSON that breaks off gives no readable ack, so it is neither confirmed nor
    // refused. The send returns true, and the sms entry has outcome and reason instead of
    // failureReason.
    QTest::newRow("final answered 200 garbled counts as sent")
        << u"final"_s << QString() << Script{Answer::respond(200, "{\"ack\":tr")} << true
        << (sending +
            QStringList{writer + u"Outcome unknown for order INV-9, counted as sent: FormatException: "_s
                                 u"The answer is not a JSON object: {\"ack\":tr"_s})
        << QStringList{u"POST {url}"_s, summary, u"POST {url}"_s,
                       uR"({"error":"FormatException: The answer is not a JSON object: {\"ack\":tr"})"_s}
        << QStringList{u"SMS for order INV-9: outcome unknown, counted as sent"_s,
                       uR"({"orderId":"INV-9","provider":"messenger","outcome":"unknown","reason":"FormatException: The answer is not a JSON object: {\"ack\":tr"})"_s}
        << QString();
    // A refused connection means the gateway cannot have received the message, so this is a plain
    // failure and not an unknown outcome. The second api entry has no status in its message, as no
    // answer came.
    QTest::newRow("final to a closed port")
        << u"final"_s << u"closed"_s << Script{} << false
        << (sending + QStringList{writer + u"Error sending SMS for order INV-9: "_s + thrownRefusal,
                                  writer + u"Stack trace: (unavailable)"_s})
        << QStringList{u"POST {url}"_s, summary, u"POST {url}"_s,
                       dumpJsonText(
                           {{"error", toJson(u"Error sending SMS for order INV-9: "_s + thrownRefusal)}})}
        << refusedEntry(u"Exception during send"_s, {{"error", toJson(thrownRefusal)}, {"url", "{url}"}})
        << QString();
    // QUrl words the parse error itself, so the row holds {why} for plain text and {why-json} for
    // places inside a JSON text. The summary entry is already written when parsing fails, but the
    // lines in sending are not yet printed.
    QTest::newRow("final with a URL that does not parse")
        << u"final"_s << u"bad url"_s << Script{} << false
        << QStringList{writer + u"Invalid API URL or error: FormatException: Invalid URL: {why}"_s,
                       writer + u"Stack trace: (unavailable)"_s}
        << QStringList{u"POST {url}"_s, summary, u"POST {url}"_s,
                       uR"({"error":"Invalid API URL or error: FormatException: Invalid URL: {why-json}"})"_s}
        << refusedEntry(u"Invalid URL or connection error"_s,
                        {{"error", "FormatException: Invalid URL: {why-json}"}, {"url", "{url}"}})
        << QString();
    // Nothing is written under api, yet the sms entry still tells why the order got no message.
    // The true for sendSmsWhenReady comes from the template in send().
    QTest::newRow("final disabled") << u"final"_s << u"disabled"_s << Script{} << false
                                    << QStringList{writer + u"SMS integration is disabled"_s} << QStringList()
                                    << refusedEntry(u"SMS integration disabled"_s,
                                                    {{"enabled", false}, {"sendSmsWhenReady", true}})
                                    << QString();
    // "{port}" stands here with its quotes, which are replaced together with it, so the port ends
    // up as a JSON number.
    QTest::newRow("final invalid")
        << u"final"_s << u"invalid"_s << Script{} << false
        << QStringList{writer + u"Configuration validation failed: Branch ID is required"_s}
        << QStringList{u"POST {url}"_s, uR"({"error":"Configuration error: Branch ID is required"})"_s}
        << refusedEntry(u"Configuration validation failed"_s, {{"validationError", "Branch ID is required"},
                                                               {"baseUrl", "http://127.0.0.1"},
                                                               {"port", "{port}"}})
        << QString();
    QTest::newRow("final without phone")
        << u"final"_s << u"no phone"_s << Script{} << false
        << QStringList{writer + u"No phone number for order INV-9"_s}
        << QStringList{u"POST {url}"_s, uR"({"error":"No phone number available for order"})"_s}
        << refusedEntry(u"No phone number in order"_s,
                        {{"customerName", "Noa"}, {"customerPhone", nullptr}, {"phoneIndexed", nullptr}})
        << QString();
    // From 12345678 the entries keep just the length 8 and the prefix 123***, and the console
    // shows 123***78.
    QTest::newRow("final with 8 digits")
        << u"final"_s << u"short phone"_s << Script{} << false
        << QStringList{writer + u"Invalid phone number: 123***78"_s}
        << QStringList{u"POST {url}"_s, uR"({"error":"Invalid phone number"})"_s}
        << refusedEntry(u"Invalid phone number format"_s, {{"phoneLength", 8}, {"phonePrefix", "123***"}})
        << QString();
    // The custom flow prints nothing to the console and writes one api entry, after the answer;
    // there is no summary beforehand.
    QTest::newRow("custom acknowledged")
        << u"custom"_s << QString() << Script{Answer::respond(200, acked.toUtf8())} << true << QStringList()
        << exchanged(200, customLogged, acked, true) << QStringList() << QString();
    // The reason is the bare status here, with the body in responseBody alone, where the final
    // flow puts the body into the reason too.
    QTest::newRow("custom refused with the phone echoed")
        << u"custom"_s << QString() << Script{Answer::respond(400, echo.toUtf8())} << false << QStringList()
        << exchanged(400, customLogged, u"bad number 972***67"_s, false)
        << refusedEntry(u"HTTP 400"_s, {{"httpStatus", 400}, {"responseBody", "bad number 972***67"}})
        << QString();
    // Without an answer this flow writes no api entry, so the sms entry is the sole trace of the
    // attempt.
    QTest::newRow("custom to a closed port")
        << u"custom"_s << u"closed"_s << Script{} << false << QStringList() << QStringList()
        << refusedEntry(u"Exception during send"_s, {{"error", toJson(thrownRefusal)}}) << QString();
    QTest::newRow("custom disabled") << u"custom"_s << u"disabled"_s << Script{} << false << QStringList()
                                     << QStringList()
                                     << refusedEntry(u"SMS integration disabled"_s, Json::object())
                                     << QString();
    QTest::newRow("custom invalid") << u"custom"_s << u"invalid"_s << Script{} << false << QStringList()
                                    << QStringList()
                                    << refusedEntry(u"Configuration validation failed"_s,
                                                    {{"validationError", "Branch ID is required"}})
                                    << QString();
    QTest::newRow("custom with 8 digits")
        << u"custom"_s << u"short phone"_s << Script{} << false << QStringList() << QStringList()
        << refusedEntry(u"Invalid phone number format"_s, Json::object()) << QString();
    // Gives the same entry as 8 digits do, because send() passes a missing phone to this flow as
    // an empty text.
    QTest::newRow("custom without phone")
        << u"custom"_s << u"no phone"_s << Script{} << false << QStringList() << QStringList()
        << refusedEntry(u"Invalid phone number format"_s, Json::object()) << QString();
    const QString testRequest = bodyText(customMessage, u"972***67"_s, u"972***67"_s, u"parent-TEST123"_s)
                                    .replace(u"branch-Haifa"_s, u"branch-TestBranch"_s);
    const QStringList testSending = {writer + u"Sending test SMS to {url}"_s,
                                     writer + u"Request body: "_s + testRequest};
    // The test flow writes to the console and returns a map, but leaves no api or sms entry
    // whatever the outcome.
    QTest::newRow("test acknowledged")
        << u"test"_s << QString() << Script{Answer::respond(200, acked.toUtf8())} << true
        << (testSending +
            QStringList{writer + u"Response status: 200"_s, writer + u"Response body: "_s + acked})
        << QStringList() << QStringList()
        << uR"({"success":true,"message":"Test SMS sent successfully","response":"{\"ack\":true}"})"_s;
    // The console line masks the echoed phone, while the returned map holds the gateway's body as
    // received.
    QTest::newRow("test refused") << u"test"_s << QString() << Script{Answer::respond(503, echo.toUtf8())}
                                  << false
                                  << (testSending +
                                      QStringList{writer + u"Response status: 503"_s,
                                                  writer + u"Response body: bad number 972***67"_s})
                                  << QStringList() << QStringList()
                                  << uR"({"success":false,"error":"HTTP 503: bad number 050-123-4567"})"_s;
    // The two lines printed before the request remain, and the failure itself appears in the
    // returned map but not on the console.
    QTest::newRow("test to a closed port")
        << u"test"_s << u"closed"_s << Script{} << false << testSending << QStringList() << QStringList()
        << uR"({"success":false,"error":"Error sending test SMS: Exception: Connection refused"})"_s;
    // From here on the flow stops before it prints anything, so the returned map is the one place
    // that tells the reason.
    QTest::newRow("test with a URL that does not parse")
        << u"test"_s << u"bad url"_s << Script{} << false << QStringList() << QStringList() << QStringList()
        << uR"({"success":false,"error":"Invalid configuration: FormatException: Invalid URL: {why-json}"})"_s;
    QTest::newRow("test disabled")
        << u"test"_s << u"disabled"_s << Script{} << false << QStringList() << QStringList() << QStringList()
        << uR"({"success":false,"error":"Messenger SMS integration is disabled"})"_s;
    QTest::newRow("test invalid")
        << u"test"_s << u"invalid"_s << Script{} << false << QStringList() << QStringList() << QStringList()
        << uR"({"success":false,"error":"Configuration error: Branch ID is required"})"_s;
    QTest::newRow("test with 8 digits")
        << u"test"_s << u"short phone"_s << Script{} << false << QStringList() << QStringList()
        << QStringList() << uR"({"success":false,"error":"Invalid phone number"})"_s;
}

void TestMessengerSmsService::writesEntriesOfEachSend() {
    QFETCH(QString, flow);
    QFETCH(QString, change);
    QFETCH(Script, script);
    QFETCH(bool, success);
    QFETCH(QStringList, consoleLines);
    QFETCH(QStringList, apiEntries);
    QFETCH(QStringList, smsEntry);
    QFETCH(QString, answer);
    _gateway->setScript(script);
    MessengerSmsConfig settings = config();
    settings.enabled = change != u"disabled"_s;
    if (change == u"invalid"_s)
        settings.branchId.clear();
    // config() has to have read the port already: settings keeps the number on which nobody
    // listens any more.
    if (change == u"closed"_s)
        _gateway->close();
    // A space is not allowed in a host name.
    if (change == u"bad url"_s)
        settings.baseUrl = u"http://127.0 .0.1"_s;
    std::optional<QString> phone = dashedCustomerPhone;
    if (change == u"no phone"_s)
        phone.reset();
    if (change == u"short phone"_s)
        phone = u"12345678"_s;

    const Sent sent = send(flow, settings, orderWithOptionalPhone(phone));
    QCOMPARE(sent.success, success);

    // Parsed in the same form the service is expected to log, and the source of the error text for
    // the row whose URL does not parse; for that one {url} falls back to the raw text.
    const QUrl parsed(settings.fullUrl(), QUrl::StrictMode);
    const auto fill = [&](QString text) {
        text.replace(uR"("{port}")"_s, QString::number(settings.port));
        // Inside a JSON text the reason's quotes are escaped.
        const QString why = parsed.errorString();
        // Dumping the text as a JSON string escapes it, and the surrounding quotes are then taken
        // off so that it fits inside a longer string.
        const QString whyInJson = dumpJsonText(toJson(why)).mid(1).chopped(1);
        return text.replace(u"{url}"_s, parsed.isValid() ? parsed.toString() : settings.fullUrl())
            .replace(u"{why-json}"_s, whyInJson)
            .replace(u"{why}"_s, why);
    };
    QStringList expectedConsole;
    for (const QString &line : std::as_const(consoleLines))
        expectedConsole << fill(line);
    // The whole list is compared, so an extra line fails the row just as a missing one does.
    QCOMPARE(_console->lines(), expectedConsole);
    if (flow == u"test"_s)
        QCOMPARE(dumpJsonText(sent.answer), fill(answer));

    QStringList written;
    const QList<LogEntry> api = LogService().getLogsBySource(u"api"_s);
    // The log is read back newest first, and the rows list their entries oldest first, hence the
    // reverse walk. Absent details count as an empty text.
    for (auto entry = api.crbegin(); entry != api.crend(); ++entry)
        written << entry->message << entry->details.value_or(QString());
    QStringList expectedApi;
    for (const QString &text : std::as_const(apiEntries))
        expectedApi << fill(text);
    QCOMPARE(written, expectedApi);

    const QList<LogEntry> sms = LogService().getLogsBySource(u"sms"_s);
    // One send leaves at most one sms entry: none after a confirmed success, and none from the
    // test flow.
    QCOMPARE(sms.size(), smsEntry.isEmpty() ? 0 : 1);
    if (!sms.isEmpty()) {
        // A message counted as sent has only its warning.
        QCOMPARE(sms.first().level, success ? u"warning"_s : u"error"_s);
        QCOMPARE(sms.first().message, smsEntry.at(0));
        QCOMPARE(sms.first().details.value_or(QString()), fill(smsEntry.at(1)));
    }
}

// One row per way the gateway can leave the outcome unknown after reading the whole request: one
// request, counted as sent with its warning.
void TestMessengerSmsService::countsUnknownOutcomeAsSentOnce_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("reason"); // the start of the warning's reason

    // The 1500 ms in the reason is the timeout that countsUnknownOutcomeAsSentOnce() sets; the two
    // must change together.
    QTest::newRow("read, then silent")
        << Answer::stall() << u"TimeoutException: No complete answer within 1500 ms"_s;
    QTest::newRow("closed without an answer")
        << Answer::drop() << u"Exception: Connection closed without an answer"_s;
    // Just the start is fixed, since the rest of the wording for a malformed reply is not this
    // test's concern.
    QTest::newRow("garbage") << Answer::garbage("SMTP ready\r\n\r\n") << u"Exception: "_s;
    // The cast makes the shift 64-bit: 2 << 30 is 2147483648, one more than a 32-bit int holds.
    // Reading stops at 65536 bytes, so the reason is the size and not the timeout.
    QTest::newRow("2 GiB announced") << Answer::stream(qint64(2) << 30)
                                     << u"Exception: The answer is larger than 65536 bytes"_s;
    // 100 bytes at 50 ms each take 5 s. No single gap comes near 1500 ms, so the row passes only
    // if the timeout covers the whole answer and not the pause between bytes.
    QTest::newRow("a byte every 50 ms") << Answer::drip(200, QByteArray(100, 'x'), 50ms)
                                        << u"TimeoutException: No complete answer within 1500 ms"_s;
}

void TestMessengerSmsService::countsUnknownOutcomeAsSentOnce() {
    QFETCH(Answer, answer);
    QFETCH(QString, reason);
    // Long enough for the first 64 KiB of a stream under the sanitizers on a busy machine.
    MessengerSmsService::setTransferTimeout(1500ms);
    _gateway->setDefaultAnswer(answer);
    // Created before the send and asked after it, so that it covers the whole exchange.
    const EventLoopChecker loop(1, 1ms);
    QVERIFY(send(u"final"_s, config(), orderWithOptionalPhone(dashedCustomerPhone)).success);
    QVERIFY(bool(loop));
    // One request exactly: an unknown outcome must not lead to a retry, or the customer could get
    // the message twice.
    QCOMPARE(_gateway->requests().size(), 1);
    const QList<LogEntry> sms = LogService().getLogsBySource(u"sms"_s);
    QCOMPARE(sms.size(), 1);
    QCOMPARE(sms.first().level, u"warning"_s);
    const Json details = parseJson(*sms.first().details);
    QCOMPARE(toQString(details["outcome"]), u"unknown"_s);
    QVERIFY2(toQString(details["reason"]).startsWith(reason), qPrintable(toQString(details["reason"])));
}

// "http://127.0.0.1/" + ":" + port + "/sms" is a path on port 80: the fake never hears of it.
void TestMessengerSmsService::trailingSlashGoesElsewhereAndFails() {
    MessengerSmsConfig settings = config();
    settings.baseUrl = u"http://127.0.0.1/"_s;
    // What listens on port 80, if anything, depends on the machine. The test therefore bounds the
    // wait and checks the failure and the address, but not the reason.
    MessengerSmsService::setTransferTimeout(2s);
    QVERIFY(!send(u"final"_s, settings, orderWithOptionalPhone(dashedCustomerPhone)).success);
    QVERIFY(_gateway->requests().isEmpty());
    const QList<LogEntry> sms = LogService().getLogsBySource(u"sms"_s);
    QCOMPARE(sms.size(), 1);
    const Json details = parseJson(*sms.first().details);
    QCOMPARE(toQString(details["provider"]), u"messenger"_s);
    // The stored address shows how the URL is joined: the slash of the base URL ends the host
    // part, so ":" and the port become part of the path.
    QCOMPARE(toQString(details["url"]), u"http://127.0.0.1/:%1/sms"_s.arg(_gateway->port()));
}

// The platform's trust applies: a server whose authority the machine does not know is refused before
// any request is sent.
void TestMessengerSmsService::verifiesServerCertificate() {
    TestCertificates certificates;
    QVERIFY2(certificates.generate(), qPrintable(certificates.error()));
    // A second gateway that speaks TLS. The one from init() stays up, as config() takes its port
    // from there before both address fields are replaced.
    FakeSmsGateway secure(certificates.serverConfiguration());
    QVERIFY(secure.listen());
    MessengerSmsConfig settings = config();
    settings.baseUrl = u"https://127.0.0.1"_s;
    settings.port = secure.port();
    QVERIFY(!send(u"custom"_s, settings, orderWithOptionalPhone(dashedCustomerPhone)).success);
    QVERIFY(secure.requests().isEmpty());
    // The client breaks off during the handshake, so the server does not see it completed and no
    // phone number or text has left the client.
    QCOMPARE(secure.finishedHandshakes(), 0);
    const QList<LogEntry> sms = LogService().getLogsBySource(u"sms"_s);
    QCOMPARE(sms.size(), 1);
    const Json details = parseJson(*sms.first().details);
    QCOMPARE(toQString(details["failureReason"]), u"Exception during send"_s);
    // The prefix tells a rejected certificate from other failures, such as a refused connection,
    // whose error starts with "Exception: ".
    QVERIFY2(toQString(details["error"]).startsWith(u"HandshakeException: "_s),
             sms.first().details->toUtf8());
}

void TestMessengerSmsService::neverRevealsThePhone() {
    // Short, because one step below stalls and would otherwise hold up the test for the full
    // default timeout.
    MessengerSmsService::setTransferTimeout(300ms);
    // Holds the number in the three forms that the final loop searches for: dashed, plain and
    // normalised.
    const QByteArray echo = "{\"ack\":false,\"error\":\"bad 050-123-4567 / 0501234567 / 972501234567\"}";
    // Covers refusals, successes and unknown outcomes over the three flows, since each of these
    // paths words its own log texts.
    const QList<std::pair<QString, Answer>> steps = {
        {u"final"_s, Answer::respond(400, echo)},
        {u"final"_s, Answer::respond(200, "{\"ack\":true}")},
        {u"final"_s, Answer::stall()},
        {u"custom"_s, Answer::respond(200, echo)},
        {u"custom"_s, Answer::respond(200, "\xff")},
        {u"test"_s, Answer::respond(500, echo)},
        {u"test"_s, Answer::respond(200, "{\"ack\":true}")},
    };
    for (const auto &[flow, answer] : steps) {
        _gateway->setScript({answer});
        // The customer id brings the phone in by another way: the custom flow fills {{phone}} with
        // the dashed number, which then has to be masked in the logged body. The result is
        // ignored, as only the written texts matter here.
        send(flow, config(), orderWithOptionalPhone(dashedCustomerPhone), u"id-{{phone}}"_s);
    }
    // Without this the search below could pass merely because some step stopped before its
    // exchange.
    QCOMPARE(_gateway->requests().size(), steps.size());
    PreferenceStore::instance().flush();
    QStringList written = _console->lines();
    for (const LogEntry &entry : LogService().getLogs())
        written << entry.message << entry.details.value_or(QString());
    // Guards against an empty search: with few or no texts collected, the loop would find nothing
    // and prove nothing.
    QVERIFY(written.size() > 20);
    for (const QString &text : std::as_const(written)) {
        for (const QString &form : {dashedCustomerPhone, u"0501234567"_s, u"972501234567"_s})
            QVERIFY2(!text.contains(form), qPrintable(form + u" in: "_s + text));
    }
}

// The class with Q_OBJECT is declared in a .cpp file, so moc's output has to be included after it;
// without that the meta-object code is not built and linking fails.
KORDAL_TEST_MAIN(TestMessengerSmsService)
#include "tst_messenger_sms_service.moc"
