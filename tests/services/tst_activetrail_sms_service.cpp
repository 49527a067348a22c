/*
 * Runs whole sends over TLS against a gateway on this machine that plays scripted answers, then
 * checks what travelled, how often, what the caller got and what was logged. init() builds a new
 * preference store, network guard, gateway and console capture for each test and row, and
 * cleanup() takes them down in reverse. A test sets the script, takes config(), which needs the
 * gateway's port, runs the send and afterwards reads the gateway's records and the log entries.
 * The transfer timeout belongs to the whole process, so cleanup() restores it.
 */
#include "activetrail_sms_test_access.h"
#include "services/logs/log_service.h"
#include "services/sms/activetrail_sms_service.h"
#include "settings/screen_settings_service.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/event_loop_checker.h"
#include "support/fake_sms_gateway.h"
#include "support/loopback_only_network.h"
#include "support/temporary_preference_store.h"
#include "support/test_certificates.h"
#include "support/test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;
using Script = QList<FakeSmsGateway::Answer>;

namespace {

// Both constants are the same number, as typed and in normal form. The mask "972***67" in the
// expected entries and the bare digits in the last test belong to it too, so they have to change
// together.
const QString customerPhone = u"050-1234567"_s;
const QByteArray normalizedPhone = "972501234567";

// The outcome of one send as the caller sees it: the answer map, or the text of what was thrown.
struct SendOutcome {
    // Stays at its default when the send threw, just as the text below stays empty when it
    // returned.
    Json answer;
    QString thrown;
};

// The newest entry comes first. Code that needs the order of writing has to walk the list
// backwards, as writesEntriesOfEachSend() does.
QList<LogEntry> entriesOf(const QString &source) {
    return LogService().getLogsBySource(source);
}

Json detailsOf(const LogEntry &entry) {
    return entry.details ? parseJson(*entry.details) : Json();
}

// The time has no zone, so {{pickup_time}} gives 18:30 on any machine. An empty phone makes an
// order without a number.
RukOrder orderWithPhone(const QString &phone) {
    RukOrder order;
    order.invoiceId = u"INV-9"_s;
    order.customerName = u"Noa"_s;
    order.customerPhone = phone;
    order.completedAt = *DateTime::parse(u"2025-03-05T18:30:00");
    return order;
}

} // namespace

// The certificates are made once and shared by all tests. The four pointers below them are renewed
// for each test and row, so nothing sent or logged in one row can count in the next.
class TestActiveTrailSmsService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void postsMessageOverHttps();
    void endsExchange_data();
    void endsExchange();
    void waitsAsRetryAfterAsks();
    void followsNoRedirect();
    void trustsOnlyWhatIsConfigured_data();
    void trustsOnlyWhatIsConfigured();
    void writesEntriesOfEachSend_data();
    void writesEntriesOfEachSend();
    void neverRevealsAuthorizationOrPhone();

private:
    ActiveTrailSmsConfig config() const;
    SendOutcome sendTest(const ActiveTrailSmsConfig &config);

    TestCertificates _certificates;
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<LoopbackOnlyNetwork> _network;
    std::unique_ptr<FakeSmsGateway> _gateway;
    std::unique_ptr<ConsoleCapture> _console;
};

// Runs once before the first test. When it fails, Qt Test runs none of the tests, so no send is
// tried without certificates.
void TestActiveTrailSmsService::initTestCase() {
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
}

// Runs before each row as well. The new preference store comes first, so that whatever is stored
// later goes there; the last test relies on a log that starts empty, since it counts all entries.
void TestActiveTrailSmsService::init() {
    _preferences = std::make_unique<TemporaryPreferenceStore>();
    _network = std::make_unique<LoopbackOnlyNetwork>();
    _gateway = std::make_unique<FakeSmsGateway>(_certificates.serverConfiguration());
    QVERIFY(_gateway->listen());
    // Comes last, so that output from the setup above is not captured: writesEntriesOfEachSend()
    // compares the whole list of lines.
    _console = std::make_unique<ConsoleCapture>();
}

void TestActiveTrailSmsService::cleanup() {
    // Tests shorten this limit to 1500 ms or 300 ms. Left in place, it would also cut short the
    // sends of tests that count on the default, such as waitsAsRetryAfterAsks().
    ActiveTrailSmsService::setTransferTimeout(SmsGatewayHttpClient::defaultTransferTimeout);
    _console.reset();
    _gateway.reset();
    // A host in this list means that the code under test asked for an address beyond this machine,
    // and that fails the test. The list must be read before the guard is released.
    QVERIFY2(_network->divertedHosts().isEmpty(), qPrintable(_network->divertedHosts().join(u", "_s)));
    _network.reset();
    _preferences.reset();
}

