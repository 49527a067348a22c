/*
 * Sends fixed requests to a running API server and compares each answer byte for byte with a
 * stored golden file. initTestCase fills one database for the whole run: the orders of
 * fixtureOrders go in through the repository, the damaged rows as plain SQL. The rows of
 * answersAsBefore only read it, while the last test adds 300 orders and would change the golden
 * answers if it ran earlier. Zone, clock and settings are fixed before the server starts, so the
 * answers do not move with the machine or the hour.
 */
#include "api_server_fixture.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/event_loop_checker.h"
#include "support/order_samples.h"
#include "support/scoped_time_zone.h"
#include "support/sql_fixture.h"
#include "support/test_main.h"

#include "utils/app_clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows an earlier version or a damaged file may hold: each is left out of every order list.
const QString damagedRows[] = {
    u"INSERT INTO orders (id, order_id, invoice_id, amount, method, status, is_completed, created_at, "
    u"updated_at, raw_json) VALUES ('bad-json', 'bad-json', 'inv-bad-json', 1, 'cash', 'preparing', 0, "
    u"'2025-03-01T10:20:00.000', '2025-03-01T10:20:00.000', '{broken')"_s,
    u"INSERT INTO orders (id, order_id, invoice_id, amount, method, status, is_completed, created_at, "
    u"updated_at) VALUES ('bad-time', 'bad-time', 'inv-bad-time', 1, 'cash', 'ready', 1, 'yesterday', "
    u"'2025-03-01T10:55:00.000')"_s,
    u"INSERT INTO orders (id, order_id, invoice_id, amount, method, status, is_completed, created_at, "
    u"updated_at) VALUES ('bad-item', 'bad-item', 'inv-bad-item', 1, 'cash', 'delivered', 1, "
    u"'2025-03-01T10:21:00.000', '2025-03-01T10:21:00.000')"_s,
    u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, price, created_at) VALUES "
    u"('bad-item-1', 'bad-item', 1, 'C1', 'x', 1, 'abc', '2025-03-01T10:21:00.000')"_s,
};

// Counts from 09:00 UTC on 1 March 2025 and hands fromParts the microseconds since midnight:
// utcTime(50, 250) is (540 + 50) * 60'000'000 + 250 = 35'400'000'250, or 09:50:00.000250. The cast
// to qint64 widens the product, which would overflow a 32-bit int.
DateTime utcTime(int minutes, int microseconds) {
    return *DateTime::fromParts(QDate(2025, 3, 1), (9 * 60 + qint64(minutes)) * 60'000'000 + microseconds,
                                true);
}

// Works on its own copy, so a sample can be built and changed in one expression. A completion time
// also becomes the update time; with std::nullopt, as for x-1, the update time stays as
// sampleOrder set it.
Order withState(Order order, const QString &status, bool completed, std::optional<DateTime> completedAt) {
    order.status = status;
    order.isCompleted = completed;
    order.completedAt = completedAt;
    if (completedAt)
        order.updatedAt = *completedAt;
    return order;
}

// An order with every optional part filled: names in Hebrew, intake JSON with escapes and numbers of
// several forms, items with metadata and a message state.
Order richOrder() {
    // Three items, because the lines below reach items[0] to items[2].
    Order order = sampleOrder(u"rich"_s, sampleTime(1), 3);
    order.malvoId = u"m-1"_s;
    order.customerName = u"דנה \"הכהן\""_s;
    order.customerPhone = u"050-1234567"_s;
    order.phoneIndexed = u"0501234567"_s;
    order.branchName = u"תל אביב"_s;
    order.posName = u"pos\t1"_s;
    order.amount = 1234.5678;
    order.customerNotificationMode = u"in_progress"_s;
    order.progressReadyItemNumbers = u"1,2"_s;
    order.progressSmsSentAt = sampleTime(3);
    order.orderReadySmsSentAt = utcTime(4, 123456);
    // Big does not fit 32 bits, Small is written with an exponent, and Extras, {} and null are
    // empty in three ways, so a change in how JSON is written back shows in the golden bytes.
    order.rawJson = parseJson(QByteArray(R"({"OrderId":"rich","Total":1234.5678,"Big":12345678901234,)"
                                         R"("Small":1e-7,"Neg":-0.5,"Text":"שורה\nשנייה \u0001 \\ \"",)"
                                         R"("Items":[{"Code":"C1","Qty":2,"Extras":[]},{}],"Null":null})"));
    order.items[0].metadata = parseJson(QByteArray(
        R"({"customer_sms_status":"sent","customer_sms_sent_at":"2025-03-01T10:05:00","note":"אין בצל"})"));
    order.items[0].isReady = true;
    order.items[0].readyAt = sampleTime(2);
    order.items[1].quantity = 3;
    // 0.1 has no exact binary form, so the digits printed depend on how numbers are written.
    order.items[1].price = 0.1;
    order.items[2].metadata =
        parseJson(QByteArray(R"({"customer_sms_status":"FAILED","customer_sms_failed_at":7})"));
    return order;
}

