/*
 * Checks the JSON answers of /api/health and /api/status and the HTML dashboard served at both /
 * and /status. Each dashboard row gets its own server fixture, saves the same three orders, then
 * reseeds the log and sends its query to each path. The page is searched as plain text for order
 * counts, log totals and messages. A row varies only the query, so the figures expected are the
 * same in every row.
 */
#include "api_server_fixture.h"
#include "services/logs/log_service.h"
#include "support/await_or_fail.h"
#include "support/order_samples.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestStatusHandlers : public QObject {
    Q_OBJECT

private slots:
    void answersHealthAndStatus();
    void gathersTheDashboardFigures_data();
    void gathersTheDashboardFigures();
};

void TestStatusHandlers::answersHealthAndStatus() {
    const ApiServerFixture fixture;
    // The whole body is compared byte for byte, so a change in key order or spacing fails here
    // too.
    QCOMPARE(fixture.send("GET", "/api/health").body,
             QByteArray(R"({"success":true,"data":{"status":"ok","healthy":true}})"));
    QCOMPARE(fixture.send("GET", "/api/status").body,
             QByteArray(R"({"success":true,"data":{"status":"ok","port":9999}})"));
}

void TestStatusHandlers::gathersTheDashboardFigures_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");

    QTest::newRow("newest up to the limit")
        << QByteArray("?log_limit=2") << QStringList{u"info two"_s, u"error two"_s}
        << QStringList{u"error one"_s, u"warning one"_s};
    QTest::newRow("limit that is no number")
        << QByteArray("?log_limit=abc") << QStringList{u"info two"_s, u"error one"_s} << QStringList();
    // The level wins over both other parameters: "error one" has no source and a limit of 1 would
    // leave one entry, yet both errors are expected.
    QTest::newRow("level filter ignores the limit")
        << QByteArray("?log_level=error&log_limit=1&log_source=sms")
        << QStringList{u"error one"_s, u"error two"_s} << QStringList{u"info two"_s, u"warning one"_s};
    QTest::newRow("source filter") << QByteArray("?log_source=sms") << QStringList{u"error two"_s}
                                   << QStringList{u"error one"_s, u"info two"_s};
    QTest::newRow("empty level means none")
        << QByteArray("?log_level=") << QStringList{u"warning one"_s, u"info two"_s} << QStringList();
}

void TestStatusHandlers::gathersTheDashboardFigures() {
    QFETCH(QByteArray, query);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);

    const ApiServerFixture fixture;
    // F1 and F2 stay open and F3 is completed, which gives the 3 total, 2 active and 1 completed
    // expected below.
    for (const Order &order :
         {sampleOrder(u"F1"_s, sampleTime(1)),
          sampleOrder(u"F2"_s, sampleTime(2)).copyWith({.status = u"ready"_s}),
          sampleOrder(u"F3"_s, sampleTime(3)).copyWith({.isCompleted = true, .status = u"delivered"_s})})
        QVERIFY(awaitOrFail(fixture.orderRepository->saveOrder(order)));
    // Each page request adds its own entry, so every request starts from the same log.
    const auto seedLog = [] {
        // The order of the calls matters: the limit row expects the last two added, "error two"
        // and "info two". Only "error two" carries a source.
        LogService log;
        log.clearLogs();
        log.addLog(u"error"_s, u"error one"_s);
        log.addLog(u"warning"_s, u"warning one"_s);
        log.addLog(u"error"_s, u"error two"_s, std::nullopt, u"sms"_s);
        log.addLog(u"info"_s, u"info two"_s);
    };
    for (const QByteArray &path : {QByteArray("/"), QByteArray("/status")}) {
        seedLog();
        const RawHttpResponse response = fixture.send("GET", path + query);
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.headers.value("Content-Type"), QByteArray("text/html; charset=utf-8"));
        const QString page = QString::fromUtf8(response.body);
        for (const auto &[caption, count] : {std::pair{"Total Orders", 3},
                                             {"Active Orders", 2},
                                             {"Completed", 1},
                                             {"Preparing", 1},
                                             {"Ready", 1},
                                             {"Delivered", 1}}) {
            // The closing '<' ends the number, so an expected 3 cannot match a card showing 30.
            const QString card = QString::fromLatin1(caption) + u"</div><div class=\"card-value\">"_s +
                                 QString::number(count) + u'<';
            QVERIFY2(page.contains(card), caption);
        }
        // The totals count all four seeded entries, even when the query hides some of them from
        // the list.
        QVERIFY(page.contains(u"Errors: 2<"_s));
        QVERIFY(page.contains(u"Warnings: 1<"_s));
        QVERIFY(page.contains(u"Info: 1<"_s));
        for (const QString &message : shown)
            QVERIFY2(page.contains(message), qPrintable(message));
        for (const QString &message : hidden)
            QVERIFY2(!page.contains(message), qPrintable(message));
    }
}

KORDAL_TEST_MAIN(TestStatusHandlers)
#include "tst_status_handlers.moc"
