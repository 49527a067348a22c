/*
 * Drives an ApiServer through client connections and checks status codes, headers, bodies, log
 * entries and stored orders. A test sets optional settings on the test object, sends raw HTTP
 * through the fixture, then reads the answer and often the newest log entry. The server sees those
 * settings through coroutine readers that look at the test object when called, so a test can
 * change them after the server is built. Two tests of failed binding build their own server
 * without storage instead, and one check calls the request pipeline directly.
 */
#include "api/api_request_pipeline.h"
#include "api/api_server.h"
#include "api_server_fixture.h"
#include "http/http_request.h"
#include "http/http_response_writer.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/order_samples.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Log details are stored as JSON text, so they are parsed before single keys can be checked. An
// entry without details gives a default-constructed value instead of a parse error.
Json detailsOf(const LogEntry &entry) {
    return entry.details ? parseJson(*entry.details) : Json();
}

// Builds a server with null storage dependencies and no setting readers. It suits tests that start
// and stop the server without sending it a request; the binding picks the address and port tried
// first.
std::unique_ptr<ApiServer> serverWithoutStorage(ApiServerBinding binding) {
    return std::make_unique<ApiServer>(nullptr, nullptr, nullptr, nullptr, std::make_shared<ApiLogService>(),
                                       ApiServerReaders{}, binding);
}

} // namespace

// The settings live here and not in the fixture, because the readers handed to the server point
// back at this object.
class TestApiServer : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function and, for a data-driven one,
    // around every row, so rows share no fixture or settings. A function ending in _data supplies
    // the rows of the function with the same name.
    void init();
    void cleanup();

    void answersPreflightOnAnyPath();
    void addsCorsHeadersToEveryAnswer_data();
    void addsCorsHeadersToEveryAnswer();
    void guardsEveryRouteWithTheSecret_data();
    void guardsEveryRouteWithTheSecret();
    void checksTheSecretExactly_data();
    void checksTheSecretExactly();
    void gatesThePublicOrderStatus_data();
    void gatesThePublicOrderStatus();
    void logsTheBodyCutAt2000Characters_data();
    void logsTheBodyCutAt2000Characters();
    void answersNotFound_data();
    void answersNotFound();
    void answersInvalidUtf8WithoutLogCopy();
    void answersStorageFailureWith500();
    void tellsOrderChangesApart_data();
    void tellsOrderChangesApart();
    void pushesASnapshotAfterAnOrderChange();
    void reusesKeepAliveConnection();
    void answersPipelinedRequestsInOrder();
    void answersEveryRequestBeforeTheHalfClose_data();
    void answersEveryRequestBeforeTheHalfClose();
    void answersContinueBeforeTheOrder();
    void refusesOrderBodyFollowedByNul_data();
    void refusesOrderBodyFollowedByNul();
    void answersHeadAsGetWithoutBody_data();
    void answersHeadAsGetWithoutBody();
    void servesOthersWhenClientLeavesMidRequest();
    void answersDeleteWithBody();
    void readsTheSnapshotSettings_data();
    void readsTheSnapshotSettings();
    void startsOnceAndStopsEverything();
    void fallsBackToLocalhost();
    void staysStoppedWhenBothBindsFail();
    void disposeEndsTheEventStreams();

private:
    // The returned lambdas capture this, so a server built with them must not outlive the test
    // object.
    ApiServerReaders readers();

    // The settings the server's readers give; none until a test sets one.
    std::optional<bool> _authEnabled;
    // An empty optional means that nothing is configured, which differs from a configured string.
    // Authentication switched on without a secret refuses protected routes.
    std::optional<QString> _authSecret;
    std::optional<bool> _publicEnabled;
    std::optional<bool> _showCustomerName;
    std::optional<int> _readyMinutes;
    // Declared last so that it is destroyed first: members go in reverse order, and the settings
    // above must still exist while the server can call its readers.
    std::unique_ptr<ApiServerFixture> _fixture;
};

// Each reader returns the field's value at the moment of the call, not at the time the fixture was
// built. That is why a test can assign _authEnabled after init() and have the next request obey
// it.
ApiServerReaders TestApiServer::readers() {
    return {
        .authEnabledReader = [this]() -> QCoro::Task<std::optional<bool>> { co_return _authEnabled; },
        .authSecretReader = [this]() -> QCoro::Task<std::optional<QString>> { co_return _authSecret; },
        .publicOrderStatusEnabledReader = [this]() -> QCoro::Task<std::optional<bool>> {
            co_return _publicEnabled;
        },
        .showCustomerNameReader = [this]() -> QCoro::Task<std::optional<bool>> {
            co_return _showCustomerName;
        },
        .readyDisplayMinutesReader = [this]() -> QCoro::Task<std::optional<int>> { co_return _readyMinutes; },
    };
}

void TestApiServer::init() {
    _fixture = std::make_unique<ApiServerFixture>(readers());
}

