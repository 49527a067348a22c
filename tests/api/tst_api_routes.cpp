/*
 * Checks the API's routing and its JSON envelope without starting a server. Request paths are
 * matched against the real route table and their parameters extracted, responses are compared as
 * serialised bytes, and request bodies are decoded from one of two sources. Most tests come as a
 * pair, where the _data function fills the rows and its partner runs once for each row.
 */
#include "api/api_http.h"
#include "api/api_response.h"
#include "api/api_route.h"
#include "api/api_routes.h"
#include "http/http_request.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Params = QMap<QString, QString>;

// Lets a whole ApiResponse be a column of the envelope table.
Q_DECLARE_METATYPE(ApiResponse)

class TestApiRoutes : public QObject {
    Q_OBJECT

private slots:
    void matchesTheFirstRouteInTableOrder_data();
    void matchesTheFirstRouteInTableOrder();
    void extractsRawSegments_data();
    void extractsRawSegments();
    void writesTheEnvelope_data();
    void writesTheEnvelope();
    void readsTheRequestBody_data();
    void readsTheRequestBody();
    void refusesMalformedUtf8Bodies();
};

void TestApiRoutes::matchesTheFirstRouteInTableOrder_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    // The matched route's pattern; empty when nothing matches.
    QTest::addColumn<QString>("pattern");
    // Expected parameters by name, without the colon that marks them in the pattern.
    QTest::addColumn<Params>("params");

    QTest::newRow("dashboard") << u"GET"_s << u"/"_s << u"/"_s << Params();
    QTest::newRow("status page") << u"GET"_s << u"/status"_s << u"/status"_s << Params();
    QTest::newRow("health") << u"GET"_s << u"/api/health"_s << u"/api/health"_s << Params();
    QTest::newRow("one order") << u"GET"_s << u"/api/orders/A17"_s << u"/api/orders/:id"_s
                               << Params{{u"id"_s, u"A17"_s}};
    // The status pattern needs one more segment after "status", so this path fits only the pattern
    // with an id, and the word becomes the id.
    QTest::newRow("status without a value is an order id")
        << u"GET"_s << u"/api/orders/status"_s << u"/api/orders/:id"_s << Params{{u"id"_s, u"status"_s}};
    QTest::newRow("orders by status") << u"GET"_s << u"/api/orders/status/ready"_s
                                      << u"/api/orders/status/:status"_s << Params{{u"status"_s, u"ready"_s}};
    // The slash at the end opens a last segment that is empty, and an empty segment still fills a
    // parameter.
    QTest::newRow("trailing slash is an empty id")
        << u"GET"_s << u"/api/orders/"_s << u"/api/orders/:id"_s << Params{{u"id"_s, QString()}};
    // Neither matching nor extraction decodes, so a handler gets a%20b and not "a b".
    QTest::newRow("percent-escape kept as sent")
        << u"PUT"_s << u"/api/orders/a%20b"_s << u"/api/orders/:id"_s << Params{{u"id"_s, u"a%20b"_s}};
    QTest::newRow("item of an order")
        << u"PUT"_s << u"/api/orders/A17/items/3"_s << u"/api/orders/:orderId/items/:itemNumber"_s
        << Params{{u"orderId"_s, u"A17"_s}, {u"itemNumber"_s, u"3"_s}};
    QTest::newRow("create by the older path") << u"POST"_s << u"/api/ruk"_s << u"/api/ruk"_s << Params();
    QTest::newRow("create by the point-of-sale path")
        << u"POST"_s << u"/api/ruk/Orders/AddOrder"_s << u"/api/ruk/Orders/AddOrder"_s << Params();
    QTest::newRow("legacy item update")
        << u"POST"_s << u"/api/item/update"_s << u"/api/item/update"_s << Params();
    QTest::newRow("delete an order") << u"DELETE"_s << u"/api/orders/A17"_s << u"/api/orders/:id"_s
                                     << Params{{u"id"_s, u"A17"_s}};
    // From here on no route may match: method and path are compared with their letter case, and
    // the number of segments has to agree.
    QTest::newRow("delete of the list") << u"DELETE"_s << u"/api/orders"_s << QString() << Params();
    QTest::newRow("lower-case method") << u"get"_s << u"/api/orders"_s << QString() << Params();
    QTest::newRow("unknown method") << u"BREW"_s << u"/api/orders"_s << QString() << Params();
    QTest::newRow("path in other letter case") << u"POST"_s << u"/api/RUK"_s << QString() << Params();
    QTest::newRow("one segment too many")
        << u"GET"_s << u"/api/orders/status/ready/x"_s << QString() << Params();
    // The empty segment between the slashes counts and is not folded away.
    QTest::newRow("double slash") << u"GET"_s << u"/api//orders"_s << QString() << Params();
    QTest::newRow("public status is not a route") << u"GET"_s << u"/orders-status"_s << QString() << Params();
}