// same-a and same-b share their creation and completion times, so the golden files also pin the
// order of ties. x-1 has no items and no completion time, and c-prep is completed while its status
// still says preparing.
QList<Order> fixtureOrders() {
    return {
        sampleOrder(u"p-old"_s, sampleTime(0), 1),
        richOrder(),
        sampleOrder(u"p-utc"_s, utcTime(50, 250), 2),
        withState(sampleOrder(u"r-now"_s, sampleTime(10), 2), u"ready"_s, false, sampleTime(55)),
        withState(sampleOrder(u"r-old"_s, sampleTime(11), 1), u"ready"_s, false, sampleTime(20)),
        withState(sampleOrder(u"r-utc"_s, sampleTime(12), 1), u"ready"_s, false, utcTime(58, 1)),
        withState(sampleOrder(u"w-now"_s, sampleTime(13), 2), u"waiting_for_pickup"_s, true, sampleTime(50)),
        withState(sampleOrder(u"d-1"_s, sampleTime(14), 2), u"delivered"_s, true, sampleTime(30)),
        withState(sampleOrder(u"c-prep"_s, sampleTime(15), 1), u"preparing"_s, true, sampleTime(16)),
        withState(sampleOrder(u"x-1"_s, sampleTime(16), 0), u"cancelled"_s, false, std::nullopt),
        withState(sampleOrder(u"same-a"_s, sampleTime(17), 1), u"ready"_s, false, sampleTime(52)),
        withState(sampleOrder(u"same-b"_s, sampleTime(17), 1), u"ready"_s, false, sampleTime(52)),
    };
}

QByteArray goldenBytes(const QString &name) {
    QFile golden(QStringLiteral(KORDAL_TEST_DATA_DIR "/history/") + name);
    // A golden file that cannot be opened gives text instead of stopping the run: the comparison
    // then fails against "(no golden file orders_all.json)", which names the file to add.
    if (!golden.open(QIODevice::ReadOnly))
        return "(no golden file " + name.toUtf8() + ')';
    return golden.readAll();
}

// Left beside the test executable, so a changed answer can be looked at and copied over the golden one.
void keepWritten(const QString &name, const QByteArray &bytes) {
    QFile written(QCoreApplication::applicationDirPath() + u"/history_"_s + name);
    if (written.open(QIODevice::WriteOnly))
        written.write(bytes);
}

// The figure cards of the status page: the rest holds the time and the log, which change with every run.
QByteArray figureCards(const QByteArray &page) {
    // The lazy .*? stops at the first </div> that stands alone at the start of a line, so the
    // closing tags of the cards inside must not. Without the option the dot would not cross line
    // breaks.
    static const QRegularExpression cards(u"<div class=\"cards\">.*?\n</div>\n"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    return cards.match(QString::fromUtf8(page)).captured().toUtf8();
}

} // namespace

// The answers that read the order history, pinned byte for byte over one fixture of orders (and rows
// that do not read), so that changes to how they are built cannot change what they say.
class TestOrderHistoryAnswers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the test slots in the order of their declaration, so moving one here changes
    // when it runs.
    void initTestCase();
    void cleanupTestCase();
    void answersAsBefore_data();
    void answersAsBefore();
    // Last: it grows the history.
    void leavesTheLoopFreeWhileListingManyOrders();

private:
    ApiServerReaders readers() const;

    std::unique_ptr<ConsoleCapture> _console;
    std::unique_ptr<ApiServerFixture> _fixture;
    std::optional<ScopedTimeZone> _zone;
};

// The settings the server asks for, answered at once with constants. The lambdas capture nothing,
// so their coroutines refer to no object that could be gone when they run.
ApiServerReaders TestOrderHistoryAnswers::readers() const {
    return {
        .publicOrderStatusEnabledReader = []() -> QCoro::Task<std::optional<bool>> { co_return true; },
        .showCustomerNameReader = []() -> QCoro::Task<std::optional<bool>> { co_return true; },
        .readyDisplayMinutesReader = []() -> QCoro::Task<std::optional<int>> { co_return 15; },
    };
}

