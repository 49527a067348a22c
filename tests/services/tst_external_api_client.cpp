/*
 * Checks how an order is turned into the external JSON format, posted to a configured address and
 * reported. The conversion tests call the client's converter directly, while the others send
 * through sendOrder(), mostly to a small HTTP server in this process. Those tests look at the
 * outcome from up to three sides: what the server received, the newest entry of the application
 * log and the captured console lines. A second server is the target of a redirect and must stay
 * untouched. Servers, preferences and capture are rebuilt before each test and data row, so
 * request counts and console lines belong to that row alone.
 */
#include "http/http_response_writer.h"
#include "http/http_server_adapter.h"
#include "services/forwarding/external_api_client.h"
#include "services/logs/log_service.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// The forwarded body, which only the client builds.
struct ExternalApiClientTestAccess {
    // Points to a static member function, so tests call it without a client object. They also use
    // it to compute the body they expect on the wire and in the log.
    static constexpr auto _convertToExternalOrderFormat = &ExternalApiClient::_convertToExternalOrderFormat;
};

namespace {

// Used by send() unless a test passes another key. Its text is distinctive, so a test can prove
// that it appears in neither console nor log.
const QString apiKey = u"secret-key-7f3a"_s;

// A file that cannot be opened gives an empty array, so the comparison with it fails instead of
// the test crashing.
QByteArray dataFile(const QString &name) {
    QFile file(QStringLiteral(KORDAL_TEST_DATA_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

RukItem rukItem(const QString &id, const QString &name) {
    RukItem line;
    line.id = id;
    line.name = name;
    return line;
}

// Holds fixed values only, the time included, so two calls convert to the same bytes. Tests rely
// on this when they send one order() and compare with the conversion of another. It has no worker
// and no customer, which some tests add.
RukOrder order(const QString &method = u"ta"_s) {
    RukOrder order;
    order.invoiceId = u"INV-1"_s;
    order.method = method;
    order.posName = u"Till 2"_s;
    order.amount = 42.5;
    order.addedAt = *DateTime::parse(u"2025-03-05T09:07:03.250");
    order.items = {rukItem(u"1234"_s, u"Falafel"_s)};
    return order;
}

// The application log's newest entry, its details decoded.
std::pair<LogEntry, Json> newestLogEntry() {
    // Asks for one entry, so a test that sends twice sees only the second send. An empty log gives
    // a default entry, and an entry without details gives a null Json.
    const QList<LogEntry> entries = LogService().getLogs(1);
    if (entries.isEmpty())
        return {};
    const LogEntry entry = entries.first();
    return {entry, entry.details ? parseJson(*entry.details) : Json()};
}

// Copies of what a test compares, as the request itself is gone once its handler ends.
struct ReceivedRequest {
    QString path;
    QByteArray apiKey;
    QByteArray contentType;
    QByteArray body;
};

// A stand-in for an ordering endpoint: it records every request and answers by path.
class FakeEndpoint {
public:
    // The server's callback captures this, so the object has to stay where it was built. The tests
    // hold it through a unique_ptr.
    explicit FakeEndpoint(std::function<void(const HttpRequest &, HttpResponseWriter &)> answer)
        : _answer(std::move(answer))
        , _server([this](HttpRequest request, std::shared_ptr<HttpResponseWriter> writer) {
            return handle(std::move(request), std::move(writer));
        }) {}

    // Port 0 lets the system choose a free port, so url() gives a usable address only after this
    // call.
    [[nodiscard]] bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    void stop() { _server.stop(); }
    QString url(const QString &path) const {
        return u"http://127.0.0.1:%1%2"_s.arg(_server.port()).arg(path);
    }
    const QList<ReceivedRequest> &received() const { return _received; }

private:
    // Takes its arguments by value because the coroutine suspends below; references could be
    // dangling when it resumes.
    QCoro::Task<> handle(HttpRequest request, std::shared_ptr<HttpResponseWriter> writer) {
        // Recorded before the answer is written, so a client that has its answer, or lost its
        // connection, finds the request already in the list.
        _received.append({request.path, request.headers.value("x-api-key"),
                          request.headers.value("Content-Type"), request.body});
        _answer(request, *writer);
        // A stalled answer holds the connection until the client gives up.
        co_await writer->waitUntilDone();
    }

    std::function<void(const HttpRequest &, HttpResponseWriter &)> _answer;
    HttpServerAdapter _server;
    QList<ReceivedRequest> _received;
};

} // namespace

class TestExternalApiClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writesExternalFormatInKeyOrder();
    void mapsServiceMethod_data();
    void mapsServiceMethod();
    void buildsItemCode_data();
    void buildsItemCode();
    void namesTerminalAndCashier_data();
    void namesTerminalAndCashier();

    void postsOrderWithKeyAndLogsSuccess();
    void countsAnswerOutsideSuccessRangeAsFailure_data();
    void countsAnswerOutsideSuccessRangeAsFailure();
    void followsNoRedirect();
    void failsBelowHttp_data();
    void failsBelowHttp();
    void refusesMissingAddressOrKey_data();
    void refusesMissingAddressOrKey();
    void refusesUnusableAddress_data();
    void refusesUnusableAddress();
    void refusesUntrustedCertificate();
    void masksPhonesInConsoleAndLog();

private:
    // Sends order() and returns what sendOrder() reports. The defaults are the client's own
    // timeout and the valid key, so a test names only what it changes.
    bool send(const QString &url,
              std::chrono::milliseconds timeout = ExternalApiClient::defaultTransferTimeout,
              const QString &key = apiKey);

    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<FakeEndpoint> _endpoint;
    // The redirect target of "/moved". A request arriving here means that the client followed the
    // redirect.
    std::unique_ptr<FakeEndpoint> _elsewhere;
    std::unique_ptr<ConsoleCapture> _console;
};

void TestExternalApiClient::init() {
    _preferences = std::make_unique<TemporaryPreferenceStore>();
    // Answers 201 to any path, so a followed redirect would look like a successful send and be
    // noticed by the tests that expect a failure.
    _elsewhere = std::make_unique<FakeEndpoint>(
        [](const HttpRequest &, HttpResponseWriter &writer) { writer.send(201, {}, "taken elsewhere"); });
    QVERIFY(_elsewhere->listen());
    // The Location header needs the port, so this server has to listen before the main one is set
    // up. The lambda below keeps its own copy of the address.
    const QByteArray elsewhere = _elsewhere->url(u"/orders"_s).toUtf8();
    _endpoint =
        std::make_unique<FakeEndpoint>([elsewhere](const HttpRequest &request, HttpResponseWriter &writer) {
            // A path without a branch, such as "/stall", gets no answer, and its connection stays
            // open until the client gives up.
            if (request.path == u"/orders"_s)
                writer.send(201, {}, "created");
            else if (request.path == u"/missing"_s)
                writer.send(404, {}, "no such store");
            else if (request.path == u"/refused"_s)
                writer.send(400, {}, "bad order");
            else if (request.path == u"/empty"_s)
                writer.send(204, {}, {});
            else if (request.path == u"/moved"_s)
                writer.send(302, {{"Location", elsewhere}}, "moved");
            else if (request.path == u"/drop"_s)
                writer.abortConnection();
        });
    QVERIFY(_endpoint->listen());
    _console = std::make_unique<ConsoleCapture>();
}

// Reverse order of init(): capturing ends first, then the servers go, and the preference store
// outlives them.
void TestExternalApiClient::cleanup() {
    _console.reset();
    _endpoint.reset();
    _elsewhere.reset();
    _preferences.reset();
}

bool TestExternalApiClient::send(const QString &url, std::chrono::milliseconds timeout, const QString &key) {
    // Starts as true because most callers expect a refusal: false can then come only from
    // sendOrder() itself.
    bool sent = true;
    runCoroutine([&]() -> QCoro::Task<> {
        // Tests that rebuild the expected body pass the same "C7" and "S3" to the converter.
        // Change them here and there together.
        sent = co_await ExternalApiClient::sendOrder(key, url, u"C7"_s, ApiLogService(), order(), u"S3"_s,
                                                     timeout);
    });
    return sent;
}

// Fills the fields that order() leaves out and adds a second item without an id, with a comment, a
// quantity and a price.
void TestExternalApiClient::writesExternalFormatInKeyOrder() {
    RukOrder full = order(u"delivery"_s);
    full.customerName = u"Noa"_s;
    full.customerPhone = u"0501234567"_s;
    full.worker = Worker{.name = u"Dana"_s, .role = u"cashier"_s};
    RukItem salad = rukItem({}, u"Salad"_s);
    salad.comment = u"no onions"_s;
    salad.quantity = 3;
    salad.price = 12.5;
    full.items.append(salad);
    const Json external =
        ExternalApiClientTestAccess::_convertToExternalOrderFormat(full, std::nullopt, u"S3"_s);
    // Compares text, not Json values, so the order of keys and the indentation count too. The line
    // break is added because the data file ends with one.
    QCOMPARE(dumpJson(external, 2) + '\n', dataFile(u"external_order.json"_s));
}

// The method is compared in lower case, while the item code gets it in capitals: "Delivery" sets
// the delivery flag and yields "1234_DELIVERY".
void TestExternalApiClient::mapsServiceMethod_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("isTakeAway");
    QTest::addColumn<bool>("isDelivery");
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QString>("code");

    QTest::newRow("takeaway") << u"takeaway"_s << true << false << 1 << u"1234_TAKEAWAY"_s;
    QTest::newRow("TA in capitals compares in lower case") << u"TA"_s << true << false << 1 << u"1234_TA"_s;
    QTest::newRow("delivery") << u"Delivery"_s << false << true << 2 << u"1234_DELIVERY"_s;
    QTest::newRow("inplace") << u"inplace"_s << false << false << 3 << u"1234_INPLACE"_s;
    QTest::newRow("in_place") << u"in_place"_s << false << false << 3 << u"1234_IN_PLACE"_s;
    // An unknown method gets order type 1 like a takeaway, but neither flag is set. The type alone
    // therefore does not tell the two apart.
    QTest::newRow("pickup is none of them") << u"pickup"_s << false << false << 1 << u"1234_PICKUP"_s;
    // Without a method the underscore still follows the id.
    QTest::newRow("no method") << QString() << false << false << 1 << u"1234_"_s;
}

void TestExternalApiClient::mapsServiceMethod() {
    QFETCH(QString, method);
    QFETCH(bool, isTakeAway);
    QFETCH(bool, isDelivery);
    QFETCH(int, orderType);
    QFETCH(QString, code);
    // The 1234 in the expected codes is the id of the only item in order().
    const Json external = ExternalApiClientTestAccess::_convertToExternalOrderFormat(order(method), {}, {});
    QCOMPARE(external["IsTakeAway"].get<bool>(), isTakeAway);
    QCOMPARE(external["IsDelivery"].get<bool>(), isDelivery);
    QCOMPARE(external["OrderType"].get<int>(), orderType);
    QCOMPARE(toQString(external["Items"][0]["Code"]), code);
}

void TestExternalApiClient::buildsItemCode_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("id gets the suffix") << u"1234"_s << u"Falafel"_s << u"1234_TA"_s;
    QTest::newRow("id with the suffix keeps it") << u"1234_TA"_s << u"Falafel"_s << u"1234_TA"_s;
    // The check for an existing suffix is case sensitive: "1234_ta" does not end in "_TA", so it
    // gets a second one.
    QTest::newRow("suffix compares in capitals") << u"1234_ta"_s << u"Falafel"_s << u"1234_ta_TA"_s;
    // The name stands in for a missing id and receives the suffix in the same way.
    QTest::newRow("no id takes the name") << QString() << u"Salad"_s << u"Salad_TA"_s;
}

