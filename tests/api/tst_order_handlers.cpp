/*
 * Drives the order endpoints of the API server over HTTP: intake, forwarding, listing, reading,
 * replacing, item state and deletion. Tests of stored orders mostly put them in place with
 * store(), which writes to the repository directly, then send a request through the fixture and
 * check both the answer and what stored() reads back. Intake tests post JSON instead, since the
 * conversion is what they check. The fixture also counts the creation and item update
 * notifications, which shows whether a request had side effects beyond the database. Refused
 * requests are checked for leaving orders and counters as they were.
 */
#include "api_server_fixture.h"
#include "http/http_response_writer.h"
#include "http/http_server_adapter.h"
#include "preferences/preference_store.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/order_samples.h"
#include "support/test_main.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The point of sale's sample orders, one in each intake format.
QByteArray intakeSample(const QString &name) {
    // The macro is a string literal joined to the relative path at compile time. A missing sample
    // aborts the whole run through qFatal(), so no test goes on with an empty body.
    QFile file(QStringLiteral(KORDAL_TEST_DATA_DIR "/../../models/data/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(name));
    return file.readAll();
}

QString errorOf(const RawHttpResponse &response) {
    return textOf(bodyJson(response)["error"]);
}

} // namespace

// The data functions hold the cases and the functions of the same name without _data run once per
// row, each run with a fixture of its own.
class TestOrderHandlers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createsFromBothIntakeFormats_data();
    void createsFromBothIntakeFormats();
    void forwardsCreatedOrders();
    void refusesBadOrders_data();
    void refusesBadOrders();
    void normalisesTheNotificationMode_data();
    void normalisesTheNotificationMode();
    void keepsThePlaceOfResentOrders_data();
    void keepsThePlaceOfResentOrders();
    void listsOrders_data();
    void listsOrders();
    void readsOneOrder_data();
    void readsOneOrder();
    void listsOrdersByStatus();
    void replacesAnOrder_data();
    void replacesAnOrder();
    void setsItemStateByPath_data();
    void setsItemStateByPath();
    void marksLegacyItemReady_data();
    void marksLegacyItemReady();
    void deletesAnOrder();
    void masksPhonesInTheIntakeLogEntry();

private:
    // Bypasses the API, so it does not raise ordersCreated; replacesAnOrder() relies on that when
    // it expects 0. A failing QVERIFY marks the test as failed but returns only from this helper.
    void store(const Order &order) const;
    // A failed read and an unknown id both come back as nullopt. Callers that dereference the
    // result without a check rely on the order having been stored before.
    std::optional<Order> stored(const QString &id) const;

    std::unique_ptr<ApiServerFixture> _fixture;
};

void TestOrderHandlers::init() {
    // A new fixture for each row also starts the notification counters afresh, so tests can
    // compare them with absolute numbers.
    _fixture = std::make_unique<ApiServerFixture>();
}

void TestOrderHandlers::cleanup() {
    _fixture.reset();
}

void TestOrderHandlers::store(const Order &order) const {
    QVERIFY(awaitOrFail(_fixture->orderRepository->saveOrder(order)));
}

std::optional<Order> TestOrderHandlers::stored(const QString &id) const {
    return awaitOrFail(_fixture->orderRepository->getOrderById(id)).value_or(std::nullopt);
}

void TestOrderHandlers::createsFromBothIntakeFormats_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("items");

    // Three paths times two formats give six rows. The paths are aliases for the same intake: the
    // expected id and item count depend on the sample alone.
    for (const char *path : {"/api/orders", "/api/ruk", "/api/ruk/Orders/AddOrder"}) {
        QTest::addRow("older format to %s", path)
            << QByteArray(path) << u"older_order.json"_s << u"A1042"_s << 2;
        QTest::addRow("newer format to %s", path)
            << QByteArray(path) << u"newer_order.json"_s << u"5531"_s << 2;
    }
}

void TestOrderHandlers::createsFromBothIntakeFormats() {
    QFETCH(QByteArray, path);
    QFETCH(QString, sample);
    QFETCH(QString, id);
    QFETCH(int, items);

    const RawHttpResponse response = _fixture->send("POST", path, intakeSample(sample));
    QCOMPARE(response.statusCode, 201);
    QCOMPARE(response.headers.value("Content-Type"), QByteArray("application/json; charset=utf-8"));
    const Json answer = bodyJson(response);
    QCOMPARE(textOf(answer["message"]), u"Order created"_s);
    QCOMPARE(textOf(answer["data"]["id"]), id);
    const std::optional<Order> order = stored(id);
    QVERIFY(order);
    QCOMPARE(int(order->items.size()), items);
    // The answer must show the order as it was stored, so both are compared in their serialised
    // form.
    QCOMPARE(dumpJson(order->toJson()), dumpJson(answer["data"]));
    QCOMPARE(_fixture->ordersCreated, 1);
}