// Plain "http://" on purpose: the client itself must move to https.
ActiveTrailSmsConfig TestActiveTrailSmsService::config() const {
    // Needs a listening gateway, because the port is known only after listen(). Authority A is the
    // one that vouches for the gateway's certificate, so this configuration connects as it is.
    return {.enabled = true,
            .baseUrl = u"http://127.0.0.1:%1"_s.arg(_gateway->port()),
            .authHeader = u"Bearer tok-5c1d"_s,
            .fromName = u"Kordal"_s,
            .campaignPrefix = u"Order Ready - "_s,
            .caCertBytes = _certificates.authorityA()};
}

// Sends to customerPhone and turns an exception into data, so that a test can check either ending
// with ordinary comparisons.
SendOutcome TestActiveTrailSmsService::sendTest(const ActiveTrailSmsConfig &config) {
    SendOutcome outcome;
    runCoroutine(
        [&]() -> QCoro::Task<> {
            // The exception is caught inside the coroutine, around the co_await, so it does not
            // have to pass through runCoroutine().
            try {
                outcome.answer = co_await ActiveTrailSmsService::sendTestSms(config, customerPhone, u"Hi"_s);
            } catch (const std::exception &error) {
                // The text starts with the name of the exception type, such as
                // "HandshakeException: ", which trustsOnlyWhatIsConfigured() looks for.
                outcome.thrown = errorText(error);
            }
        },
        10s);
    return outcome;
}