void TestExternalApiClient::buildsItemCode() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, code);
    RukOrder takeAway = order(u"TA"_s);
    takeAway.items = {rukItem(id, name)};
    const Json external = ExternalApiClientTestAccess::_convertToExternalOrderFormat(takeAway, {}, {});
    QCOMPARE(toQString(external["Items"][0]["Code"]), code);
}

// The terminal is the point of sale, or else the fallback text. The cashier is the worker, else
// the point of sale, else the fallback. The columns are optional because a missing name and an
// empty one are different cases.
void TestExternalApiClient::namesTerminalAndCashier_data() {
    QTest::addColumn<std::optional<QString>>("posName");
    QTest::addColumn<std::optional<QString>>("workerName");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QString>("cashier");

    // Ends in the invoice id of order(), so the two have to change together.
    const QString fallback = u"אפליקציית נוגלה - INV-1"_s;
    const std::optional<QString> none;
    QTest::newRow("neither point of sale nor worker") << none << none << fallback << fallback;
    QTest::newRow("point of sale only") << std::optional(u"Till 2"_s) << none << u"Till 2"_s << u"Till 2"_s;
    QTest::newRow("worker and point of sale")
        << std::optional(u"Till 2"_s) << std::optional(u"Dana"_s) << u"Till 2"_s << u"Dana"_s;
    // A value that is present but empty still counts: the cashier stays empty here, while the
    // missing point of sale gives the terminal its fallback.
    QTest::newRow("worker with an empty name") << none << std::optional(QString()) << fallback << QString();
    QTest::newRow("empty point of sale name") << std::optional(QString()) << none << QString() << QString();
}