// The external ordering endpoint is a local server that records what reaches it.
void TestOrderHandlers::forwardsCreatedOrders() {
    // Declared before the endpoint, whose handler holds a reference to it: the endpoint is then
    // destroyed first and cannot write to a dead list.
    QList<HttpRequest> forwarded;
    // The handler takes the request and the writer by value, so the coroutine owns them while it
    // runs.
    HttpServerAdapter endpoint(
        [&forwarded](HttpRequest request, std::shared_ptr<HttpResponseWriter> writer) -> QCoro::Task<> {
            forwarded.append(request);
            writer->send(201, {}, "{}");
            co_return;
        });
    // Port 0 lets the system pick a free port, which is read back below to build the URL. Parallel
    // runs therefore do not collide.
    QVERIFY(endpoint.listen(QHostAddress::LocalHost, 0));
    // This local hides the member function store() for the rest of the test.
    PreferenceStore &store = PreferenceStore::instance();
    QVERIFY(awaitOrFail(store.setBool(u"external_api_enabled"_s, true)));
    QVERIFY(awaitOrFail(
        store.setString(u"external_api_url"_s, u"http://127.0.0.1:%1/orders"_s.arg(endpoint.port()))));
    QVERIFY(awaitOrFail(store.setString(u"external_api_key"_s, u"k-123"_s)));

    QCOMPARE(_fixture->send("POST", "/api/ruk", intakeSample(u"older_order.json"_s)).statusCode, 201);
    // The order may reach the endpoint only after the intake has been answered. The macro keeps
    // the event loop running while it waits, up to five seconds, which the local endpoint needs to
    // take the request.
    QTRY_COMPARE_WITH_TIMEOUT(forwarded.size(), 1, 5000);
    QCOMPARE(forwarded.first().path, u"/orders"_s);
    QCOMPARE(forwarded.first().headers.value("x-api-key"), QByteArray("k-123"));
    // Only the digits of the sample's id A1042 are looked for, so the check does not depend on the
    // letter or on the format of the forwarded body.
    QVERIFY(forwarded.first().body.contains("1042"));
}

// The expected error is a prefix. The detail after it may change without breaking these rows.
void TestOrderHandlers::refusesBadOrders_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    QTest::newRow("no JSON") << QByteArray("{\"order_id\":") << u"Invalid request: FormatException: "_s;
    QTest::newRow("a list") << QByteArray("[]") << u"Invalid request: FormatException: "_s;
    QTest::newRow("empty body") << QByteArray() << u"Invalid request: FormatException: "_s;
    QTest::newRow("item list of another kind")
        << QByteArray(R"({"order_id":"B1","order":"x"})") << u"Invalid request: FormatException: "_s;
    // A quantity that cannot be read as a number refuses the whole order instead of falling back
    // to some default count.
    QTest::newRow("item count that is no number")
        << QByteArray(R"({"order_id":"B1","order":[{"_id":"1","name":"x","quantity":"two"}]})")
        << u"Invalid request: FormatException: "_s;
}

void TestOrderHandlers::refusesBadOrders() {
    QFETCH(QByteArray, body);
    QFETCH(QString, error);

    const RawHttpResponse response = _fixture->send("POST", "/api/orders", body);
    QCOMPARE(response.statusCode, 400);
    QVERIFY2(errorOf(response).startsWith(error), qPrintable(errorOf(response)));
    // A refused order must leave no trace: nothing is listed and no creation is reported.
    QCOMPARE(bodyJson(_fixture->send("GET", "/api/orders"))["data"].size(), std::size_t(0));
    QCOMPARE(_fixture->ordersCreated, 0);
}