void TestApiServer::cleanup() {
    // The fixture goes before the settings, so the server is gone before the values its readers
    // use are cleared. Qt Test calls this after a failed test too, so a failure leaves no setting
    // behind for the next one.
    _fixture.reset();
    _authEnabled.reset();
    _authSecret.reset();
    _publicEnabled.reset();
    _showCustomerName.reset();
    _readyMinutes.reset();
}

void TestApiServer::answersPreflightOnAnyPath() {
    // Authentication is on and no secret is set, so a protected route would answer 401 here. The
    // 200 shows that OPTIONS is answered before both the secret check and the route lookup.
    _authEnabled = true;
    const RawHttpResponse response = _fixture->send("OPTIONS", "/no/such/path");
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body, QByteArray(R"({"status":"ok"})"));
    const LogEntry entry = _fixture->lastLogEntry();
    QCOMPARE(entry.message, u"OPTIONS /no/such/path - 200"_s);
    QCOMPARE(entry.level, u"info"_s);
    // The whole details object is compared, so an additional key, such as a request body, would
    // fail the test as well as a wrong value. The response body is a JSON string inside JSON,
    // hence the escaped quotes.
    QCOMPARE(dumpJson(detailsOf(entry)),
             QByteArray(R"({"statusCode":200,"responseBody":"{\"status\":\"ok\"}"})"));
}

// The rows reach an answer in different ways: a handler, the preflight, a missing route, a
// refusal, a disabled public page and an HTML page. A path that writes its answer without the
// common headers would show up in its own row.
void TestApiServer::addsCorsHeadersToEveryAnswer_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("authEnabled");
    QTest::addColumn<int>("status");

    QTest::newRow("health") << QByteArray("GET") << QByteArray("/api/health") << false << 200;
    QTest::newRow("preflight") << QByteArray("OPTIONS") << QByteArray("/api/orders") << false << 200;
    QTest::newRow("not found") << QByteArray("GET") << QByteArray("/nothing") << false << 404;
    // Authentication is on with no secret configured, so the request is refused before the order
    // list is read. A browser page on another origin needs the CORS headers even to read this
    // error.
    QTest::newRow("unauthorized") << QByteArray("GET") << QByteArray("/api/orders") << true << 401;
    QTest::newRow("public status disabled")
        << QByteArray("GET") << QByteArray("/orders-status") << false << 404;
    QTest::newRow("dashboard page") << QByteArray("GET") << QByteArray("/") << false << 200;
}

void TestApiServer::addsCorsHeadersToEveryAnswer() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(bool, authEnabled);
    QFETCH(int, status);

    _authEnabled = authEnabled;
    const RawHttpResponse response = _fixture->send(method, path);
    QCOMPARE(response.statusCode, status);
    // Header names are looked up as written here, and the values must match in full, including the
    // order of the listed methods.
    QCOMPARE(response.headers.value("Access-Control-Allow-Origin"), QByteArray("*"));
    QCOMPARE(response.headers.value("Access-Control-Allow-Methods"),
             QByteArray("GET, POST, PUT, DELETE, OPTIONS"));
    QCOMPARE(response.headers.value("Access-Control-Allow-Headers"),
             QByteArray("Content-Type, Authorization, x-api-key"));
}

void TestApiServer::guardsEveryRouteWithTheSecret_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("authEnabled");
    QTest::addColumn<bool>("refused");

    // The last value says whether the route is exempt from the secret. The query row shows that
    // "/?log_level=error" is still treated as "/", and the capitals row shows that exempt paths
    // are matched with exact letter case. The unknown route is refused like a real one, so 401
    // takes precedence over 404.
    const QList<std::tuple<const char *, QByteArray, QByteArray, bool>> routes{
        {"dashboard", "GET", "/", true},
        {"status page", "GET", "/status", true},
        {"status", "GET", "/api/status", true},
        {"health", "GET", "/api/health", true},
        {"order list", "GET", "/api/orders", false},
        {"one order", "GET", "/api/orders/A1", false},
        {"orders by status", "GET", "/api/orders/status/ready", false},
        {"create", "POST", "/api/orders", false},
        {"create by the older path", "POST", "/api/ruk", false},
        {"create by the point-of-sale path", "POST", "/api/ruk/Orders/AddOrder", false},
        {"replace", "PUT", "/api/orders/A1", false},
        {"item state", "PUT", "/api/orders/A1/items/1", false},
        {"legacy item update", "POST", "/api/item/update", false},
        {"delete", "DELETE", "/api/orders/A1", false},
        {"dashboard with a query", "GET", "/?log_level=error", true},
        {"no route", "GET", "/api/nothing", false},
        {"exempt path in capitals", "GET", "/API/HEALTH", false},
    };
    // Each route yields two rows. "one order" is not exempt, so it is expected to be refused with
    // authentication on (!false = true) and let through with it off. "health" is exempt and is let
    // through in both.
    for (const auto &[name, method, path, exempt] : routes) {
        QTest::addRow("%s, authentication on", name) << method << path << true << !exempt;
        QTest::addRow("%s, authentication off", name) << method << path << false << false;
    }
}