void TestExternalApiClient::namesTerminalAndCashier() {
    QFETCH(std::optional<QString>, posName);
    QFETCH(std::optional<QString>, workerName);
    QFETCH(QString, terminal);
    QFETCH(QString, cashier);
    RukOrder named = order();
    named.posName = posName;
    // Without a name the order keeps no worker at all, which is not the same as a worker whose
    // name is empty.
    if (workerName)
        named.worker = Worker{.name = *workerName, .role = {}};
    const Json external = ExternalApiClientTestAccess::_convertToExternalOrderFormat(named, {}, {});
    QCOMPARE(toQString(external["Terminal"]), terminal);
    QCOMPARE(toQString(external["Cashier"]), cashier);
}

void TestExternalApiClient::postsOrderWithKeyAndLogsSuccess() {
    const QString url = _endpoint->url(u"/orders"_s);
    QVERIFY(send(url));

    QCOMPARE(_endpoint->received().size(), 1);
    const ReceivedRequest &request = _endpoint->received().first();
    QCOMPARE(request.apiKey, apiKey.toUtf8());
    QCOMPARE(request.contentType, QByteArray("application/json"));
    // Rebuilt from the same inputs that send() uses, so the bytes on the wire can be compared
    // exactly.
    const Json external =
        ExternalApiClientTestAccess::_convertToExternalOrderFormat(order(), u"C7"_s, u"S3"_s);
    QCOMPARE(request.body, dumpJson(external));

    const auto [entry, details] = newestLogEntry();
    QCOMPARE(entry.level, u"info"_s);
    // The status is part of the message once an answer has arrived. Failures below HTTP are logged
    // without it, see failsBelowHttp().
    QCOMPARE(entry.message, u"POST "_s + url + u" - 201"_s);
    const Json expected = {{"statusCode", 201}, {"requestBody", external}, {"responseBody", "created"}};
    QCOMPARE(dumpJson(details), dumpJson(expected));

    const QStringList expectedLines = {
        u"ExternalApiClient: Sending order INV-1 to "_s + url,
        u"ExternalApiClient: Request body: "_s + QString::fromUtf8(dumpJson(external)),
        u"ExternalApiClient: Successfully sent order INV-1 to "_s + url,
        u"ExternalApiClient: Response status: 201"_s,
        u"ExternalApiClient: Response body: created"_s,
    };
    // Compares the whole list, so an additional line or a changed order fails as well.
    QCOMPARE(_console->lines(), expectedLines);
    QVERIFY(!_console->contains(apiKey));
    QVERIFY(!entry.details->contains(apiKey));
}