void TestActiveTrailSmsService::postsMessageOverHttps() {
    bool sent = false;
    const ActiveTrailSmsConfig settings = config();
    runCoroutine([&]() -> QCoro::Task<> {
        // The first argument is the campaign name and is used as given: the body expected below
        // has "Progress INV-9", without the configured prefix.
        sent = co_await ActiveTrailSmsService::sendCustomSms(u"Progress INV-9"_s, settings, ApiLogService(),
                                                             u"Your falafel is ready"_s, u"INV-9"_s,
                                                             customerPhone, LogService());
    });
    QVERIFY(sent);

    // Must be checked before first() is called, which needs a list that is not empty.
    QCOMPARE(_gateway->requests().size(), 1);
    const FakeSmsRequest &request = _gateway->requests().first();
    QCOMPARE(request.method, u"POST"_s);
    QCOMPARE(request.path, u"/api/smscampaign/OperationalMessage"_s);
    QCOMPARE(request.headers.value("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.headers.value("Accept"), QByteArray("application/json"));
    // The configured value is "Bearer tok-5c1d"; the prefix is taken off before sending.
    QCOMPARE(request.headers.value("Authorization"), QByteArray("tok-5c1d"));
    // The expected body comes from the service's own builder, so this shows that the built bytes
    // arrive unchanged and that the typed phone was normalised. The layout of the body is checked
    // by buildsBodyInKeyOrder() in the rules test.
    const Json body = ActiveTrailSmsServiceTestAccess::_buildRequestBody(
        settings, u"Your falafel is ready"_s, u"Progress INV-9"_s, u"972501234567"_s);
    QCOMPARE(request.body, dumpJson(body));
    QCOMPARE(_gateway->finishedHandshakes(), 1);
}

// Each row is one way for an exchange to end. Failures before the request was read may be tried
// again, as may 429 and 503, up to three attempts. After the request was read, a broken or missing
// answer leaves it open whether the message went out, so it ends at once with "Outcome unknown".
void TestActiveTrailSmsService::endsExchange_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("peer"); // "scripted", "drops" (every answer) or "closed"
    QTest::addColumn<bool>("success");
    // Only the beginning of the error text. Some rows leave out the rest, because it depends on Qt
    // or on which limit strikes first.
    QTest::addColumn<QString>("error");
    // The number of requests the gateway must have seen. With a closed port it can see none, so
    // that row is checked for an empty list instead.
    QTest::addColumn<int>("attempts");
    // Qt's HTTP layer may itself send a request again when the connection closes before any answer.
    QTest::addColumn<bool>("resent");

    const Answer unavailable = Answer::respond(503, "busy");
    const QString scripted = u"scripted"_s;
    QTest::newRow("200") << Script{Answer::respond(200, "{\"ok\":1}")} << scripted << true << QString() << 1
                         << false;
    // Two pauses and a third attempt that succeeds: the caller sees plain success and nothing of
    // the two refusals.
    QTest::newRow("503, 503, 200 after both pauses")
        << Script{unavailable, unavailable, Answer::respond(200, "{}")} << scripted << true << QString() << 3
        << false;
    // The third 503 is the last attempt. Its answer is returned as a failure, with the status and
    // the body joined as "HTTP 503: busy".
    QTest::newRow("503 three times is returned") << Script{unavailable, unavailable, unavailable} << scripted
                                                 << false << u"HTTP 503: busy"_s << 3 << false;
    // Any pause here is the first one. The row also shows that 201 counts as success and that an
    // empty body is no error.
    QTest::newRow("429 is retried") << Script{Answer::respond(429, "slow down"), Answer::respond(201, "")}
                                    << scripted << true << QString() << 2 << false;
    // A 400 judges the message itself, and the client does not try it again. The body becomes the
    // reason in the error text.
    QTest::newRow("400 once with its reason") << Script{Answer::respond(400, "bad phone")} << scripted
                                              << false << u"HTTP 400: bad phone"_s << 1 << false;
    // A request the gateway read whole is never sent again, whatever the gateway does next.
    QTest::newRow("closed after reading the request")
        << Script{} << u"drops"_s << false
        << u"Outcome unknown: Exception: Connection closed without an answer"_s << 1 << false;
    QTest::newRow("garbage") << Script{Answer::garbage("SMTP ready\r\n\r\n")} << scripted << false
                             << u"Outcome unknown: Exception: "_s << 1 << false;
    // The announced size is 2147483648 bytes, far above the limit of 65536. The cast is needed
    // because 2 << 30 does not fit into a 32-bit int.
    QTest::newRow("2 GiB announced") << Script{Answer::stream(qint64(2) << 30)} << scripted << false
                                     << u"Outcome unknown: Exception: The answer is larger than 65536 bytes"_s
                                     << 1 << false;
    // Ended by the limit or, when Qt delivers the chunks slowly, by the deadline.
    QTest::newRow("endless chunked") << Script{Answer::stream(std::nullopt)} << scripted << false
                                     << u"Outcome unknown: "_s << 1 << false;
    // Each byte comes long before the limit, and the limit still ends the exchange.
    QTest::newRow("a byte every 100 ms")
        << Script{Answer::drip(200, QByteArray(100, 'x'), 100ms)} << scripted << false
        << u"Outcome unknown: TimeoutException: No complete answer within 1500 ms"_s << 1 << false;
    // A wait of 3600 seconds does not fit into the time of the send. The client neither waits nor
    // falls back to its own shorter pause, but returns the 503 after one attempt.
    QTest::newRow("Retry-After beyond the time left gives up")
        << Script{Answer::respond(503, "later", {{"Retry-After", "3600"}})} << scripted << false
        << u"HTTP 503: later"_s << 1 << false;
    // Nothing was sent, so the outcome is known and the error has no "Outcome unknown" in front.
    // For the same reason trying again cannot deliver a message twice.
    QTest::newRow("closed port") << Script{} << u"closed"_s << false << u"Exception: Connection refused"_s
                                 << 3 << false;
    // The status says success, but the body cannot be read. A test send reports that as a failure,
    // while a final message with the same answer counts as sent, as writesEntriesOfEachSend()
    // shows.
    QTest::newRow("200 that is not UTF-8")
        << Script{Answer::respond(200, "ok \xff")} << scripted << false
        << u"Outcome unknown: FormatException: The answer is not valid UTF-8"_s << 1 << false;
    // One attempt uses one stall. The other two stand ready so that a wrong second attempt would
    // be counted as a request.
    QTest::newRow("read, then silent")
        << Script{Answer::stall(), Answer::stall(), Answer::stall()} << scripted << false
        << u"Outcome unknown: TimeoutException: No complete answer within 1500 ms"_s << 1 << false;
}

void TestActiveTrailSmsService::endsExchange() {
    QFETCH(Script, script);
    QFETCH(QString, peer);
    QFETCH(bool, success);
    QFETCH(QString, error);
    QFETCH(int, attempts);
    QFETCH(bool, resent);
    _gateway->setScript(script);
    // The script of these rows is empty, so the default answer serves whatever request comes in.
    if (peer == u"drops"_s)
        _gateway->setDefaultAnswer(Answer::drop());
    // Reads the port while the gateway still listens. The port is then closed, so the address is
    // right but nobody answers there.
    const ActiveTrailSmsConfig settings = config();
    if (peer == u"closed"_s)
        _gateway->close();
    // Long enough for a TLS handshake under the sanitizers on a busy machine, short enough for a stall.
    ActiveTrailSmsService::setTransferTimeout(1500ms);

    // Must be there before the send starts and is asked after it has ended, so that it covers the
    // whole exchange.
    const EventLoopChecker loop(1, 1ms);
    const SendOutcome outcome = sendTest(settings);
    QVERIFY(bool(loop));
    // None of these endings may throw: each failure has to come back in the answer map.
    QCOMPARE(outcome.thrown, QString());
    QCOMPARE(outcome.answer["success"].get<bool>(), success);
    if (!success) {
        const QString text = toQString(outcome.answer["error"]);
        QVERIFY2(text.startsWith(error), qPrintable(text));
    }
    const QList<FakeSmsRequest> &requests = _gateway->requests();
    if (peer == u"closed"_s)
        QVERIFY(requests.isEmpty());
    else if (resent)
        QVERIFY2(requests.size() >= attempts, qPrintable(QString::number(requests.size())));
    else
        QCOMPARE(requests.size(), attempts);
    // Between the attempts, waits of 250 ms and then 500 ms: the longest gaps between requests.
    QList<qint64> gaps;
    for (qsizetype i = 1; i < requests.size(); ++i)
        gaps.append(requests.at(i).arrivedAfterMs - requests.at(i - 1).arrivedAfterMs);
    // Longest first, so the bounds do not depend on the position of a gap: gaps of 260 and 510 ms
    // become 510 and 260, which pass as at least 500 and at least 250.
    std::sort(gaps.begin(), gaps.end(), std::greater<>());
    // The bounds are lower ones only, because a busy machine can stretch a gap. The closed port
    // also has three attempts but no arrivals to measure, hence the second condition.
    if (attempts == 3 && !requests.isEmpty()) {
        QVERIFY2(gaps.size() >= 2 && gaps.at(0) >= 500 && gaps.at(1) >= 250,
                 qPrintable(QDebug::toString(gaps)));
    } else if (attempts == 2) {
        // One gap, after the first attempt, so just the pause of 250 ms applies.
        QVERIFY2(gaps.size() == 1 && gaps.at(0) >= 250, qPrintable(QDebug::toString(gaps)));
    }
}

// A wait the gateway asks for, when it fits in the send's time, replaces the pause.
void TestActiveTrailSmsService::waitsAsRetryAfterAsks() {
    _gateway->setScript(
        {Answer::respond(429, "slow down", {{"Retry-After", "1"}}), Answer::respond(200, "{}")});
    const SendOutcome outcome = sendTest(config());
    QCOMPARE(outcome.answer["success"].get<bool>(), true);
    const QList<FakeSmsRequest> &requests = _gateway->requests();
    QCOMPARE(requests.size(), 2);
    // The ordinary first pause is 250 ms. A gap of at least 1000 ms therefore shows that the
    // requested second was waited for.
    QVERIFY2(requests.at(1).arrivedAfterMs - requests.at(0).arrivedAfterMs >= 1000,
             qPrintable(QString::number(requests.at(1).arrivedAfterMs - requests.at(0).arrivedAfterMs)));
}

void TestActiveTrailSmsService::followsNoRedirect() {
    // Uses the same certificate as the first gateway, so a client that followed the redirect would
    // get through. The zero connections below then come from not following and not from a refused
    // handshake.
    FakeSmsGateway elsewhere(_certificates.serverConfiguration());
    QVERIFY(elsewhere.listen());
    _gateway->setScript({Answer::redirect(elsewhere.baseUrl() + ActiveTrailSmsService::endpointPath)});

    const SendOutcome outcome = sendTest(config());
    QCOMPARE(outcome.answer["success"].get<bool>(), false);
    // The redirect is treated like any other status that is not a success: it is returned with its
    // body, "moved", as the reason.
    QCOMPARE(toQString(outcome.answer["error"]), u"HTTP 302: moved"_s);
    QCOMPARE(outcome.answer["statusCode"].get<int>(), 302);
    // The Authorization header must never travel to another address.
    QCOMPARE(elsewhere.connections(), 0);
    QVERIFY(!elsewhere.receivedAuthorization());
}

void TestActiveTrailSmsService::trustsOnlyWhatIsConfigured_data() {
    // Separate from the bytes, because the table has to tell "no value" from "an empty value".
    QTest::addColumn<bool>("caGiven");
    QTest::addColumn<QByteArray>("caBytes");
    QTest::addColumn<bool>("allowInsecure");
    QTest::addColumn<QString>("outcome"); // "sent", "failure" or "thrown"
    QTest::addColumn<bool>("connects");

    const QByteArray a = _certificates.authorityA();
    const QByteArray b = _certificates.authorityB();
    QTest::newRow("CA-A trusted") << true << a << false << u"sent"_s << true;
    // The switch matters only when no CA bytes are given. This row and the one with CA-B and the
    // switch on show that it does not loosen a configured authority.
    QTest::newRow("CA-A trusted, switch changes nothing") << true << a << true << u"sent"_s << true;
    QTest::newRow("CA-B refused") << true << b << false << u"failure"_s << true;
    // The certificate is refused just as in the row above, but here the caller gets an exception
    // instead of an answer map with a failure.
    QTest::newRow("CA-B refused with the switch on is thrown") << true << b << true << u"thrown"_s << true;
    // The bytes are not empty, so they count as configured, yet they hold no authority. The send
    // fails before it opens a connection and does not fall back to the platform's list.
    QTest::newRow("PEM without a certificate trusts nothing")
        << true << QByteArray("not a certificate") << false << u"failure"_s << false;
    // The authority was made for this test run, so the platform does not know it and the handshake
    // fails.
    QTest::newRow("no CA bytes, platform trust refuses")
        << false << QByteArray() << false << u"failure"_s << true;
    // An empty value behaves like no value: the platform's list is used. The client does connect,
    // unlike with bytes that hold no certificate.
    QTest::newRow("empty CA bytes count as none") << true << QByteArray() << false << u"failure"_s << true;
    QTest::newRow("no CA bytes, switch on accepts") << false << QByteArray() << true << u"sent"_s << true;
}

void TestActiveTrailSmsService::trustsOnlyWhatIsConfigured() {
    QFETCH(bool, caGiven);
    QFETCH(QByteArray, caBytes);
    QFETCH(bool, allowInsecure);
    QFETCH(QString, outcome);
    QFETCH(bool, connects);
    ActiveTrailSmsConfig settings = config();
    settings.caCertBytes = caGiven ? std::optional(caBytes) : std::nullopt;
    settings.allowInsecureSsl = allowInsecure;

    const SendOutcome result = sendTest(settings);
    // The two endings exclude each other: either there is an exception text, or the text is empty
    // and the answer map can be read.
    if (outcome == u"thrown"_s) {
        QVERIFY2(result.thrown.startsWith(u"HandshakeException: "_s), qPrintable(result.thrown));
    } else {
        QCOMPARE(result.thrown, QString());
        QCOMPARE(result.answer["success"].get<bool>(), outcome == u"sent"_s);
    }
    if (outcome == u"sent"_s) {
        QCOMPARE(_gateway->requests().size(), 1);
    } else {
        // A refused certificate ends the handshake: no request, and no secret, reached the gateway.
        QVERIFY(_gateway->requests().isEmpty());
        QCOMPARE(_gateway->finishedHandshakes(), 0);
        // Tells a refusal during the handshake, which needs a connection, from a configuration
        // given up before connecting.
        QCOMPARE(_gateway->connections() > 0, connects);
    }
}

// One row per flow and outcome. In the expected texts "{url}" stands for the address the client posts to
// and "{endpoint}" for the configured base address with the path, as the entries write them.
void TestActiveTrailSmsService::writesEntriesOfEachSend_data() {
    QTest::addColumn<QString>("flow");
    // What is altered before the send: "disabled", "invalid", "no phone", or empty for nothing.
    QTest::addColumn<QString>("change");
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("consoleLines");
    QTest::addColumn<QStringList>("apiEntries"); // message, then details, for each entry in order
    QTest::addColumn<QStringList>("smsEntry");   // message and details, or nothing

    // The entry written before the exchange. It gives the length and not the text: "INV-9 ready at
    // 18:30 Noa" has 24 characters. The request body is JSON text inside a JSON string, hence the
    // escaped quotes.
    const QString summary =
        uR"({"requestBody":"{\"campaignName\":\"Order Ready - INV-9\",\"phone\":\"972***67\",\"messageLength\":24}"})"_s;
    // The request body as the entry after the exchange shows it, with the phone masked. The
    // opening brace is missing here; the rows add it in front.
    const QString sentBody =
        uR"(\"details\":{\"name\":\"Order Ready - INV-9\",\"content\":\"INV-9 ready at 18:30 Noa\",\"from_name\":\"Kordal\"},\"scheduling\":{\"send_now\":true},\"mobiles\":[{\"phone_number\":\"972***67\"}]})"_s;
    // Longer than the 200 characters that a failure reason may have in an "sms" entry, so the cut
    // becomes visible.
    const QString longBody = QString(300, u'x');
    const QString invalid = u"Authorization header is required"_s;
    const QString prefix = u"נכשל SMS - הזמנה INV-9: "_s;
    // Ends inside an open string. Each row goes on with its reason and closes the quotes and the
    // object itself.
    const QString failureHead = uR"({"orderId":"INV-9","provider":"activetrail","failureReason":")"_s;

    // A sent message leaves two "api" entries, one before and one after the exchange, and no "sms"
    // entry.
    QTest::newRow("final sent") << u"final"_s << QString() << Script{Answer::respond(200, "{\"id\":1}")}
                                << true << QStringList()
                                << QStringList{u"POST {url}"_s, summary, u"POST {url} - 200"_s,
                                               uR"({"statusCode":200,"requestBody":"{)"_s + sentBody +
                                                   uR"(","responseBody":"{\"id\":1}"})"_s}
                                << QStringList();
    // The answer could not be read, so the second entry has an error and no status code. The flow
    // still returns true and leaves one "sms" entry, which the test expects to be a warning.
    QTest::newRow("final answered 200 not UTF-8 counts as sent")
        << u"final"_s << QString() << Script{Answer::respond(200, "ok \xff")} << true << QStringList()
        << QStringList{u"POST {url}"_s, summary, u"POST {url}"_s,
                       uR"({"error":"FormatException: The answer is not valid UTF-8"})"_s}
        << QStringList{
               u"SMS for order INV-9: outcome unknown, counted as sent"_s,
               uR"({"orderId":"INV-9","provider":"activetrail","outcome":"unknown","reason":"FormatException: The answer is not valid UTF-8"})"_s};
    // The reason is cut to 200 characters plus "..." in both the message and failureReason, while
    // responseBody and the "api" entry keep all 300.
    QTest::newRow("final refused with a long body")
        << u"final"_s << QString() << Script{Answer::respond(400, longBody.toUtf8())} << false
        << QStringList()
        << QStringList{u"POST {url}"_s, summary, u"POST {url} - 400"_s,
                       uR"({"statusCode":400,"requestBody":"{)"_s + sentBody + uR"(","responseBody":")"_s +
                           longBody + uR"(","error":"HTTP 400: )"_s + longBody + u"\"}"_s}
        << QStringList{prefix + u"HTTP 400: "_s + longBody.left(200) + u"..."_s,
                       failureHead + u"HTTP 400: "_s + longBody.left(200) +
                           uR"(...","httpStatus":400,"responseBody":")"_s + longBody +
                           uR"(","endpoint":"{endpoint}"})"_s};
    // Nothing would have been posted, so there is no "api" entry. The final flow also writes a
    // console line here, which the custom flow does not.
    QTest::newRow("final disabled")
        << u"final"_s << u"disabled"_s << Script{} << false
        << QStringList{u"ActiveTrailSmsService: SMS integration is disabled"_s} << QStringList()
        << QStringList{prefix + u"SMS integration disabled"_s,
                       failureHead +
                           uR"(SMS integration disabled","enabled":false,"sendSmsWhenReady":true})"_s};
    QTest::newRow("final invalid")
        << u"final"_s << u"invalid"_s << Script{} << false
        << QStringList{u"ActiveTrailSmsService: Configuration validation failed: "_s + invalid}
        << QStringList{u"POST {endpoint}"_s, uR"({"error":"Configuration error: )"_s + invalid + u"\"}"_s}
        << QStringList{prefix + u"Configuration validation failed: "_s + invalid,
                       failureHead + u"Configuration validation failed: "_s + invalid +
                           uR"(","validationError":")"_s + invalid + uR"(","baseUrl":"{base}"})"_s};
    // The missing number is found before any exchange. The details give the customer's name and
    // the empty phone field, so the order can be looked up.
    QTest::newRow("final without phone")
        << u"final"_s << u"no phone"_s << Script{} << false
        << QStringList{u"ActiveTrailSmsService: No phone number for order INV-9"_s}
        << QStringList{u"POST {endpoint}"_s, uR"({"error":"No phone number available for order"})"_s}
        << QStringList{
               prefix + u"No phone number in order"_s,
               failureHead +
                   uR"(No phone number in order","customerName":"Noa","customerPhone":"","phoneIndexed":null})"_s};
    // The same "api" entries as in the final flow, but the details of the "sms" entry end with the
    // campaign name instead of the endpoint.
    QTest::newRow("custom refused")
        << u"custom"_s << QString() << Script{Answer::respond(400, "bad")} << false << QStringList()
        << QStringList{u"POST {url}"_s, summary, u"POST {url} - 400"_s,
                       uR"({"statusCode":400,"requestBody":"{)"_s + sentBody +
                           uR"(","responseBody":"bad","error":"HTTP 400: bad"})"_s}
        << QStringList{
               prefix + u"HTTP 400: bad"_s,
               failureHead +
                   uR"(HTTP 400: bad","httpStatus":400,"responseBody":"bad","campaignName":"Order Ready - INV-9"})"_s};
    QTest::newRow("custom disabled")
        << u"custom"_s << u"disabled"_s << Script{} << false << QStringList() << QStringList()
        << QStringList{prefix + u"SMS integration disabled"_s,
                       failureHead + uR"(SMS integration disabled","campaignName":"Order Ready - INV-9"})"_s};
    // The custom flow puts the bare validation text into its reason, without the words
    // "Configuration validation failed" that the final flow adds.
    QTest::newRow("custom invalid") << u"custom"_s << u"invalid"_s << Script{} << false << QStringList()
                                    << QStringList()
                                    << QStringList{prefix + invalid,
                                                   failureHead + invalid +
                                                       uR"(","campaignName":"Order Ready - INV-9"})"_s};
    // A test send writes no entries in either case; its caller gets the outcome in the answer map
    // alone.
    QTest::newRow("test sent") << u"test"_s << QString() << Script{Answer::respond(200, "{}")} << true
                               << QStringList() << QStringList() << QStringList();
    QTest::newRow("test refused") << u"test"_s << QString() << Script{Answer::respond(400, "bad")} << false
                                  << QStringList() << QStringList() << QStringList();
}