// With authentication on and no secret configured, nothing but the exempt paths is answered; with it
// off no route asks for the secret.
void TestApiServer::guardsEveryRouteWithTheSecret() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(bool, authEnabled);
    QFETCH(bool, refused);

    _authEnabled = authEnabled;
    const RawHttpResponse response = _fixture->send(method, path, "{}");
    // A status of 0 would also satisfy the "not 401" check below, so a request without a usable
    // answer has to fail first.
    QVERIFY(response.statusCode != 0);
    if (!refused) {
        // Other errors are acceptable here: "{}" is no valid order and A1 does not exist, so some
        // routes answer 400 or 404. The test asks whether the secret check stopped the request,
        // not whether the route succeeded.
        QVERIFY2(response.statusCode != 401, response.body.constData());
        return;
    }
    QCOMPARE(response.statusCode, 401);
    QCOMPARE(response.body, QByteArray(R"({"success":false,"error":"Unauthorized"})"));
    const LogEntry entry = _fixture->lastLogEntry();
    QCOMPARE(entry.level, u"error"_s);
    // The logged copy differs from what the client got: it lacks the "success" field. Both texts
    // are compared exactly, so making them the same would fail this test.
    QCOMPARE(textOf(detailsOf(entry)["responseBody"]), uR"({"error":"Unauthorized"})"_s);
}

void TestApiServer::checksTheSecretExactly_data() {
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");

    QTest::newRow("bearer token") << u"s3cret"_s << QByteArray("Authorization: Bearer s3cret\r\n") << 200;
    // Blanks between the scheme and the token and after the token do not count, and the header
    // name may be in lower case. The scheme word itself must be "Bearer" followed by a blank, as
    // the next two rows show.
    QTest::newRow("bearer token with blanks around it")
        << u"s3cret"_s << QByteArray("authorization: Bearer    s3cret  \r\n") << 200;
    QTest::newRow("scheme word in lower case")
        << u"s3cret"_s << QByteArray("Authorization: bearer s3cret\r\n") << 401;
    QTest::newRow("no blank after the scheme")
        << u"s3cret"_s << QByteArray("Authorization: Bearers3cret\r\n") << 401;
    QTest::newRow("api key with blanks around it")
        << u"s3cret"_s << QByteArray("X-API-KEY:   s3cret \r\n") << 200;
    // The secret is compared in full and with exact case: neither "S3CRET" nor the longer
    // "s3cret2" passes for "s3cret".
    QTest::newRow("secret in other letter case") << u"s3cret"_s << QByteArray("x-api-key: S3CRET\r\n") << 401;
    QTest::newRow("secret with a suffix") << u"s3cret"_s << QByteArray("x-api-key: s3cret2\r\n") << 401;
    QTest::newRow("no credential") << u"s3cret"_s << QByteArray() << 401;
    QTest::newRow("empty secret configured") << QString() << QByteArray("Authorization: Bearer \r\n") << 401;
    // Trimming applies to the header alone. The client's value becomes "s3cret" while the stored
    // one keeps its blanks, so the two differ and the answer is 401.
    QTest::newRow("stored secret is not trimmed")
        << u" s3cret "_s << QByteArray("x-api-key:  s3cret \r\n") << 401;
    // The header carries the secret as UTF-8 bytes while the setting is a QString, so the
    // comparison must decode the bytes correctly. Reading them as Latin-1 would refuse this
    // client.
    QTest::newRow("Hebrew secret") << u"סוד"_s << QByteArray("x-api-key: סוד\r\n") << 200;
}

void TestApiServer::checksTheSecretExactly() {
    QFETCH(QString, secret);
    QFETCH(QByteArray, header);
    QFETCH(int, status);

    _authEnabled = true;
    _authSecret = secret;
    const RawHttpResponse response = _fixture->send("GET", "/api/orders", {}, header);
    QCOMPARE(response.statusCode, status);
}

void TestApiServer::gatesThePublicOrderStatus_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("status");
    // The answer's content type, or its error text.
    QTest::addColumn<QByteArray>("expected");

    const QByteArray disabled = "Order status screen disabled";
    QTest::newRow("page, disabled") << QByteArray("GET") << QByteArray("/orders-status") << false << 404
                                    << disabled;
    QTest::newRow("snapshot, disabled")
        << QByteArray("GET") << QByteArray("/api/public/orders-status") << false << 404 << disabled;
    QTest::newRow("events, disabled")
        << QByteArray("GET") << QByteArray("/api/public/orders-status/events") << false << 404 << disabled;
    QTest::newRow("page, enabled") << QByteArray("GET") << QByteArray("/orders-status") << true << 200
                                   << QByteArray("text/html; charset=utf-8");
    QTest::newRow("snapshot, enabled") << QByteArray("GET") << QByteArray("/api/public/orders-status") << true
                                       << 200 << QByteArray("application/json; charset=utf-8");
    // The answer is 404 and not 401, although no secret is sent: the public path skips
    // authentication whatever the method, and only then is no route found for POST.
    QTest::newRow("posted to, enabled")
        << QByteArray("POST") << QByteArray("/orders-status") << true << 404 << QByteArray("Not Found");
    // The public paths match exactly. With a slash at the end the path is an ordinary one, so it
    // meets the secret check and gets 401 even though the public screen is enabled.
    QTest::newRow("with a trailing slash, enabled")
        << QByteArray("GET") << QByteArray("/orders-status/") << true << 401 << QByteArray("Unauthorized");
}