// The exact text in_progress is kept and other non-blank text becomes final_only. Numbers, null
// and blank text take the configured default. Most rows configure the value that the wrong branch
// would give, so a mix-up shows.
void TestOrderHandlers::normalisesTheNotificationMode_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("stored");

    QTest::newRow("in progress") << QByteArray(R"("in_progress")") << u"final_only"_s << u"in_progress"_s;
    // The blanks are not trimmed before the comparison, so this counts as other text and does not
    // fall back to the configured in_progress.
    QTest::newRow("in progress with blanks")
        << QByteArray(R"(" in_progress ")") << u"in_progress"_s << u"final_only"_s;
    QTest::newRow("other text") << QByteArray(R"("sms")") << u"in_progress"_s << u"final_only"_s;
    QTest::newRow("a number takes the default") << QByteArray("5") << u"in_progress"_s << u"in_progress"_s;
    QTest::newRow("a blank text takes the default")
        << QByteArray(R"("  ")") << u"in_progress"_s << u"in_progress"_s;
    QTest::newRow("null takes the default") << QByteArray("null") << u"in_progress"_s << u"in_progress"_s;
    // The default goes through the same exact comparison, so capitals turn it into final_only.
    QTest::newRow("an odd default is final only")
        << QByteArray("null") << u"IN_PROGRESS"_s << u"final_only"_s;
}

void TestOrderHandlers::normalisesTheNotificationMode() {
    QFETCH(QByteArray, mode);
    QFETCH(QString, configured);
    QFETCH(QString, stored);

    QVERIFY(awaitOrFail(
        PreferenceStore::instance().setString(u"default_customer_notification_mode"_s, configured)));
    // The mode is pasted in as raw JSON, which is why the text rows carry their own quotes while 5
    // and null do not.
    const QByteArray body = R"({"order_id":"M1","order":[],"customer_notification_mode":)" + mode + '}';
    QCOMPARE(_fixture->send("POST", "/api/orders", body).statusCode, 201);
    // The fetched variable stored hides the member function, hence this->. The 201 checked above
    // is what makes the dereference valid.
    QCOMPARE(this->stored(u"M1"_s)->customerNotificationMode, stored);
}

void TestOrderHandlers::keepsThePlaceOfResentOrders_data() {
    QTest::addColumn<bool>("promote");
    QTest::addColumn<QString>("storedCreatedAt");

    // The order is sent at 10:00 and again at 11:00. Promotion stores the new time; without it the
    // first time stays, and with it the order's place in the list.
    QTest::newRow("promoted to the top") << true << u"2025-03-01T11:00:00.000"_s;
    QTest::newRow("kept in place") << false << u"2025-03-01T10:00:00.000"_s;
}

// The answer shows the converted order either way; only the stored creation time differs.
void TestOrderHandlers::keepsThePlaceOfResentOrders() {
    QFETCH(bool, promote);
    QFETCH(QString, storedCreatedAt);

    QVERIFY(awaitOrFail(PreferenceStore::instance().setBool(u"promote_updated_orders_to_top"_s, promote)));
    // Both bodies share the id R1 and differ only in addedAt, which becomes the creation time. The
    // second post therefore updates the first order, yet is still answered with 201.
    const QByteArray first = R"({"order_id":"R1","order":[],"addedAt":"2025-03-01T10:00:00.000"})";
    const QByteArray again = R"({"order_id":"R1","order":[],"addedAt":"2025-03-01T11:00:00.000"})";
    QCOMPARE(_fixture->send("POST", "/api/orders", first).statusCode, 201);
    const RawHttpResponse response = _fixture->send("POST", "/api/orders", again);
    QCOMPARE(response.statusCode, 201);
    QCOMPARE(textOf(bodyJson(response)["data"]["created_at"]), u"2025-03-01T11:00:00.000"_s);
    QCOMPARE(stored(u"R1"_s)->createdAt.toIsoString(), storedCreatedAt);
}

void TestOrderHandlers::listsOrders_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("all orders") << QByteArray("/api/orders") << QStringList{u"L1"_s, u"L2"_s, u"L3"_s};
    QTest::newRow("active orders") << QByteArray("/api/orders?only_active=true")
                                   << QStringList{u"L1"_s, u"L3"_s};
    // The flag counts only as the exact text "true". Other spellings are ignored, not refused, so
    // the completed L2 is listed too.
    QTest::newRow("flag in capitals lists all")
        << QByteArray("/api/orders?only_active=TRUE") << QStringList{u"L1"_s, u"L2"_s, u"L3"_s};
}