void TestActiveTrailSmsService::writesEntriesOfEachSend() {
    QFETCH(QString, flow);
    QFETCH(QString, change);
    QFETCH(Script, script);
    QFETCH(bool, success);
    QFETCH(QStringList, consoleLines);
    QFETCH(QStringList, apiEntries);
    QFETCH(QStringList, smsEntry);
    _gateway->setScript(script);
    ActiveTrailSmsConfig settings = config();
    settings.enabled = change != u"disabled"_s;
    if (change == u"invalid"_s)
        settings.authHeader.clear();
    const RukOrder order = orderWithPhone(change == u"no phone"_s ? QString() : customerPhone);
    const SmsTemplateConfig smsTemplate{
        .sendWhenReady = true, .templateText = u"{{order_id}} ready at {{pickup_time}} {{customer_name}}"_s};
    // Rendered with the service's own function, as the final flow is expected to do by itself. The
    // custom and test flows thus send the same 24 characters, and the rows can share their
    // expected texts.
    const QString message = ActiveTrailSmsService::renderTemplate(smsTemplate.templateText, order);

    bool sent = false;
    runCoroutine([&]() -> QCoro::Task<> {
        if (flow == u"final"_s) {
            // Gets the template and the order, not a text or campaign name. The name "Order Ready
            // - INV-9" in the expected entries is made from the configured prefix and the invoice
            // id.
            sent = co_await ActiveTrailSmsService::sendOrderReadySms(settings, ApiLogService(), order,
                                                                     LogService(), smsTemplate);
        } else if (flow == u"custom"_s) {
            sent = co_await ActiveTrailSmsService::sendCustomSms(u"Order Ready - INV-9"_s, settings,
                                                                 ApiLogService(), message, u"INV-9"_s,
                                                                 customerPhone, LogService());
        } else {
            const Json answer = co_await ActiveTrailSmsService::sendTestSms(settings, customerPhone, message);
            sent = answer["success"].get<bool>();
        }
    });
    QCOMPARE(sent, success);
    QCOMPARE(_console->lines(), consoleLines);

    // The port differs from run to run, so the rows hold placeholders. "{url}" becomes the https
    // address from _buildUri(), the other two keep the configured http address. The text is taken
    // by value because replace() changes it in place.
    const auto fill = [&settings](QString text) {
        return text
            .replace(u"{url}"_s, ActiveTrailSmsServiceTestAccess::_buildUri(settings.baseUrl).toString())
            .replace(u"{endpoint}"_s, settings.baseUrl + ActiveTrailSmsService::endpointPath)
            .replace(u"{base}"_s, settings.baseUrl);
    };
    QStringList written;
    const QList<LogEntry> api = entriesOf(u"api"_s);
    // Walks from the oldest entry to the newest, since the rows list them in the order of writing.
    for (auto entry = api.crbegin(); entry != api.crend(); ++entry)
        written << entry->message << dumpJsonText(detailsOf(*entry));
    QStringList expectedApi;
    for (const QString &text : std::as_const(apiEntries))
        expectedApi << fill(text);
    QCOMPARE(written, expectedApi);
    // The last element is the oldest entry, the one written before the exchange. Its level is
    // checked only where an exchange took place.
    if (!api.isEmpty() && flow != u"test"_s && change.isEmpty())
        QCOMPARE(api.last().level, u"info"_s);

    const QList<LogEntry> sms = entriesOf(u"sms"_s);
    // A flow leaves at most one "sms" entry, so a failure must not be reported twice.
    QCOMPARE(sms.size(), smsEntry.isEmpty() ? 0 : 1);
    if (!sms.isEmpty()) {
        // A message counted as sent has only its warning.
        QCOMPARE(sms.first().level, success ? u"warning"_s : u"error"_s);
        QCOMPARE(sms.first().message, smsEntry.at(0));
        QCOMPARE(dumpJsonText(detailsOf(sms.first())), fill(smsEntry.at(1)));
    }
}