// The public paths come before authentication, and the log shows the status actually answered.
void TestApiServer::gatesThePublicOrderStatus() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(bool, enabled);
    QFETCH(int, status);
    QFETCH(QByteArray, expected);

    // No secret is configured, so nothing a client sends could pass authentication. A 200 below
    // therefore proves that the request never had to.
    _authEnabled = true;
    _publicEnabled = enabled;
    const RawHttpResponse response = _fixture->send(method, path);
    QCOMPARE(response.statusCode, status);
    // The expected column has two meanings: the content type for a 200 row and the "error" text of
    // the JSON body for the others.
    if (status == 200)
        QCOMPARE(response.headers.value("Content-Type"), expected);
    else
        QCOMPARE(textOf(bodyJson(response)["error"]), QString::fromUtf8(expected));
    const LogEntry entry = _fixture->lastLogEntry();
    QCOMPARE(entry.message, QString::fromUtf8(method + ' ' + path + " - " + QByteArray::number(status)));
    QCOMPARE(entry.level, status < 400 ? u"info"_s : u"error"_s);
}

void TestApiServer::logsTheBodyCutAt2000Characters_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logged");

    // The two rows sit on either side of the limit. With 2000 characters the log holds the body
    // unchanged; with 2001 the final 'y' is dropped and "..." is added, giving 2003 logged
    // characters.
    const QByteArray full(2000, 'x');
    QTest::newRow("2000 characters") << full << QString::fromLatin1(full);
    QTest::newRow("2001 characters") << full + 'y' << QString::fromLatin1(full) + u"..."_s;
}

void TestApiServer::logsTheBodyCutAt2000Characters() {
    QFETCH(QByteArray, body);
    QFETCH(QString, logged);

    const RawHttpResponse response = _fixture->send("POST", "/api/orders", body);
    // The body is not JSON, so no order is created, yet the log must still hold what was sent. The
    // copy for the log cannot depend on successful parsing.
    QCOMPARE(response.statusCode, 400);
    const LogEntry entry = _fixture->lastLogEntry();
    QCOMPARE(entry.message, u"POST /api/orders - 400"_s);
    const Json details = detailsOf(entry);
    QCOMPARE(textOf(details["requestBody"]), logged);
    QCOMPARE(textOf(details["clientIp"]), u"127.0.0.1"_s);
}

void TestApiServer::answersNotFound_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");

    // Paths and methods are taken literally: "get" is not GET, and "/api/x/../health" is not
    // reduced to "/api/health". A known path with a method it does not serve gives 404 too, not
    // 405.
    QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/api/nothing");
    QTest::newRow("known path, other method") << QByteArray("DELETE") << QByteArray("/api/orders");
    QTest::newRow("lower-case method") << QByteArray("get") << QByteArray("/api/health");
    QTest::newRow("unknown method") << QByteArray("BREW") << QByteArray("/api/health");
    QTest::newRow("patch method") << QByteArray("PATCH") << QByteArray("/api/orders/A1");
    QTest::newRow("dot segments") << QByteArray("GET") << QByteArray("/api/x/../health");
}

void TestApiServer::answersNotFound() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);

    // Authentication is left unset, which counts as off. With it on, the same requests would get
    // 401 before the route lookup.
    const RawHttpResponse response = _fixture->send(method, path, "{\"a\":1}");
    QCOMPARE(response.statusCode, 404);
    QCOMPARE(response.body, QByteArray(R"({"success":false,"error":"Not Found"})"));
    const Json details = detailsOf(_fixture->lastLogEntry());
    // Here the logged body equals the one sent to the client, unlike the shorter copy logged for a
    // 401.
    QCOMPARE(textOf(details["responseBody"]), uR"({"success":false,"error":"Not Found"})"_s);
}

void TestApiServer::answersInvalidUtf8WithoutLogCopy() {
    // The capture has to exist before the request is sent, because the decoding error is printed
    // while the request is handled.
    ConsoleCapture console;
    // The byte C3 opens a two-byte UTF-8 sequence, whose second byte must lie between 80 and BF.
    // It is followed by 28, a plain "(", so decoding fails before any JSON is read.
    const RawHttpResponse response = _fixture->send("POST", "/api/orders", "{\"order_id\":\"\xc3\x28\"}");
    QCOMPARE(response.statusCode, 400);
    QVERIFY(textOf(bodyJson(response)["error"]).startsWith(u"Invalid request: FormatException"_s));
    QVERIFY(console.contains(u"Error reading request body: FormatException"_s));
    // The request is still logged, but without a copy of the body, since there is no valid text to
    // store.
    QVERIFY(!detailsOf(_fixture->lastLogEntry()).contains("requestBody"));
    QCOMPARE(_fixture->ordersCreated, 0);
}