void TestExternalApiClient::countsAnswerOutsideSuccessRangeAsFailure_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<std::optional<QString>>("responseBody");
    QTest::addColumn<QString>("error");

    QTest::newRow("not found") << u"/missing"_s << 404 << std::optional(u"no such store"_s)
                               << u"HTTP 404: no such store"_s;
    QTest::newRow("bad request") << u"/refused"_s << 400 << std::optional(u"bad order"_s)
                                 << u"HTTP 400: bad order"_s;
    // 302 is outside the 200 to 299 range. The redirect is reported as a failure with its own body
    // and is not followed.
    QTest::newRow("redirect") << u"/moved"_s << 302 << std::optional(u"moved"_s) << u"HTTP 302: moved"_s;
}

void TestExternalApiClient::countsAnswerOutsideSuccessRangeAsFailure() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(std::optional<QString>, responseBody);
    QFETCH(QString, error);
    const QString url = _endpoint->url(path);
    QVERIFY(!send(url));

    const auto [entry, details] = newestLogEntry();
    QCOMPARE(entry.level, u"error"_s);
    QCOMPARE(details["statusCode"].get<int>(), status);
    // Reading the optional directly is fine as long as each row supplies a body. A new row without
    // one needs another check here.
    QCOMPARE(toQString(details["responseBody"]), *responseBody);
    QCOMPARE(toQString(details["error"]), error);
    const QString text = responseBody.value_or(QString());
    // The console writes "HTTP 404 - no such store" where the log has "HTTP 404: no such store".
    // Passing all values to one arg() call keeps a percent sign in the address from being taken
    // for a placeholder.
    QCOMPARE(_console->lines().last(),
             u"ExternalApiClient: Failed to send order INV-1 to %1: HTTP %2 - %3"_s.arg(
                 url, QString::number(status), text));
}