void TestOrderHandlers::listsOrders() {
    QFETCH(QByteArray, target);
    QFETCH(QStringList, ids);

    // Stored out of order on purpose: the expected L1, L2, L3 can then only come from sorting, not
    // from the order of insertion.
    store(sampleOrder(u"L3"_s, sampleTime(3)));
    store(sampleOrder(u"L1"_s, sampleTime(1)));
    store(sampleOrder(u"L2"_s, sampleTime(2)).copyWith({.isCompleted = true, .status = u"delivered"_s}));
    const RawHttpResponse response = _fixture->send("GET", target);
    QCOMPARE(response.statusCode, 200);
    const Json answer = bodyJson(response);
    // The same list is sent under two keys, and clients may read either, so both must stay equal.
    QCOMPARE(dumpJson(answer["orders"]), dumpJson(answer["data"]));
    QStringList listed;
    for (const Json &order : answer["data"])
        listed.append(textOf(order["id"]));
    QCOMPARE(listed, ids);
}

void TestOrderHandlers::readsOneOrder_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("stored order") << QByteArray("/api/orders/O1") << 200 << QString();
    QTest::newRow("unknown order") << QByteArray("/api/orders/O2") << 404 << u"Order not found"_s;
    // An order with the id "O 1" is stored. If the path were decoded, %20 would become a blank and
    // find it, so the 404 shows that the id is used as sent.
    QTest::newRow("escape kept as sent") << QByteArray("/api/orders/O%201") << 404 << u"Order not found"_s;
    // The trailing slash makes this a lookup with an empty id, not a request for the whole list.
    QTest::newRow("empty id") << QByteArray("/api/orders/") << 404 << u"Order not found"_s;
}

void TestOrderHandlers::readsOneOrder() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QString, error);

    store(sampleOrder(u"O1"_s, sampleTime(1)));
    store(sampleOrder(u"O 1"_s, sampleTime(2)));
    const RawHttpResponse response = _fixture->send("GET", target);
    QCOMPARE(response.statusCode, status);
    if (status == 200)
        QCOMPARE(dumpJson(bodyJson(response)["data"]), dumpJson(stored(u"O1"_s)->toJson()));
    else
        QCOMPARE(errorOf(response), error);
}

void TestOrderHandlers::listsOrdersByStatus() {
    store(sampleOrder(u"S1"_s, sampleTime(1)).copyWith({.status = u"ready"_s}));
    store(sampleOrder(u"S2"_s, sampleTime(2)));
    const Json ready = bodyJson(_fixture->send("GET", "/api/orders/status/ready"));
    QCOMPARE(ready["data"].size(), std::size_t(1));
    QCOMPARE(textOf(ready["data"][0]["id"]), u"S1"_s);
    // The status is compared with case. An unmatched status gives a successful answer with an
    // empty list, not an error.
    QCOMPARE(_fixture->send("GET", "/api/orders/status/Ready").body,
             QByteArray(R"({"success":true,"data":[]})"));
}

// The mismatch row sends a valid order U1 to the path of U2, so only the differing ids can cause
// the refusal.
void TestOrderHandlers::replacesAnOrder_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("validBody");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("same id") << QByteArray("/api/orders/U1") << true << 200 << QString();
    QTest::newRow("other id in the path")
        << QByteArray("/api/orders/U2") << true << 400 << u"Order ID mismatch"_s;
    QTest::newRow("not a stored order")
        << QByteArray("/api/orders/U1") << false << 400 << u"Invalid request: FormatException: "_s;
}

void TestOrderHandlers::replacesAnOrder() {
    QFETCH(QByteArray, target);
    QFETCH(bool, validBody);
    QFETCH(int, status);
    QFETCH(QString, error);

    const Order original = sampleOrder(u"U1"_s, sampleTime(1));
    store(original);
    Json replacement = original.copyWith({.status = u"ready"_s}).toJson();
    // A replacement must be a complete stored order, so dropping one required key is enough to
    // refuse it. The intake is more lenient and takes bodies without invoice_id.
    if (!validBody)
        replacement.erase("invoice_id");
    const RawHttpResponse response = _fixture->send("PUT", target, dumpJson(replacement));
    QCOMPARE(response.statusCode, status);
    // The order was stored above and a refused replacement must not remove it, so it is there in
    // every row.
    const Order now = *stored(u"U1"_s);
    if (status != 200) {
        QVERIFY2(errorOf(response).startsWith(error), qPrintable(errorOf(response)));
        QCOMPARE(now.status, u"preparing"_s);
        return;
    }
    QCOMPARE(textOf(bodyJson(response)["message"]), u"Order updated"_s);
    QCOMPARE(now.status, u"ready"_s);
    // Replacing an order moves its update time forward from the one it was stored with, but the
    // check below shows that it is not reported as a new order.
    QVERIFY(now.updatedAt.toIsoString() != original.updatedAt.toIsoString());
    QCOMPARE(_fixture->ordersCreated, 0);
}