// The list handler lets a storage failure through; the client still gets an answer.
void TestApiServer::answersStorageFailureWith500() {
    runCoroutine([this]() -> QCoro::Task<> {
        // Renaming the table makes the next order query fail inside the database, so a real
        // storage error reaches the server without a mock.
        co_await queryOrdersDatabase(_fixture->dbService, u"ALTER TABLE items RENAME TO items_away"_s);
    });
    ConsoleCapture console;
    const RawHttpResponse response = _fixture->send("GET", "/api/orders");
    // The table gets its name back before the first check. A failed QCOMPARE returns from the
    // function at once and would skip the repair.
    runCoroutine([this]() -> QCoro::Task<> {
        co_await queryOrdersDatabase(_fixture->dbService, u"ALTER TABLE items_away RENAME TO items"_s);
    });
    QCOMPARE(response.statusCode, 500);
    // The client gets a fixed text that reveals nothing of the database error; the details go to
    // the console.
    QCOMPARE(response.body, QByteArray(R"({"success":false,"error":"Internal Server Error"})"));
    QVERIFY(console.contains(u"API Server: Error in request handler: "_s));
    const LogEntry entry = _fixture->lastLogEntry();
    QCOMPARE(entry.message, u"GET /api/orders - 500"_s);
    QCOMPARE(entry.level, u"error"_s);
}

void TestApiServer::tellsOrderChangesApart_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("changing");

    QTest::newRow("create") << u"POST"_s << u"/api/orders"_s << true;
    QTest::newRow("create by the older path") << u"POST"_s << u"/api/ruk/Orders/AddOrder"_s << true;
    QTest::newRow("replace") << u"PUT"_s << u"/api/orders/A1"_s << true;
    QTest::newRow("item state") << u"PUT"_s << u"/api/orders/A1/items/2"_s << true;
    QTest::newRow("delete") << u"DELETE"_s << u"/api/orders/A1"_s << true;
    QTest::newRow("legacy item update") << u"POST"_s << u"/api/item/update"_s << true;
    QTest::newRow("a read") << u"GET"_s << u"/api/orders"_s << false;
    QTest::newRow("preflight") << u"OPTIONS"_s << u"/api/orders"_s << false;
    // The legacy path must match as a whole; a further segment after it makes the request
    // something else.
    QTest::newRow("under the legacy path") << u"POST"_s << u"/api/item/update/x"_s << false;
    // Database requests do not count as order changes, even the next row, whose path names the
    // orders table. A rule that merely looked for "orders" in a PUT path would fail there.
    QTest::newRow("database query") << u"POST"_s << u"/api/sqlite/query"_s << false;
    QTest::newRow("database update of the orders")
        << u"PUT"_s << u"/api/sqlite/tables/orders/update"_s << false;
}

void TestApiServer::tellsOrderChangesApart() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(bool, changing);

    // Only the method and path are filled in, so the decision must rest on these two. No request
    // is sent to the server.
    HttpRequest request;
    request.method = method;
    request.path = path;
    QCOMPARE(ApiRequestPipeline::isOrderMutation(request), changing);
}

// A status screen that follows the event stream gets a snapshot with the order just posted.
void TestApiServer::pushesASnapshotAfterAnOrderChange() {
    _publicEnabled = true;
    const auto screen = _fixture->connect();
    screen->write(ApiServerFixture::requestBytes("GET", "/api/public/orders-status/events"));
    // The first snapshot, with an empty list, must arrive before the order is posted. Otherwise
    // the order could already be part of that first snapshot, and the test would pass without a
    // push.
    QVERIFY(screen->waitForBodyText("\"preparing\":[]"));
    // An array is not a valid order, so this change is refused. The stream must survive it and
    // still deliver the order that follows.
    QCOMPARE(_fixture->send("PUT", "/api/orders/E1", "[]").statusCode, 400);
    QCOMPARE(_fixture->send("POST", "/api/orders", R"({"order_id":"E1","invoice_id":"777","order":[]})")
                 .statusCode,
             201);
    // The screen's number comes from invoice_id, "777", not from the order id "E1". The wait reads
    // the body while the stream is still open.
    QVERIFY(screen->waitForBodyText("\"number\":\"777\""));
    QCOMPARE(screen->responses().first().statusCode, 200);
}

void TestApiServer::reusesKeepAliveConnection() {
    const auto client = _fixture->connect();
    client->write(ApiServerFixture::requestBytes("GET", "/api/health"));
    QVERIFY(client->waitForResponses(1));
    // Written only after the first answer is in, and on the same connection, so a server that
    // closed after one answer would fail here. Sending both at once is covered by the pipelining
    // test.
    client->write(ApiServerFixture::requestBytes("GET", "/api/status"));
    QVERIFY(client->waitForResponses(2));
    QVERIFY(client->isConnected());
    QCOMPARE(textOf(bodyJson(client->responses()[1])["data"]["port"]), u"9999"_s);
}