void TestApiRoutes::matchesTheFirstRouteInTableOrder() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, pattern);
    QFETCH(Params, params);

    const ApiRoute *route = ApiRoutes::match(path, method);
    // Without an expected pattern the result must be null, and the return keeps the checks below
    // from dereferencing it.
    if (pattern.isEmpty()) {
        QVERIFY(!route);
        return;
    }
    // QVERIFY leaves the function when it fails, so a null route is not used further down.
    QVERIFY(route);
    QVERIFY(route->handler);
    QCOMPARE(route->method, method);
    // The pattern tells which route won; a match alone would not show that it was the right one.
    QCOMPARE(route->path, pattern);
    QCOMPARE(route->extractParams(path), params);
}

// These rows use patterns made up for the test, so extraction is checked apart from the route
// table.
void TestApiRoutes::extractsRawSegments_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Params>("params");

    QTest::newRow("blanks are not trimmed") << u"/a/:x"_s << u"/a/ b "_s << Params{{u"x"_s, u" b "_s}};
    // A parameter with no segment is missing from the map, unlike the empty id that a trailing
    // slash gives above.
    QTest::newRow("shorter path leaves the parameter out")
        << u"/a/:x/:y"_s << u"/a/1"_s << Params{{u"x"_s, u"1"_s}};
    QTest::newRow("no parameters") << u"/a/b"_s << u"/a/b"_s << Params();
}

void TestApiRoutes::extractsRawSegments() {
    QFETCH(QString, pattern);
    QFETCH(QString, path);
    QFETCH(Params, params);

    // Only the method and pattern are filled in, since extraction needs no handler.
    const ApiRoute route{u"GET"_s, pattern};
    QCOMPARE(route.extractParams(path), params);
}

void TestApiRoutes::writesTheEnvelope_data() {
    QTest::addColumn<ApiResponse>("response");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("success without data") << ApiResponse::success() << QByteArray(R"({"success":true})");
    // Null data counts as no data: the member is left out and not written as null.
    QTest::newRow("success with null data")
        << ApiResponse::success(nullptr) << QByteArray(R"({"success":true})");
    QTest::newRow("success with data and message")
        << ApiResponse::success(Json{{"n", 12.0}, {"שם", "ב"}}, u"Order created"_s)
        << QByteArray(R"({"success":true,"data":{"n":12.0,"שם":"ב"},"message":"Order created"})");
    QTest::newRow("success with a message only")
        << ApiResponse::success(nullptr, u"Order deleted"_s)
        << QByteArray(R"({"success":true,"message":"Order deleted"})");
    // A failure carries its text under "error", not under "message".
    QTest::newRow("error") << ApiResponse::error(u"x"_s) << QByteArray(R"({"success":false,"error":"x"})");
}

void TestApiRoutes::writesTheEnvelope() {
    QFETCH(ApiResponse, response);
    QFETCH(QByteArray, json);

    // Comparing bytes makes member order and number format part of the check, which comparing
    // parsed JSON would miss.
    QCOMPARE(dumpJson(response.toJson()), json);
}

// The text can come from bytes handed over separately or from the request itself; an unset
// optional selects the request.
void TestApiRoutes::readsTheRequestBody_data() {
    QTest::addColumn<QByteArray>("requestBody");
    QTest::addColumn<std::optional<QByteArray>>("bodyBytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty body the server read")
        << QByteArray() << std::optional<QByteArray>(QByteArray()) << QString();
    // The two sources differ on purpose, to show that the separate bytes win when they are set.
    QTest::newRow("bytes the server read")
        << QByteArray("ignored") << std::optional<QByteArray>(QByteArray("שלום")) << u"שלום"_s;
    // No separate bytes are given, so the request's own body is decoded.
    QTest::newRow("a DELETE body") << QByteArray(R"({"where":"id = ?"})") << std::optional<QByteArray>()
                                   << uR"({"where":"id = ?"})"_s;
}

void TestApiRoutes::readsTheRequestBody() {
    QFETCH(QByteArray, requestBody);
    QFETCH(std::optional<QByteArray>, bodyBytes);
    QFETCH(QString, text);

    HttpRequest request;
    request.body = requestBody;
    QCOMPARE(ApiHttp::readRequestBody(request, bodyBytes), text);
}

// 0xC3 opens a two-byte sequence, but 0x28 is a plain "(" and cannot continue it. An exception is
// expected, not a text with replacement characters.
void TestApiRoutes::refusesMalformedUtf8Bodies() {
    HttpRequest request;
    QVERIFY_THROWS_EXCEPTION(FormatError, ApiHttp::readRequestBody(request, QByteArray("\xc3\x28")));
}

KORDAL_TEST_MAIN(TestApiRoutes)
#include "tst_api_routes.moc"