// Item 2 in the path is the entry at index 1 of the order. The ready column is the state expected
// afterwards, so it is false in the refused rows, where the item must stay untouched.
void TestOrderHandlers::setsItemStateByPath_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("ready");

    QTest::newRow("ready") << QByteArray("/api/orders/I1/items/2") << QByteArray(R"({"is_ready":true})")
                           << 200 << QString() << true;
    // A missing flag means false and is still a successful update, which is reported like any
    // other.
    QTest::newRow("flag absent") << QByteArray("/api/orders/I1/items/2") << QByteArray("{}") << 200
                                 << QString() << false;
    QTest::newRow("number that is no number")
        << QByteArray("/api/orders/I1/items/two") << QByteArray(R"({"is_ready":true})") << 400
        << u"Invalid itemNumber"_s << false;
    // The text "true" is not converted: the flag must be a JSON boolean.
    QTest::newRow("flag as text") << QByteArray("/api/orders/I1/items/2")
                                  << QByteArray(R"({"is_ready":"true"})") << 400
                                  << u"Invalid request: FormatException: "_s << false;
    QTest::newRow("body that is no object") << QByteArray("/api/orders/I1/items/2") << QByteArray("true")
                                            << 400 << u"Invalid request: FormatException: "_s << false;
    QTest::newRow("unknown item") << QByteArray("/api/orders/I1/items/9")
                                  << QByteArray(R"({"is_ready":true})") << 404 << u"Item not found"_s
                                  << false;
    // An unknown order gives the same message as an unknown item, so a client cannot tell the two
    // apart by this answer.
    QTest::newRow("unknown order") << QByteArray("/api/orders/I9/items/2")
                                   << QByteArray(R"({"is_ready":true})") << 404 << u"Item not found"_s
                                   << false;
}

void TestOrderHandlers::setsItemStateByPath() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(bool, ready);

    store(sampleOrder(u"I1"_s, sampleTime(1)));
    // Installed before the request, so that the line about the callback is caught for the last
    // check.
    ConsoleCapture console;
    const RawHttpResponse response = _fixture->send("PUT", target, body);
    QCOMPARE(response.statusCode, status);
    // Checked before the branch, so refused requests are also shown to leave the item as it was.
    QCOMPARE(stored(u"I1"_s)->items[1].isReady, ready);
    if (status != 200) {
        QVERIFY2(errorOf(response).startsWith(error), qPrintable(errorOf(response)));
        QCOMPARE(_fixture->itemsUpdated, 0);
        return;
    }
    const Json answer = bodyJson(response);
    QCOMPARE(textOf(answer["message"]), u"Item updated"_s);
    QCOMPARE(textOf(answer["data"]["item_number"]), u"2"_s);
    QCOMPARE(answer["data"]["is_ready"].get<bool>(), ready);
    QCOMPARE(_fixture->itemsUpdated, 1);
    QVERIFY(console.contains(u"ApiRoutes: ✅ onItemUpdated callback called successfully"_s));
}

// The ready column lists the expected state of the order's three items by position. Both spellings
// of the keys, orderId and order_id, itemCode and item_code, are accepted.
void TestOrderHandlers::marksLegacyItemReady_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<bool>>("ready");

    const QList<bool> none{false, false, false};
    QTest::newRow("order id as a number") << QByteArray(R"({"orderId":1234,"itemCode":"C3"})") << 200
                                          << QString() << QList<bool>{false, false, true};
    // Two items carry the code C1. One call marks only the first of them, so the list is true,
    // false, false.
    QTest::newRow("first item of a shared code") << QByteArray(R"({"order_id":"1234","item_code":"C1"})")
                                                 << 200 << QString() << QList<bool>{true, false, false};
    // A null orderId counts as absent, so the lookup goes on to order_id.
    QTest::newRow("null order id falls back")
        << QByteArray(R"({"orderId":null,"order_id":"1234","itemCode":"C3"})") << 200 << QString()
        << QList<bool>{false, false, true};
    QTest::newRow("no order id") << QByteArray(R"({"itemCode":"C1"})") << 400 << u"Missing orderId"_s << none;
    QTest::newRow("no item code") << QByteArray(R"({"orderId":"1234"})") << 400 << u"Missing itemCode"_s
                                  << none;
    QTest::newRow("unknown order") << QByteArray(R"({"orderId":"99","itemCode":"C1"})") << 404
                                   << u"Order not found"_s << none;
    // Codes are compared with case: c1 does not match C1.
    QTest::newRow("unknown code") << QByteArray(R"({"orderId":"1234","itemCode":"c1"})") << 404
                                  << u"Item not found"_s << none;
    QTest::newRow("no JSON") << QByteArray("{") << 400 << u"Invalid request: FormatException: "_s << none;
}