void TestActiveTrailSmsService::neverRevealsAuthorizationOrPhone() {
    const QString secret = u"Zq9-unique-authorization-7731"_s;
    // Saves the value through the settings service, so that the search through the files at the
    // end has something that could turn up there.
    runCoroutine([&]() -> QCoro::Task<> {
        ScreenSettingsService settings;
        co_await settings.setActiveTrailSmsAuthHeader(secret);
    });
    ActiveTrailSmsConfig settings = config();
    // Reads it back through a second instance and sends with it, so the value used below has gone
    // through the store.
    runCoroutine([&]() -> QCoro::Task<> {
        const ScreenSettingsService stored;
        settings.authHeader = co_await stored.getActiveTrailSmsAuthHeader();
    });
    QCOMPARE(settings.authHeader, secret);
    // Keeps the step that waits for a silent gateway short.
    ActiveTrailSmsService::setTransferTimeout(300ms);
    // A gateway that echoes the number, fails in every way, then takes the message.
    const QByteArray echo = "{\"error\":\"bad number 050-1234567 / " + normalizedPhone + "\"}";
    // The flag picks the flow: the final message, which writes log entries, or the test send,
    // whose answer is collected. The last field is the gateway's answer once the script is used
    // up.
    struct Step {
        bool final;
        Script script;
        Answer otherwise;
    };
    // The steps go through a refusal that echoes the number, a dropped connection, a stall, an
    // answer that is not UTF-8, a redirect and a success.
    const QList<Step> steps = {
        {true, {Answer::respond(400, echo)}, Answer()},
        {false, {}, Answer::drop()},
        {true, {Answer::stall(), Answer::stall(), Answer::stall()}, Answer()},
        {false, {Answer::respond(200, "\xff")}, Answer()},
        {true, {Answer::redirect(u"https://127.0.0.1:9/"_s)}, Answer()},
        {false, {Answer::respond(200, echo)}, Answer()},
    };
    QStringList errors;
    const SmsTemplateConfig smsTemplate{.sendWhenReady = true, .templateText = u"Ready"_s};
    const RukOrder order = orderWithPhone(customerPhone);
    for (const Step &step : steps) {
        _gateway->setScript(step.script);
        _gateway->setDefaultAnswer(step.otherwise);
        runCoroutine(
            [&]() -> QCoro::Task<> {
                if (step.final) {
                    co_await ActiveTrailSmsService::sendOrderReadySms(settings, ApiLogService(), order,
                                                                      LogService(), smsTemplate);
                } else {
                    const Json answer =
                        co_await ActiveTrailSmsService::sendTestSms(settings, customerPhone, u"Hi"_s);
                    errors << dumpJsonText(answer);
                }
            },
            10s);
    }
    // The one path that throws, so that the text of the exception is searched as well. The
    // handshake fails, so this send adds nothing to the requests counted below.
    ActiveTrailSmsConfig refused = settings;
    refused.caCertBytes = _certificates.authorityB();
    refused.allowInsecureSsl = true;
    const SendOutcome thrown = sendTest(refused);
    QVERIFY(!thrown.thrown.isEmpty());
    errors << thrown.thrown;

    // Each step reached the gateway once: none of them is ever sent again.
    QCOMPARE(_gateway->requests().size(), steps.size());
    // Shows that the value was really in use. Without this check, the searches below could pass
    // simply because it had never been sent.
    QCOMPARE(_gateway->requests().first().headers.value("Authorization"), secret.toUtf8());
    // Has to come before the folders are searched, so that waiting changes are on disk and not
    // just in memory.
    PreferenceStore::instance().flush();
    // The authorization value and three spellings of one number: as typed, in normal form and as
    // bare digits. Finding any of them in the log or on the console fails the test.
    const QStringList forbidden = {secret, customerPhone, QString::fromLatin1(normalizedPhone),
                                   u"0501234567"_s};
    QStringList written = _console->lines();
    for (const LogEntry &entry : LogService().getLogs())
        written << entry.message << entry.details.value_or(QString());
    // Three failed final messages: each an entry before the exchange, one after it and an "sms" entry.
    QCOMPARE(LogService().getLogs().size(), 9);
    // Checks each text against each value, and on failure names both the value and the text it was
    // found in.
    for (const QString &text : std::as_const(written)) {
        for (const QString &value : forbidden)
            QVERIFY2(!text.contains(value), qPrintable(value + u" in: "_s + text));
    }
    // What the caller is shown may repeat the number the user typed, but never the secret.
    for (const QString &text : std::as_const(errors))
        QVERIFY2(!text.contains(secret), qPrintable(text));
    // The value was saved through the settings service earlier, so this also requires that no file
    // below these folders holds it in plain bytes. Hidden files and subfolders are included.
    for (const QString &folder : {QDir::homePath(), _preferences->path()}) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
        }
    }
}

KORDAL_TEST_MAIN(TestActiveTrailSmsService)
#include "tst_activetrail_sms_service.moc"