void TestExternalApiClient::followsNoRedirect() {
    QVERIFY(!send(_endpoint->url(u"/moved"_s)));
    // The key must never travel to an address other than the configured one.
    QVERIFY(_elsewhere->received().isEmpty());

    // 204 lies within the success range although it has no body. The entry read next belongs to
    // this send, not to the redirect before it.
    QVERIFY(send(_endpoint->url(u"/empty"_s)));
    const auto [entry, details] = newestLogEntry();
    QVERIFY2(!details.contains("responseBody"), "an empty answer is logged without a response body");
}

void TestExternalApiClient::failsBelowHttp_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("errorText");
    // The order went out whole: it may have been placed, so it is not sent again.
    QTest::addColumn<bool>("outcomeUnknown");

    // The 300 ms in the text is the timeout that failsBelowHttp() passes to send(), so both must
    // change together.
    QTest::newRow("stalled answer") << u"/stall"_s << false
                                    << u"TimeoutException: No complete answer within 300 ms"_s << true;
    QTest::newRow("dropped connection")
        << u"/drop"_s << false << u"Exception: Connection closed without an answer"_s << true;
    // No connection was made, so the order surely did not arrive and the message can speak of a
    // plain error.
    QTest::newRow("connection refused")
        << u"/orders"_s << true << u"Exception: Connection refused"_s << false;
}

void TestExternalApiClient::failsBelowHttp() {
    QFETCH(QString, path);
    QFETCH(bool, stopped);
    QFETCH(QString, errorText);
    QFETCH(bool, outcomeUnknown);
    // The address is built before the server stops, while its port is still known.
    const QString url = _endpoint->url(path);
    if (stopped)
        _endpoint->stop();
    QVERIFY(!send(url, 300ms));
    // Exactly one request shows that a stalled or dropped order is not repeated, since a second
    // one could place it twice. A stopped server receives none.
    QCOMPARE(_endpoint->received().size(), stopped ? 0 : 1);

    const QString what = outcomeUnknown
                             ? u"Outcome unknown for order INV-1 sent to "_s + url + u" (not sent again): "_s
                             : u"Error sending order INV-1 to "_s + url + u": "_s;
    const auto [entry, details] = newestLogEntry();
    // No answer means no status: it is missing from the message as well as from the details.
    QCOMPARE(entry.message, u"POST "_s + url);
    QVERIFY(!details.contains("statusCode"));
    QCOMPARE(dumpJson(details["requestBody"]),
             dumpJson(ExternalApiClientTestAccess::_convertToExternalOrderFormat(order(), u"C7"_s, u"S3"_s)));
    const QString error = toQString(details["error"]);
    // Only the start is compared, so further text may stand between the error and the stack trace
    // checked below.
    QVERIFY2(error.startsWith(what + errorText), qPrintable(error));
    QVERIFY(error.endsWith(u"\nStack trace: (unavailable)"_s));
    const QStringList lines = _console->lines();
    // The stack trace takes the last console line, which puts the error on the one before it.
    QVERIFY2(lines.at(lines.size() - 2).startsWith(u"ExternalApiClient: "_s + what + errorText),
             qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.last(), u"ExternalApiClient: Stack trace: (unavailable)"_s);
}

void TestExternalApiClient::refusesMissingAddressOrKey_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("what");

    QTest::newRow("no address") << QString() << apiKey << u"API URL"_s;
    QTest::newRow("no key") << u"/orders"_s << QString() << u"API Key"_s;
}

void TestExternalApiClient::refusesMissingAddressOrKey() {
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, what);
    // An empty address must stay empty. Passed through url(), it would become the valid address of
    // the server's root.
    const QString address = url.isEmpty() ? url : _endpoint->url(url);
    QVERIFY(!send(address, ExternalApiClient::defaultTransferTimeout, key));

    QVERIFY(_endpoint->received().isEmpty());
    // This is the only line, so the refusal comes before the client announces a send.
    QCOMPARE(_console->lines(), QStringList{u"ExternalApiClient: "_s + what + u" is empty, skipping send"_s});
    const auto [entry, details] = newestLogEntry();
    QCOMPARE(entry.message, u"POST "_s + address);
    // The error is the only detail. An unusable address, in contrast, is logged together with the
    // request body.
    QCOMPARE(dumpJson(details), dumpJson(Json{{"error", toJson(what + u" is empty"_s)}}));
}