// The create waits for its settings and the database; the answers still leave in request order.
void TestApiServer::answersPipelinedRequestsInOrder() {
    const auto client = _fixture->connect();
    // All three requests leave in one write. The last one reads the order that the first creates,
    // so it gets 200 only if the create has finished by then. Handling them side by side could
    // yield a 404 or let the quick health answer overtake.
    client->write(ApiServerFixture::requestBytes("POST", "/api/orders", R"({"order_id":"P1","order":[]})") +
                  ApiServerFixture::requestBytes("GET", "/api/health") +
                  ApiServerFixture::requestBytes("GET", "/api/orders/P1"));
    QVERIFY(client->waitForResponses(3));
    QCOMPARE(client->responses()[0].statusCode, 201);
    QCOMPARE(client->responses()[1].statusCode, 200);
    QCOMPARE(textOf(bodyJson(client->responses()[1])["data"]["healthy"]), u"true"_s);
    QCOMPARE(client->responses()[2].statusCode, 200);
    QCOMPARE(textOf(bodyJson(client->responses()[2])["data"]["id"]), u"P1"_s);
}

// A client may shut its sending side down right after its requests (RFC 9112 allows it): each of them
// is still answered, in order, and then the server closes.
void TestApiServer::answersEveryRequestBeforeTheHalfClose_data() {
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<int>("ordersStored");

    const QByteArray health = ApiServerFixture::requestBytes("GET", "/api/health");
    const QByteArray status = ApiServerFixture::requestBytes("GET", "/api/status");
    QTest::newRow("health") << health << QList<int>{200} << 0;
    QTest::newRow("status") << status << QList<int>{200} << 0;
    QTest::newRow("preflight") << ApiServerFixture::requestBytes("OPTIONS", "/api/orders") << QList<int>{200}
                               << 0;
    QTest::newRow("two pipelined reads") << health + status << QList<int>{200, 200} << 0;
    // This row shows that a half-close does not cut off a request that changes data: the POST
    // comes last, right before the client stops sending, and its order must still be stored.
    QTest::newRow("an order after a read")
        << status + ApiServerFixture::requestBytes("POST", "/api/orders", R"({"order_id":"H1","order":[]})")
        << QList<int>{200, 201} << 1;
}

void TestApiServer::answersEveryRequestBeforeTheHalfClose() {
    QFETCH(QByteArray, requests);
    QFETCH(QList<int>, statuses);
    QFETCH(int, ordersStored);

    const auto client = _fixture->connect();
    client->write(requests);
    // Closes the sending direction alone, so the client can still receive. A server that took the
    // end of input for a full disconnect would drop the answers still due.
    client->finishSending();
    QVERIFY(client->waitForResponses(int(statuses.size())));
    QList<int> answered;
    for (const RawHttpResponse &response : client->responses())
        answered.append(response.statusCode);
    // Comparing the whole list checks the number of answers and their order at once; for the last
    // row it must be exactly 200, 201.
    QCOMPARE(answered, statuses);
    // The client has not closed its receiving side, so this disconnect must come from the server,
    // once the answers are out.
    QVERIFY(client->waitForDisconnected());
    QCOMPARE(_fixture->ordersCreated, ordersStored);
}

void TestApiServer::answersContinueBeforeTheOrder() {
    const QByteArray body = R"({"order_id":"C1","order":[]})";
    const auto client = _fixture->connect();
    // The headers announce the body's length, but the body is held back. If the server waited for
    // it before saying "100 Continue", both sides would wait for each other.
    client->write(
        "POST /api/ruk/Orders/AddOrder HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(client->received().startsWith("HTTP/1.1 100 Continue\r\n"), 5000);
    client->write(body);
    // The interim 100 counts as a response here, so two are awaited and the last is the real
    // answer, 201.
    QVERIFY(client->waitForResponses(2));
    QCOMPARE(client->responses().last().statusCode, 201);
    QCOMPARE(_fixture->ordersCreated, 1);
}

// The JSON library reads a NUL byte as the end of the text; what stood before it must not be stored.
void TestApiServer::refusesOrderBodyFollowedByNul_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");

    // The NUL is appended as a single character. Written inside a string literal it would end the
    // text passed to QByteArray and never be sent.
    QTest::newRow("new order") << QByteArray("/api/orders")
                               << QByteArray(R"({"order_id":"N1","order":[]})") + '\0';
    // Here a further byte follows the NUL, so removing a NUL at the end of the body would not be
    // enough to pass as valid.
    QTest::newRow("point-of-sale order") << QByteArray("/api/ruk/Orders/AddOrder")
                                         << QByteArray(R"({"order_id":"N1","order":[]})") + '\0' + "x";
}