void TestOrderHandlers::marksLegacyItemReady() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QList<bool>, ready);

    Order order = sampleOrder(u"1234"_s, sampleTime(1), 3);
    // Giving the second item the first one's code makes the codes C1, C1, C3, which the row for a
    // shared code depends on.
    order.items[1].itemCode = u"C1"_s;
    store(order);
    const RawHttpResponse response = _fixture->send("POST", "/api/item/update", body);
    QCOMPARE(response.statusCode, status);
    QList<bool> states;
    const Order after = *stored(u"1234"_s);
    for (const OrderItem &item : after.items)
        states.append(item.isReady);
    QCOMPARE(states, ready);
    if (status == 200) {
        // The inner success under data is part of the expected answer, so the body is compared as
        // a whole.
        QCOMPARE(response.body,
                 QByteArray(R"({"success":true,"data":{"success":true},"message":"Item updated"})"));
        QCOMPARE(_fixture->itemsUpdated, 1);
    } else {
        QVERIFY2(errorOf(response).startsWith(error), qPrintable(errorOf(response)));
    }
}

void TestOrderHandlers::deletesAnOrder() {
    store(sampleOrder(u"D1"_s, sampleTime(1)));
    store(sampleOrder(u"D2"_s, sampleTime(2)));
    const RawHttpResponse response = _fixture->send("DELETE", "/api/orders/D1");
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body, QByteArray(R"({"success":true,"message":"Order deleted"})"));
    QVERIFY(!stored(u"D1"_s));
    // The items table is queried directly, because items left behind by a deleted order would not
    // show through the repository.
    const QList<SqlRow> items =
        awaitOrFail(queryOrdersDatabase(_fixture->dbService,
                                        u"SELECT COUNT(*) AS n FROM items WHERE order_id = ?"_s,
                                        {SqlValue(u"D1"_s)}))
            .value_or(QList<SqlRow>());
    // COUNT(*) yields one row even when nothing matches, so first() has an element unless the
    // query itself failed.
    QCOMPARE(items.first().value(u"n"_s), SqlValue(qint64(0)));
    QVERIFY(stored(u"D2"_s));
    // Deleting is not silently repeatable: the second request for the same id is refused, and D2
    // is unaffected by either.
    QCOMPARE(errorOf(_fixture->send("DELETE", "/api/orders/D1")), u"Order not found"_s);
}

// A masked number keeps its first three and last two digits: 0501234567 becomes 050***67. Numbers
// inside other text are masked too, separator included, so "Dana 052-7654321" becomes "Dana
// 052***21".
void TestOrderHandlers::masksPhonesInTheIntakeLogEntry() {
    const QByteArray body =
        R"({"order_id":"P1","order":[],"customer_name":"Dana 052-7654321","customer_phone":"0501234567"})";
    QCOMPARE(_fixture->send("POST", "/api/orders", body).statusCode, 201);
    const LogEntry entry = _fixture->lastLogEntry();
    QVERIFY2(entry.details->contains(u"050***67"_s) && entry.details->contains(u"Dana 052***21"_s),
             qPrintable(*entry.details));
    // The dashboard shows the entry to anyone on the network.
    const RawHttpResponse dashboard = _fixture->send("GET", "/");
    QCOMPARE(dashboard.statusCode, 200);
    QVERIFY(dashboard.body.contains("050***67"));
    // These are the seven digits after each prefix. Looking for them catches a number that appears
    // unmasked in a second place, even when the masked form is present as well.
    for (const QString &digits : {u"1234567"_s, u"7654321"_s}) {
        QVERIFY2(!entry.details->contains(digits), qPrintable(*entry.details));
        QVERIFY(!dashboard.body.contains(digits.toUtf8()));
    }
    // The stored order keeps the number.
    QVERIFY(_fixture->send("GET", "/api/orders/P1").body.contains("0501234567"));
}

// The class is declared in a .cpp file, so its generated moc code is included at the end, where
// the class is already known.
KORDAL_TEST_MAIN(TestOrderHandlers)
#include "tst_order_handlers.moc"
