/*
 * Checks a scripted gateway from both ends: what a client gets back over a real socket, and what
 * the gateway says it recorded. Each test starts its own gateway, which must be listening before
 * its port or base URL is used. A script is a queue that requests use up in order of arrival,
 * across connections, and a default 200 answer follows once it is empty. Two tests send raw bytes,
 * while the TLS and proxy tests go through Qt's network classes inside a coroutine.
 */
#include "support/coro_test.h"
#include "support/fake_sms_gateway.h"
#include "support/loopback_only_network.h"
#include "support/raw_http_client.h"
#include "support/test_certificates.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;

namespace {

// The declared length of 2 is exactly the body "{}", so copies sent back to back can be told
// apart: the next request starts right after it.
const QByteArray post =
    "POST /sms HTTP/1.1\r\nHost: x\r\nAuthorization: Basic a\r\nContent-Length: 2\r\n\r\n{}";

} // namespace

class TestFakeSmsGateway : public QObject {
    Q_OBJECT

private slots:
    void recordsAndAnswersFromScript();
    void dropsAndStallsAsScripted();
    void countsFinishedHandshakesOnly();
    void divertsHostsOutsideLoopback();
};

void TestFakeSmsGateway::recordsAndAnswersFromScript() {
    FakeSmsGateway gateway;
    QVERIFY(gateway.listen());
    gateway.setScript({Answer::respond(503, "busy"), Answer::redirect(u"https://127.0.0.1:9/x"_s)});
    RawHttpClient client(gateway.port());
    QVERIFY(client.waitForConnected());
    // All three requests leave in one write on one connection, so the gateway has to split them
    // itself and answer in order.
    client.write(post + post + post);
    QVERIFY(client.waitForResponses(3));

    QCOMPARE(client.responses().at(0).statusCode, 503);
    QCOMPARE(client.responses().at(0).body, QByteArray("busy"));
    QCOMPARE(client.responses().at(1).statusCode, 302);
    QCOMPARE(client.responses().at(1).headers.value("Location"), QByteArray("https://127.0.0.1:9/x"));
    // The script has run out: the default answer.
    QCOMPARE(client.responses().at(2).statusCode, 200);
    QCOMPARE(gateway.requests().size(), 3);
    QCOMPARE(gateway.requests().first().method, u"POST"_s);
    QCOMPARE(gateway.requests().first().path, u"/sms"_s);
    QCOMPARE(gateway.requests().first().body, QByteArray("{}"));
    QVERIFY(gateway.receivedAuthorization());
    QCOMPARE(gateway.connections(), 1);
}

void TestFakeSmsGateway::dropsAndStallsAsScripted() {
    FakeSmsGateway gateway;
    QVERIFY(gateway.listen());
    Answer delayed = Answer::respond(201, "late");
    delayed.delay = 100ms;
    gateway.setScript({Answer::stall(), delayed, Answer::drop()});

    RawHttpClient stalled(gateway.port());
    QVERIFY(stalled.waitForConnected());
    stalled.write(post);
    // Waiting for the first request fixes the order: the stall is used up before the second client
    // writes. Without the wait either client could get it.
    QSignalSpy received(&gateway, &FakeSmsGateway::requestReceived);
    QVERIFY(received.wait(5000));
    RawHttpClient late(gateway.port());
    QVERIFY(late.waitForConnected());
    late.write(post);
    QVERIFY(late.waitForResponses(1));
    QCOMPARE(late.responses().first().statusCode, 201);
    // Not a strict comparison, as both requests may arrive within the same millisecond.
    QVERIFY(gateway.requests().at(1).arrivedAfterMs >= gateway.requests().at(0).arrivedAfterMs);
    QCOMPARE(stalled.completeResponses(), 0);
    QVERIFY(stalled.isConnected());

    RawHttpClient dropped(gateway.port());
    QVERIFY(dropped.waitForConnected());
    dropped.write(post);
    QVERIFY(dropped.waitForDisconnected());
    QVERIFY(dropped.received().isEmpty());
    QCOMPARE(gateway.connections(), 3);
}

void TestFakeSmsGateway::countsFinishedHandshakesOnly() {
    TestCertificates certificates;
    QVERIFY2(certificates.generate(), qPrintable(certificates.error()));
    FakeSmsGateway gateway(certificates.serverConfiguration());
    QVERIFY(gateway.listen());
    QVERIFY(gateway.baseUrl().startsWith(u"https://127.0.0.1:"_s));

    // Each call has its own manager, so the second fetch cannot reuse the first one's connection
    // and must shake hands again. The status stays 0 when no HTTP response arrives, because the
    // missing attribute converts to 0.
    const auto fetch = [&](const QByteArray &authority) {
        int status = 0;
        runCoroutine([&]() -> QCoro::Task<> {
            QNetworkAccessManager manager;
            QNetworkRequest request(QUrl(gateway.baseUrl() + u"/sms"_s));
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(QSslCertificate::fromData(authority));
            request.setSslConfiguration(tls);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            // The reply is a child of the manager. Declared after it, the pointer deletes the
            // reply first, so it is not deleted twice.
            std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray("{}")));
            co_await reply.get();
            status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        });
        return status;
    };
    QCOMPARE(fetch(certificates.authorityA()), 200);
    QCOMPARE(gateway.finishedHandshakes(), 1);
    QCOMPARE(fetch(certificates.authorityB()), 0);
    QCOMPARE(gateway.finishedHandshakes(), 1);
    // The client that does not accept the certificate still counts as a connection, though not as
    // a finished handshake, and its request is never sent.
    QTRY_COMPARE_WITH_TIMEOUT(gateway.connections(), 2, 5000);
    QCOMPARE(gateway.requests().size(), 1);
}

void TestFakeSmsGateway::divertsHostsOutsideLoopback() {
    FakeSmsGateway gateway;
    QVERIFY(gateway.listen());
    const LoopbackOnlyNetwork network;
    QNetworkReply::NetworkError outside = QNetworkReply::NoError;
    int loopbackStatus = 0;
    runCoroutine([&]() -> QCoro::Task<> {
        QNetworkAccessManager manager;
        // Goes to the closed loopback port through the proxy, so not even a name look-up leaves.
        std::unique_ptr<QNetworkReply> diverted(
            manager.get(QNetworkRequest(QUrl(u"https://sms.example.com/"_s))));
        co_await diverted.get();
        outside = diverted->error();
        std::unique_ptr<QNetworkReply> local(manager.get(QNetworkRequest(QUrl(gateway.baseUrl()))));
        co_await local.get();
        loopbackStatus = local->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    });
    QVERIFY(outside != QNetworkReply::NoError);
    // The list holds the outside host alone, which shows that the loopback request was not
    // diverted.
    QCOMPARE(network.divertedHosts(), QStringList{u"sms.example.com"_s});
    QCOMPARE(loopbackStatus, 200);
}

KORDAL_TEST_MAIN(TestFakeSmsGateway)
#include "tst_fake_sms_gateway.moc"