void TestApiServer::refusesOrderBodyFollowedByNul() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);

    const RawHttpResponse response = _fixture->send("POST", target, body);
    QCOMPARE(response.statusCode, 400);
    QCOMPARE(textOf(bodyJson(response)["success"]), u"false"_s);
    QCOMPARE(_fixture->ordersCreated, 0);
    // Looks the order up by its id as well, so the test relies on more than the fixture's counter
    // to prove that nothing was stored.
    QCOMPARE(_fixture->send("GET", "/api/orders/N1").statusCode, 404);
}

void TestApiServer::answersHeadAsGetWithoutBody_data() {
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("health") << QByteArray("/api/health");
    QTest::newRow("status") << QByteArray("/api/status");
}

void TestApiServer::answersHeadAsGetWithoutBody() {
    QFETCH(QByteArray, target);

    const RawHttpResponse get = _fixture->send("GET", target);
    const auto client = _fixture->connect();
    // A HEAD answer carries the Content-Length of the matching GET but no body. The client must
    // know this before it parses, or it would keep waiting for bytes that never come. The 0 is the
    // index of the answer on this connection.
    client->expectNoBodyInAnswer(0);
    client->write(ApiServerFixture::requestBytes("HEAD", target));
    QVERIFY(client->waitForResponses(1));
    const RawHttpResponse &head = client->responses().first();
    QCOMPARE(head.statusCode, 200);
    QCOMPARE(head.headers.value("Content-Type"), get.headers.value("Content-Type"));
    // The length must describe the body that GET would send, so a zero would be wrong even though
    // no body follows.
    QVERIFY(head.headers.value("Content-Length").toInt() > 0);
    QCOMPARE(head.body, QByteArray());
    // Nothing but the head came: the connection's next answer starts right after it.
    QVERIFY(client->received().endsWith("\r\n\r\n"));
}

void TestApiServer::servesOthersWhenClientLeavesMidRequest() {
    {
        const auto leaving = _fixture->connect();
        // The headers promise 100 bytes, but only the 12 bytes of the unfinished JSON are written.
        // The request therefore never becomes complete before the connection is dropped.
        leaving->write("POST /api/orders HTTP/1.1\r\nHost: h\r\nContent-Length: 100\r\n\r\n{\"order_id\":");
        QVERIFY(leaving->isConnected());
        leaving->abort();
    }
    QCOMPARE(_fixture->send("GET", "/api/health").statusCode, 200);
    // The partial body must not be handed to the order route when the connection ends.
    QCOMPARE(_fixture->ordersCreated, 0);
}

// Only "POST" and "PUT" bodies reach the context and the log.
void TestApiServer::answersDeleteWithBody() {
    const RawHttpResponse response = _fixture->send("DELETE", "/api/orders/none", R"({"where":"1"})");
    QCOMPARE(response.statusCode, 404);
    // "Order not found" comes from the delete route, whereas a missing route answers "Not Found".
    // The body therefore did not keep the request from reaching its handler.
    QCOMPARE(textOf(bodyJson(response)["error"]), u"Order not found"_s);
    QVERIFY(!detailsOf(_fixture->lastLogEntry()).contains("requestBody"));
}

// The setting has three states, and an unset one must act like false: customer names stay hidden
// until someone turns them on.
void TestApiServer::readsTheSnapshotSettings_data() {
    QTest::addColumn<std::optional<bool>>("showCustomerName");
    QTest::addColumn<bool>("nameShown");

    QTest::newRow("names not set") << std::optional<bool>() << false;
    QTest::newRow("names shown") << std::optional<bool>(true) << true;
    QTest::newRow("names hidden") << std::optional<bool>(false) << false;
}

void TestApiServer::readsTheSnapshotSettings() {
    QFETCH(std::optional<bool>, showCustomerName);
    QFETCH(bool, nameShown);

    _publicEnabled = true;
    _showCustomerName = showCustomerName;
    _readyMinutes = 0;
    const QByteArray order = R"({"order_id":"N1","customer_name":"דנה","order":[]})";
    QCOMPARE(_fixture->send("POST", "/api/orders", order).statusCode, 201);
    const Json snapshot = bodyJson(_fixture->send("GET", "/api/public/orders-status"));
    // An order with no items appears under "preparing". The count is checked first because the
    // next line reads element 0. The size_t cast gives QCOMPARE two operands of the same type.
    QCOMPARE(snapshot["orders"]["preparing"].size(), std::size_t(1));
    // When names are hidden the key itself must be missing, not just blank, since this answer is
    // public.
    QCOMPARE(snapshot["orders"]["preparing"][0].contains("customer_name"), nameShown);
}