void TestExternalApiClient::refusesUnusableAddress_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");

    // Only the prefix is expected, which leaves the wording of the parse error open. The other
    // rows give the text up to the address.
    QTest::newRow("malformed host") << u"http://[::1/orders"_s << u"FormatException: "_s;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1/orders"_s
                                  << u"FormatException: Unsupported URL scheme: ftp://127.0.0.1/orders"_s;
    QTest::newRow("no scheme") << u"orders.example/api"_s
                               << u"FormatException: Unsupported URL scheme: orders.example/api"_s;
}

void TestExternalApiClient::refusesUnusableAddress() {
    QFETCH(QString, url);
    QFETCH(QString, error);
    QVERIFY(!send(url));

    const QString what = u"Invalid API URL or error: "_s + error;
    // The first line already holds the refusal, so no "Sending order" line comes before it.
    QVERIFY2(_console->lines().first().startsWith(u"ExternalApiClient: "_s + what),
             qPrintable(_console->lines().first()));
    const auto [entry, details] = newestLogEntry();
    QCOMPARE(entry.message, u"POST "_s + url);
    QVERIFY(toQString(details["error"]).startsWith(what));
    QVERIFY(details.contains("requestBody"));
}

void TestExternalApiClient::refusesUntrustedCertificate() {
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        QSKIP("needs the openssl tool and a TLS backend to make a self-signed certificate");
    QTemporaryDir folder;
    QProcess make;
    make.start(openssl, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                         u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"1"_s, u"-subj"_s,
                         u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s,
                         folder.filePath(u"key.pem"_s), u"-out"_s, folder.filePath(u"cert.pem"_s)});
    QVERIFY(make.waitForFinished(10'000) && make.exitCode() == 0);
    QFile keyFile(folder.filePath(u"key.pem"_s));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(QSslCertificate::fromPath(folder.filePath(u"cert.pem"_s)));
    // The algorithm has to match the "ec" key requested from openssl above, or the key will not
    // load.
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    QSslServer server;
    server.setSslConfiguration(configuration);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    const QString url = u"https://127.0.0.1:%1/orders"_s.arg(server.serverPort());
    QVERIFY(!send(url));
    // The handshake never completed, so nothing, the key least of all, reached the server.
    QVERIFY(!server.hasPendingConnections());
    const auto [entry, details] = newestLogEntry();
    QVERIFY2(toQString(details["error"]).contains(u"SSL"_s), qPrintable(toQString(details["error"])));
}

// One number is in the phone field and one inside the customer name, so masking has to work within
// free text too. The first three and last two digits remain: "050-1234567" becomes "050***67".
void TestExternalApiClient::masksPhonesInConsoleAndLog() {
    RukOrder withPhone = order();
    withPhone.customerName = u"Dana 052-7654321"_s;
    withPhone.customerPhone = u"050-1234567"_s;
    // Starts as false, unlike in send(), because success is expected here.
    bool sent = false;
    runCoroutine([&]() -> QCoro::Task<> {
        sent = co_await ExternalApiClient::sendOrder(apiKey, _endpoint->url(u"/orders"_s), {},
                                                     ApiLogService(), withPhone, {});
    });
    QVERIFY(sent);
    // The endpoint needs the number; the console and the log show it masked.
    QVERIFY(_endpoint->received().first().body.contains("050-1234567"));
    const QStringList bodyLines = _console->lines().filter(u"ExternalApiClient: Request body: "_s);
    QCOMPARE(bodyLines.size(), 1);
    QVERIFY2(bodyLines[0].contains(u"\"CustomerPhone\":\"050***67\""_s) &&
                 bodyLines[0].contains(u"Dana 052***21"_s),
             qPrintable(bodyLines[0]));
    const auto [entry, details] = newestLogEntry();
    QVERIFY2(entry.details->contains(u"050***67"_s), qPrintable(*entry.details));
    // The seven digits after the dash are enough to find an unmasked number, whether it is written
    // with or without the dash.
    for (const QString &digits : {u"1234567"_s, u"7654321"_s}) {
        QVERIFY2(!_console->contains(digits), qPrintable(_console->lines().join(u'\n')));
        QVERIFY2(!entry.details->contains(digits), qPrintable(*entry.details));
    }
}

KORDAL_TEST_MAIN(TestExternalApiClient)
#include "tst_external_api_client.moc"
