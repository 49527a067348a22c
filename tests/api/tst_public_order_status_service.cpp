/*
 * Checks how orders become the public status board and how that board is served. Orders are made
 * in memory against a fixed clock and go through buildSnapshot or buildPayload; the tests then
 * look at the list an order lands in, its number, its name, the sorting and the exact JSON. The
 * serving tests use get, which starts a local HTTP server for one request and hands back the raw
 * answer. One test also runs the served page's script in Node. The test class has no fields, so no
 * test depends on what another left behind.
 */
#include "api/public_order_status_service.h"
#include "http/http_response_writer.h"
#include "http/http_server_adapter.h"
#include "support/raw_http_client.h"
#include "support/test_data.h"
#include "support/test_main.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

// All ages in these tests count back from this fixed moment, which is also passed to the service
// as the current time, so results don't depend on the real clock.
const DateTime now = *DateTime::parse(u"2025-03-05T12:00:00.000");

// Takes fractions of a minute, with the product cut to whole milliseconds: 0.05 minutes is about
// 3000 ms, fine enough to place sixty orders within three minutes.
DateTime minutesBeforeNow(double minutes) {
    return DateTime::fromQDateTime(now.toQDateTime().addMSecs(qint64(-minutes * 60'000)));
}

// Gives id and invoiceId the same value, so an empty invoiceId leaves both empty. orderId and
// completedAt stay unset; a test that needs them sets them afterwards.
Order order(const QString &invoiceId, const QString &status, const DateTime &changedAt = now) {
    Order order;
    order.id = invoiceId;
    order.invoiceId = invoiceId;
    order.status = status;
    order.createdAt = changedAt;
    order.updatedAt = changedAt;
    return order;
}

// Keeps the order of the entries, so comparing its result checks sorting as well as content.
QStringList numbers(const Json &entries) {
    QStringList list;
    for (const Json &entry : entries)
        list.append(toQString(entry["number"]));
    return list;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. get is an ordinary private method and so isn't run as a test.
class TestPublicOrderStatusService : public QObject {
    Q_OBJECT

private slots:
    void listsOrdersByStatus_data();
    void listsOrdersByStatus();
    void keepsReadyOrdersForTheirWindow_data();
    void keepsReadyOrdersForTheirWindow();
    void numbersOrders_data();
    void numbersOrders();
    void showsNamesOnlyWhenAllowed_data();
    void showsNamesOnlyWhenAllowed();
    void sortsAndKeepsFiftyOfEach();
    void writesSnapshotInKeyOrder();
    void servesPageWithSecurityHeaders();
    void pageStartsOverAfterTheStreamIsRefused();
    void servesSnapshotAsJson();

private:
    RawHttpResponse get(const QString &path, const Json &payload = {});
};

void TestPublicOrderStatusService::listsOrdersByStatus_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("list");

    QTest::newRow("preparing") << u"preparing"_s << u"preparing"_s;
    QTest::newRow("ready") << u"ready"_s << u"ready"_s;
    QTest::newRow("waiting for pickup is ready") << u"waiting_for_pickup"_s << u"ready"_s;
    // An empty list name means that the order must appear in neither list.
    QTest::newRow("delivered is left out") << u"delivered"_s << QString();
    QTest::newRow("unknown status is left out") << u"cancelled"_s << QString();
    QTest::newRow("status compares with letter case") << u"Ready"_s << QString();
}

void TestPublicOrderStatusService::listsOrdersByStatus() {
    QFETCH(QString, status);
    QFETCH(QString, list);
    const PublicOrderStatusSnapshot snapshot =
        PublicOrderStatusService::buildSnapshot({order(u"17"_s, status)}, 5, false, now);
    // Both sizes are checked in each row, so an order that showed up in the wrong list, or in
    // both, fails here. With an empty list name both must be 0.
    QCOMPARE(snapshot.preparing.size(), list == u"preparing"_s ? 1 : 0);
    QCOMPARE(snapshot.ready.size(), list == u"ready"_s ? 1 : 0);
    for (const auto &entry : snapshot.preparing + snapshot.ready)
        QCOMPARE(entry.status,
                 list == u"ready"_s ? PublicOrderStatusKind::ready : PublicOrderStatusKind::preparing);
}

void TestPublicOrderStatusService::keepsReadyOrdersForTheirWindow_data() {
    QTest::addColumn<std::optional<double>>("completedMinutesAgo");
    QTest::addColumn<double>("changedMinutesAgo");
    QTest::addColumn<std::optional<int>>("setting");
    QTest::addColumn<bool>("listed");

    // Typed empty values are needed here because a data row must supply exactly the type its
    // column was declared with; a bare std::nullopt has another type.
    const std::optional<double> noCompletion;
    const std::optional<int> absent;
    QTest::newRow("completed 4 minutes ago") << std::optional(4.0) << 4.0 << std::optional(5) << true;
    QTest::newRow("completed 6 minutes ago") << std::optional(6.0) << 6.0 << std::optional(5) << false;
    // The cut-off belongs to the window: at a setting of 5, an order completed exactly 5 minutes
    // ago is still listed.
    QTest::newRow("completed right at the cut-off") << std::optional(5.0) << 5.0 << std::optional(5) << true;
    // The order changed just now but was completed 6 minutes ago. Since 6 is more than 5 it is
    // left out, which shows that updatedAt counts only when there is no completion time.
    QTest::newRow("completion wins over a later change")
        << std::optional(6.0) << 0.0 << std::optional(5) << false;
    QTest::newRow("no completion, changed 4 minutes ago") << noCompletion << 4.0 << std::optional(5) << true;
    QTest::newRow("no completion, changed 6 minutes ago") << noCompletion << 6.0 << std::optional(5) << false;
    QTest::newRow("10 minutes keep a 6-minute-old order")
        << std::optional(6.0) << 6.0 << std::optional(10) << true;
    // The two rows for a setting of 0 belong together: 4 minutes is kept and 6 is not, so 0 means
    // neither an empty window nor an endless one.
    QTest::newRow("0 minutes count as 5, 4 minutes ago")
        << std::optional(4.0) << 4.0 << std::optional(0) << true;
    QTest::newRow("0 minutes count as 5, 6 minutes ago")
        << std::optional(6.0) << 6.0 << std::optional(0) << false;
    QTest::newRow("negative minutes count as 5") << std::optional(4.0) << 4.0 << std::optional(-3) << true;
    QTest::newRow("absent minutes count as 5") << std::optional(6.0) << 6.0 << absent << false;
}

void TestPublicOrderStatusService::keepsReadyOrdersForTheirWindow() {
    QFETCH(std::optional<double>, completedMinutesAgo);
    QFETCH(double, changedMinutesAgo);
    QFETCH(std::optional<int>, setting);
    QFETCH(bool, listed);
    // Creation lies 30 minutes back, outside even the widest window used here (10 minutes), so an
    // order can't be listed on account of its creation time.
    Order ready = order(u"17"_s, u"ready"_s, minutesBeforeNow(30));
    ready.updatedAt = minutesBeforeNow(changedMinutesAgo);
    // Without a completion time the field stays unset, and the age is then taken from updatedAt.
    if (completedMinutesAgo)
        ready.completedAt = minutesBeforeNow(*completedMinutesAgo);
    const Json payload = PublicOrderStatusService::buildPayload({ready}, setting, false, now);
    QCOMPARE(payload["orders"]["ready"].size(), listed ? 1U : 0U);
}

void TestPublicOrderStatusService::numbersOrders_data() {
    QTest::addColumn<QString>("invoiceId");
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<QString>("number");

    QTest::newRow("invoice id first") << u"INV-9"_s << u"A-1"_s << u"INV-9"_s;
    // With invoiceId empty, id is empty too, so the expected number can come only from orderId.
    QTest::newRow("order id without invoice id") << QString() << u"A-1"_s << u"A-1"_s;
    QTest::newRow("neither gives a dash") << QString() << QString() << u"-"_s;
}

void TestPublicOrderStatusService::numbersOrders() {
    QFETCH(QString, invoiceId);
    QFETCH(QString, orderId);
    QFETCH(QString, number);
    Order numbered = order(invoiceId, u"preparing"_s);
    numbered.orderId = orderId;
    // The number is checked at its source and again in the snapshot, so a snapshot that took its
    // number from elsewhere would fail.
    QCOMPARE(PublicOrderStatusService::_displayNumber(numbered), number);
    const PublicOrderStatusSnapshot snapshot =
        PublicOrderStatusService::buildSnapshot({numbered}, 5, false, now);
    QCOMPARE(snapshot.preparing.first().number, number);
}

void TestPublicOrderStatusService::showsNamesOnlyWhenAllowed_data() {
    QTest::addColumn<std::optional<bool>>("setting");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<bool>("shown");

    QTest::newRow("setting on") << std::optional(true) << std::optional(u"Noa"_s) << true;
    QTest::newRow("setting off") << std::optional(false) << std::optional(u"Noa"_s) << false;
    QTest::newRow("absent setting counts as off")
        << std::optional<bool>() << std::optional(u"Noa"_s) << false;
    // An empty name is treated like a missing one: the key is left out of the entry instead of
    // carrying an empty text.
    QTest::newRow("setting on, empty name") << std::optional(true) << std::optional(QString()) << false;
    QTest::newRow("setting on, no name") << std::optional(true) << std::optional<QString>() << false;
}

void TestPublicOrderStatusService::showsNamesOnlyWhenAllowed() {
    QFETCH(std::optional<bool>, setting);
    QFETCH(std::optional<QString>, name);
    QFETCH(bool, shown);
    // The order has no completion time and changed at the fixed current time, so it lies within
    // the 5 minutes and the entry read below exists.
    Order named = order(u"17"_s, u"ready"_s);
    named.customerName = name;
    const Json payload = PublicOrderStatusService::buildPayload({named}, 5, setting, now);
    const Json &entry = payload["orders"]["ready"][0];
    QCOMPARE(entry.contains("customer_name"), shown);
    // The guard matters for the row without a name, where reading the optional's value would be
    // undefined.
    if (shown)
        QCOMPARE(toQString(entry["customer_name"]), *name);
}

void TestPublicOrderStatusService::sortsAndKeepsFiftyOfEach() {
    QList<Order> orders;
    // Sixty orders of each kind exceed the fifty that are kept. The oldest completion is 59 * 0.05
    // = 2.95 minutes ago, inside the 5-minute window, so R50 to R59 can drop out only through the
    // limit.
    for (int i = 0; i < 60; ++i) {
        // Preparing P00 is the oldest; ready R00 the one completed last.
        orders.append(order(u"P%1"_s.arg(i, 2, 10, QChar(u'0')), u"preparing"_s, minutesBeforeNow(60 - i)));
        // The last change lies 60 minutes back for every ready order, so only completedAt, set
        // next, can keep it listed and give it its place.
        Order ready = order(u"R%1"_s.arg(i, 2, 10, QChar(u'0')), u"ready"_s, minutesBeforeNow(60));
        ready.completedAt = minutesBeforeNow(i * 0.05);
        orders.append(ready);
    }
    // The fixed seed repeats the same mix on each run, and the mixing keeps the expected result
    // from arising merely from the input order.
    std::shuffle(orders.begin(), orders.end(), std::mt19937(7));
    const Json payload = PublicOrderStatusService::buildPayload(orders, 5, false, now);

    QStringList oldestPreparing;
    QStringList newestReady;
    // The two lists sort in opposite directions. Preparing runs from oldest to newest and loses
    // the newest ten, P50 to P59; ready runs from the latest completion back and loses the
    // earliest ten, R50 to R59.
    for (int i = 0; i < 50; ++i) {
        oldestPreparing.append(u"P%1"_s.arg(i, 2, 10, QChar(u'0')));
        newestReady.append(u"R%1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    QCOMPARE(numbers(payload["orders"]["preparing"]), oldestPreparing);
    QCOMPARE(numbers(payload["orders"]["ready"]), newestReady);
}

void TestPublicOrderStatusService::writesSnapshotInKeyOrder() {
    Order preparing = order(u"101"_s, u"preparing"_s, minutesBeforeNow(3));
    preparing.customerName = u"Noa"_s;
    // The empty invoice id makes A-7 the number. The last change, 10 minutes ago, is outside the
    // window, but the completion set below is 1 minute old and keeps the order listed.
    Order ready = order({}, u"waiting_for_pickup"_s, minutesBeforeNow(10));
    ready.orderId = u"A-7"_s;
    ready.completedAt = minutesBeforeNow(1);
    ready.customerName = u"דנה"_s;
    const QList<Order> orders = {order(u"99"_s, u"delivered"_s), preparing, ready};
    const Json payload = PublicOrderStatusService::buildPayload(orders, 5, true, now);
    // The comparison is of text, not of parsed JSON, so key order, indentation and the closing
    // line break must match the data file too.
    QCOMPARE(dumpJson(payload, 2) + '\n', testDataFile(u"order_status_snapshot.json"_s));
}

// Serves a single request and then drops the server. Any path other than pagePath is answered with
// the payload as a snapshot. If listening, connecting or waiting fails, a default-made response
// comes back.
RawHttpResponse TestPublicOrderStatusService::get(const QString &path, const Json &payload) {
    HttpServerAdapter server(
        [&](HttpRequest request, std::shared_ptr<HttpResponseWriter> writer) -> QCoro::Task<> {
            if (request.path == PublicOrderStatusService::pagePath)
                PublicOrderStatusService::sendStatusPage(*writer);
            else
                PublicOrderStatusService::sendSnapshot(*writer, payload);
            // This makes the handler a coroutine, as its return type demands. Request and writer
            // are taken by value, so the coroutine owns them.
            co_return;
        });
    // Port 0 lets the system pick a free port, which the client then asks the server for.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return {};
    RawHttpClient client(server.port());
    if (!client.waitForConnected())
        return {};
    client.write("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: h\r\n\r\n");
    if (!client.waitForResponses(1))
        return {};
    return client.responses().first();
}

void TestPublicOrderStatusService::servesPageWithSecurityHeaders() {
    const RawHttpResponse page = get(PublicOrderStatusService::pagePath.toString());
    QCOMPARE(page.statusCode, 200);
    QCOMPARE(page.headers.value("Content-Type"), QByteArray("text/html; charset=utf-8"));
    QCOMPARE(page.headers.value("X-Content-Type-Options"), QByteArray("nosniff"));
    QCOMPARE(page.headers.value("Referrer-Policy"), QByteArray("no-referrer"));
    // The page carries its script inline, so the policy has to allow inline code; connect-src
    // limits the script's requests to the page's own origin.
    QCOMPARE(
        page.headers.value("Content-Security-Policy"),
        QByteArray("default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
                   "connect-src 'self'"));

    const QString html = QString::fromUtf8(page.body);
    // Besides the fixed headings the list holds the messages the script switches between, its
    // colours and the two addresses it loads from, so a change to any of them must be made here as
    // well.
    const QStringList texts = {
        u"<title>KORDAL Order Status</title>"_s,
        u"dir=\"rtl\""_s,
        u"סטטוס הזמנות"_s,
        u"מתחבר..."_s,
        u"בהכנה"_s,
        u"מוכן לאיסוף"_s,
        u"אין הזמנות להצגה"_s,
        u"מחובר בזמן אמת"_s,
        u"מנסה להתחבר מחדש..."_s,
        u"לא ניתן לטעון סטטוס הזמנות"_s,
        u"#1d4ed8"_s,
        u"#15803d"_s,
        u"#ef4444"_s,
        u"\"/api/public/orders-status\""_s,
        u"\"/api/public/orders-status/events\""_s,
    };
    for (const QString &text : texts)
        QVERIFY2(html.contains(text), qPrintable(text));
    // Order numbers and names from the point of sale must never become markup.
    for (const QString &sink : {u"innerHTML"_s, u"outerHTML"_s, u"insertAdjacentHTML"_s, u"document.write"_s})
        QVERIFY2(!html.contains(sink), qPrintable(sink));
    QVERIFY(html.contains(u".textContent = "_s));
}

void TestPublicOrderStatusService::servesSnapshotAsJson() {
    const Json payload =
        PublicOrderStatusService::buildPayload({order(u"17"_s, u"preparing"_s)}, 5, false, now);
    const RawHttpResponse answer = get(PublicOrderStatusService::snapshotPath.toString(), payload);
    QCOMPARE(answer.statusCode, 200);
    QCOMPARE(answer.headers.value("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(answer.body, dumpJson(payload));
}

// Once its stream is refused (the status screen turned off) the page starts over on its own every few
// seconds, and shows the board again once the snapshot answers 200. The page's own script runs under
// Node with stand-ins for the browser.
void TestPublicOrderStatusService::pageStartsOverAfterTheStreamIsRefused() {
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    if (node.isEmpty())
        QSKIP("Node is not installed");
    const QByteArray html = get(PublicOrderStatusService::pagePath.toString()).body;
    // sizeof counts the closing NUL of the literal, hence the 1 taken off; the result is the
    // position just after the opening tag.
    const qsizetype scriptStart = html.indexOf("<script>") + qsizetype(sizeof("<script>") - 1);
    QProcess page;
    // The harness gets the statuses as a JSON list, and the page's script follows on standard
    // input.
    page.start(node,
               {QStringLiteral(KORDAL_TEST_DATA_DIR) + u"/status_page_harness.js"_s, u"[200,404,200]"_s});
    page.write(html.mid(scriptStart, html.indexOf("</script>") - scriptStart));
    // Closing the channel signals the end of the input; a harness that reads its input to the end
    // would otherwise wait until the time limit.
    page.closeWriteChannel();
    QVERIFY(page.waitForFinished(30000));
    QCOMPARE(page.exitCode(), 0);
    const QStringList shown =
        QString::fromUtf8(page.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The tile stays at 1 while the stream is refused and the snapshot fails, so the last known
    // board remains visible. A 5000 ms timer is pending exactly in the two lines without a stream,
    // and the 404 sets a new one instead of ending the attempts.
    const QStringList expected = {
        u"loaded | מחובר בזמן אמת | streams 1 | tiles 1 | timers "_s,
        u"stream refused | מנסה להתחבר מחדש... | streams 0 | tiles 1 | timers 5000"_s,
        u"timer ran | לא ניתן לטעון סטטוס הזמנות | streams 0 | tiles 1 | timers 5000"_s,
        u"timer ran | מחובר בזמן אמת | streams 1 | tiles 1 | timers "_s,
    };
    QCOMPARE(shown, expected);
}

// The class is declared in a source file, so the generated moc code has to be included here for
// its slots to be found.
KORDAL_TEST_MAIN(TestPublicOrderStatusService)
#include "tst_public_order_status_service.moc"