void TestApiServer::startsOnceAndStopsEverything() {
    ApiServer &server = *_fixture->server;
    // The fixture's server is already running, so the spies miss its start and count only what
    // happens from here on.
    QSignalSpy running(&server, &ApiServer::runningChanged);
    QSignalSpy address(&server, &ApiServer::serverAddressChanged);
    const auto client = _fixture->connect();
    ConsoleCapture console;
    // Starting a running server succeeds and just prints a notice. That it emits no signal is
    // checked further down, where the spy holds one entry, the one from stop().
    QVERIFY(awaitOrFail(server.start()));
    QVERIFY(console.contains(u"API Server: Already running on port 9999"_s));

    QVERIFY(awaitOrFail(server.stop()));
    // The client is idle and has sent no request, so stop() must also close connections that no
    // handler is using.
    QVERIFY(client->waitForDisconnected());
    QVERIFY(!server.isRunning());
    QCOMPARE(server.address(), std::optional<QString>());
    QCOMPARE(running.size(), 1);
    QCOMPARE(running.first().first().toBool(), false);
    QCOMPARE(address.size(), 1);
    QVERIFY(console.contains(u"API Server stopped"_s));

    // The same object must be usable again after stop(). The request at the end proves that it
    // really listens, beyond what its flags and console lines say.
    QVERIFY(awaitOrFail(server.start()));
    QVERIFY(server.isRunning());
    QVERIFY(server.announcedRunning());
    QVERIFY(console.contains(u"✅ API Server started successfully!"_s));
    QVERIFY(console.contains(u"   Local: http://localhost:9999/api/orders"_s));
    QCOMPARE(_fixture->send("GET", "/api/health").statusCode, 200);
}

void TestApiServer::fallsBackToLocalhost() {
    // An address of a documentation range that no interface of a test machine holds: it cannot be bound.
    const auto server = serverWithoutStorage({QHostAddress(u"203.0.113.1"_s), 0});
    // Placed before start(), since both the failed first attempt and the fallback are reported
    // during that call.
    ConsoleCapture console;
    QVERIFY(awaitOrFail(server->start()));
    QVERIFY(server->isRunning());
    // The address names the fallback, not the one that was asked for, so callers can tell that the
    // server is reachable from this machine alone.
    QCOMPARE(server->address(), std::optional<QString>(u"localhost"_s));
    QVERIFY(console.contains(u"API Server: anyIPv4 failed, trying localhost..."_s));
    QVERIFY(console.contains(u"⚠️ API Server: Error type: SocketAddressNotAvailableError"_s));
    QVERIFY(console.contains(u"   URL: http://localhost:9999/api/orders"_s));
    // Port 0 lets the system choose a free port, so the exact number cannot be checked. The URL
    // above still shows 9999: the announced port is separate from the one the socket holds.
    QVERIFY(server->listeningPort() != 0);
    QVERIFY(awaitOrFail(server->stop()));
}

void TestApiServer::staysStoppedWhenBothBindsFail() {
    QTcpServer occupant;
    // The occupant takes a free loopback port and keeps it for the whole test. The server is given
    // that same address and port, so its first attempt fails, and so does the localhost fallback.
    QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
    const auto server = serverWithoutStorage({QHostAddress(QHostAddress::LocalHost), occupant.serverPort()});
    QSignalSpy running(server.get(), &ApiServer::runningChanged);
    ConsoleCapture console;
    // start() finishes normally even though nothing listens. A caller has to look at isRunning(),
    // as no error is raised and no runningChanged signal is sent.
    QVERIFY(awaitOrFail(server->start()));
    QVERIFY(!server->isRunning());
    QCOMPARE(server->address(), std::optional<QString>());
    QCOMPARE(running.size(), 0);
    QVERIFY(console.contains(u"⚠️ API Server: Error type: AddressInUseError"_s));
    QVERIFY(console.contains(u"❌ API Server: Failed to start on port 9999"_s));
    QVERIFY(console.contains(u"❌ API Server: Both anyIPv4 and localhost binding attempts failed"_s));
}

void TestApiServer::disposeEndsTheEventStreams() {
    _publicEnabled = true;
    ApiServer &server = *_fixture->server;
    const auto screen = _fixture->connect();
    screen->write(ApiServerFixture::requestBytes("GET", "/api/public/orders-status/events"));
    // The retry line shows that the stream is open. Calling dispose() before that could end the
    // connection without testing the stream at all.
    QVERIFY(screen->waitForBodyText("retry: 3000"));
    QSignalSpy running(&server, &ApiServer::runningChanged);
    server.dispose();
    // An event stream has no end of its own, so its answer counts as complete only once dispose()
    // has finished it.
    QVERIFY(screen->waitForResponses(1));
    // The log entry may arrive after the client has seen the end of the stream, so the check is
    // repeated for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->lastLogEntry().message,
                              u"GET /api/public/orders-status/events - 200"_s, 5000);
    QVERIFY(awaitOrFail(server.stop()));
    // Neither dispose() nor the stop() after it may emit runningChanged, unlike a plain stop() of
    // a running server, which emits it once. The check comes after stop() to cover both calls.
    QCOMPARE(running.size(), 0);
}

// The moc output is included below because a class with Q_OBJECT is defined in this .cpp; without
// it the meta-object code, and with it the list of test slots, would be missing.
KORDAL_TEST_MAIN(TestApiServer)
#include "tst_api_server.moc"