void TestOrderHistoryAnswers::initTestCase() {
    // The fixture mixes UTC and local times, whose order depends on the zone.
    _zone.emplace("UTC");
    // Lines about the rows that do not read are checked by the repository's tests.
    _console = std::make_unique<ConsoleCapture>();
    // Fixed before the server exists, so what it reads from AppClock while starting is already the
    // test's time. 60 is above the highest sampleTime argument of the fixture, 55.
    AppClock::fix(sampleTime(60).toQDateTime());
    _fixture = std::make_unique<ApiServerFixture>(readers());
    for (const Order &order : fixtureOrders())
        awaitOrFail(_fixture->orderRepository->saveOrder(order));
    // These rows go in as SQL because an Order holds parsed JSON and typed times: text such as
    // '{broken' or 'yesterday' has no place in it. The statements run as listed, the bad-item
    // order before its item.
    const DatabaseConnection db = waitForConnection(*_fixture->dbService);
    for (const QString &statement : damagedRows)
        QVERIFY(awaitOrFail(queryRows(db, statement)));
}

void TestOrderHistoryAnswers::cleanupTestCase() {
    // The server goes first, while the fixed clock, the zone and the capture still hold for
    // whatever it does on its way down.
    _fixture.reset();
    AppClock::release();
    _zone.reset();
    _console.reset();
}

void TestOrderHistoryAnswers::answersAsBefore_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("onlyFigures");
    QTest::addColumn<QString>("golden");
    const auto row = [](const char *name, const char *method, const char *target, const char *body,
                        const char *golden, bool onlyFigures = false) {
        QTest::newRow(name) << QByteArray(method) << QByteArray(target) << QByteArray(body) << onlyFigures
                            << QString::fromLatin1(golden);
    };
    row("every order", "GET", "/api/orders", "", "orders_all.json");
    row("the active orders", "GET", "/api/orders?only_active=true", "", "orders_active.json");
    row("only_active other than true", "GET", "/api/orders?only_active=1", "", "orders_all.json");
    row("the orders of one status", "GET", "/api/orders/status/ready", "", "orders_ready.json");
    row("a status no order has", "GET", "/api/orders/status/none", "", "orders_none.json");
    row("the public status snapshot", "GET", "/api/public/orders-status", "", "status_snapshot.json");
    // Both addresses of the status page share one golden file, so they must show the same figures.
    row("the status page's figures", "GET", "/", "", "dashboard_figures.html", true);
    row("the status page's figures under /status", "GET", "/status", "", "dashboard_figures.html", true);
    // orderBy=id settles the row order; without it the bytes would depend on the order in which
    // the database returns rows.
    row("the orders table", "GET", "/api/sqlite/tables/orders/data?orderBy=id", "",
        "tools_orders_table.json");
    row("the items table, one page", "GET", "/api/sqlite/tables/items/data?orderBy=id&limit=5&offset=2", "",
        "tools_items_page.json");
    row("a query of the tools", "POST", "/api/sqlite/query",
        R"({"sql": "SELECT id, raw_json, amount, is_completed FROM orders ORDER BY id"})",
        "tools_query.json");
}

void TestOrderHistoryAnswers::answersAsBefore() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(bool, onlyFigures);
    QFETCH(QString, golden);
    const RawHttpResponse response = _fixture->send(method, target, body);
    QCOMPARE(response.statusCode, 200);
    const QByteArray answer = onlyFigures ? figureCards(response.body) : response.body;
    // Written before the comparison, because QCOMPARE leaves the function when it fails. Rows with
    // the same golden name overwrite one file, so it holds the answer of the last of them to run.
    keepWritten(golden, answer);
    QCOMPARE(answer, goldenBytes(golden));
}

// Reading, converting and writing a long list happen on the database worker, and the answer goes out as
// the client reads it: the event loop keeps turning meanwhile.
void TestOrderHistoryAnswers::leavesTheLoopFreeWhileListingManyOrders() {
    Order large = richOrder();
    for (int index = 0; index < 300; ++index) {
        large.id = large.orderId = u"many-"_s + QString::number(index);
        // The items follow their order's new id; without new values from generateId the 300 orders
        // would share the item ids of the sample.
        for (OrderItem &item : large.items) {
            item.orderId = large.id;
            item.id = OrderItem::generateId(large.id, item.itemNumber);
        }
        awaitOrFail(_fixture->orderRepository->saveOrder(large));
    }
    // Made after the saving loop, so its ticks belong to the listing alone.
    const EventLoopChecker checker(10, std::chrono::milliseconds(1));
    const RawHttpResponse response = _fixture->send("GET", "/api/orders");
    QCOMPARE(response.statusCode, 200);
    // A short answer could be done before it held anything up, and would show nothing about the
    // loop.
    QVERIFY(response.body.size() > 1'000'000);
    QVERIFY2(checker, qPrintable(QString::number(checker.ticks())));
}

KORDAL_TEST_MAIN(TestOrderHistoryAnswers)
#include "tst_order_history_answers.moc"
