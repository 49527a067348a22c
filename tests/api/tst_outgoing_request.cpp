/*
 * Runs sendRequest against a local FakeSmsGateway whose answer each row scripts, and checks how
 * the exchange ends and how many requests the peer saw. The helper exchange turns a result or an
 * exception into an Ending, so a row states its outcome as plain text. Once a request with a body
 * has gone out, a broken or absent answer is "unknown", because the peer may have acted on it; the
 * same trouble without a body is a plain "failure". Redirects and the reading of Retry-After are
 * covered as well.
 */
#include "http/outgoing_request.h"
#include "support/coro_test.h"
#include "support/event_loop_checker.h"
#include "support/fake_sms_gateway.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;

namespace {

// Widened before the shift: the result, 2'147'483'648, is one more than a 32-bit int can hold.
constexpr qint64 twoGiB = qint64(2) << 30;
constexpr qint64 answerLimit = 64 * 1024;

// A whole chunked answer of this many bytes, which only the bytes read can tell the size of.
QByteArray chunkedAnswer(qint64 bytes) {
    // The chunk size is hexadecimal: 65'536 bytes are announced as 10000 and 65'537 as 10001. The
    // chunk of size 0 ends the body.
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(bytes, 16) + "\r\n" +
           QByteArray(bytes, 'x') + "\r\n0\r\n\r\n";
}

// How one exchange ended, as its caller sees it.
struct Ending {
    QString kind; // "answer", "unknown" (the body went out whole) or "failure"
    QString text; // the status and body, or the error's text
};

// The request is taken by value, so the coroutine owns it however long it is suspended.
// OutcomeUnknownError is caught ahead of KordalError, so an error that fits both is told as
// unknown. Errors of other types pass through to the caller.
QCoro::Task<Ending> exchange(OutgoingRequest request) {
    try {
        const OutgoingAnswer answer = co_await sendRequest(std::move(request));
        co_return Ending{u"answer"_s,
                         QString::number(answer.statusCode) + u' ' + QString::fromUtf8(answer.body)};
    } catch (const OutcomeUnknownError &error) {
        co_return Ending{u"unknown"_s, error.text()};
    } catch (const KordalError &error) {
        co_return Ending{u"failure"_s, error.text()};
    }
}

} // namespace

// Each test that sends something starts its own peer, so the requests counted belong to one row
// alone.
class TestOutgoingRequest : public QObject {
    Q_OBJECT

private slots:
    void endsEveryExchangeOnce_data();
    void endsEveryExchangeOnce();
    void readsEveryFraming_data();
    void readsEveryFraming();
    void followsOnlySafeRedirects_data();
    void followsOnlySafeRedirects();
    void refusesALineBreakInAHeaderField();
    void readsRetryAfter_data();
    void readsRetryAfter();
};

// One row per way a peer can misbehave after it has read the whole request, and the requests it
// received: never more than one, whatever it does.
void TestOutgoingRequest::endsEveryExchangeOnce_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text"); // the start of the ending's text
    QTest::addColumn<int>("requests");

    QTest::newRow("answer") << Answer::respond(201, "fine") << true << u"answer"_s << u"201 fine"_s << 1;
    // A 400 is still a complete answer; judging the status is left to the caller.
    QTest::newRow("refusal is an answer")
        << Answer::respond(400, "no") << true << u"answer"_s << u"400 no"_s << 1;
    QTest::newRow("read, then silent")
        << Answer::stall() << true << u"unknown"_s << u"TimeoutException: No complete answer within"_s << 1;
    QTest::newRow("closed without an answer")
        << Answer::drop() << true << u"unknown"_s << u"Exception: Connection closed without an answer"_s << 1;
    QTest::newRow("garbage") << Answer::garbage("SMTP ready\r\n\r\n") << true << u"unknown"_s
                             << u"Exception: "_s << 1;
    // Together with the next row this fixes the limit as inclusive: 65'536 bytes pass, 65'537 do
    // not.
    QTest::newRow("chunked, as long as the limit")
        << Answer::garbage(chunkedAnswer(answerLimit)) << true << u"answer"_s << u"200 xxx"_s << 1;
    QTest::newRow("chunked, one byte over the limit")
        << Answer::garbage(chunkedAnswer(answerLimit + 1)) << true << u"unknown"_s
        << u"Exception: The answer is larger than 65536"_s << 1;
    QTest::newRow("2 GiB announced") << Answer::stream(twoGiB) << true << u"unknown"_s
                                     << u"Exception: The answer is larger than 65536"_s << 1;
    // Ended by the limit or, when Qt delivers the chunks slowly, by the deadline (so any text); sent
    // once either way.
    QTest::newRow("endless chunked") << Answer::stream(std::nullopt) << true << u"unknown"_s << QString()
                                     << 1;
    // Every byte comes well within the deadline, and the deadline still ends the exchange.
    QTest::newRow("a byte every 50 ms") << Answer::drip(200, QByteArray(200, 'x'), 50ms) << true
                                        << u"unknown"_s << u"TimeoutException: No complete answer"_s << 1;
    // Pairs with the 2 GiB row above: only the body is gone, and the kind changes from unknown to
    // failure.
    QTest::newRow("GET too large is a plain failure")
        << Answer::stream(twoGiB) << false << u"failure"_s << u"Exception: The answer is larger than"_s << 1;
    QTest::newRow("GET read, then silent")
        << Answer::stall() << false << u"failure"_s << u"TimeoutException: No complete answer within"_s << 1;
}

void TestOutgoingRequest::endsEveryExchangeOnce() {
    QFETCH(Answer, answer);
    QFETCH(bool, post);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, requests);
    FakeSmsGateway peer;
    QVERIFY(peer.listen());
    peer.setDefaultAnswer(answer);
    // No method is set, so the body alone tells a POST row from a GET row. The 600 ms deadline
    // ends the silent and the dripping peer: 200 bytes at 50 ms each would take 10 s.
    const OutgoingRequest request{.url = QUrl(peer.baseUrl() + u"/sms"_s),
                                  .headers = {{"Content-Type", "application/json"}},
                                  .body = post ? std::optional<QByteArray>("{\"to\":1}") : std::nullopt,
                                  .maxAnswerBytes = answerLimit,
                                  .deadline = 600ms};

    Ending ending;
    // Filled inside the coroutine, so its ticks, like the elapsed time, cover the exchange and not
    // the setup.
    std::optional<EventLoopChecker> loop;
    QElapsedTimer took;
    runCoroutine([&]() -> QCoro::Task<> {
        loop.emplace(1, 1ms);
        took.start();
        ending = co_await exchange(request);
    });
    QCOMPARE(ending.kind, kind);
    QVERIFY2(ending.text.startsWith(text), qPrintable(ending.text));
    // A second request would mean that sendRequest had repeated one the peer had already read.
    QCOMPARE(peer.requests().size(), requests);
    // The answer's pieces were taken in turns of the event loop, which kept running (a quick answer
    // may come before the timer's first tick).
    if (took.elapsed() >= 20)
        QVERIFY2(bool(*loop), qPrintable(QString::number(loop->ticks())));
}

// The ways an answer's end can be told, and answers cut short of it.
void TestOutgoingRequest::readsEveryFraming_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("ending"); // the kind and text

    QTest::newRow("by length") << Answer::garbage("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
                               << u"answer 200 ok"_s;
    QTest::newRow("chunked in pieces")
        << Answer::garbage(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1\r\nc\r\n0\r\n\r\n")
        << u"answer 200 abc"_s;
    // Neither a length nor chunks are given, so closing the connection is the regular end here,
    // unlike in the row below that announces 10 bytes and brings 3.
    QTest::newRow("to the connection's end")
        << Answer::bytesThenClose("HTTP/1.0 200 OK\r\n\r\nall of it") << u"answer 200 all of it"_s;
    // The 100 answer is only interim: the status reported must be the 202 that follows it.
    QTest::newRow("after an interim answer")
        << Answer::garbage(
               "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 202 Accepted\r\nContent-Length: 4\r\n\r\nlater")
        << u"answer 202 late"_s;
    QTest::newRow("cut short of its length")
        << Answer::bytesThenClose("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
        << u"unknown Exception: The connection closed before the whole answer had come"_s;
    QTest::newRow("not HTTP") << Answer::bytesThenClose("SMTP ready\r\n\r\n")
                              << u"unknown Exception: The answer is not HTTP: "_s;
}

void TestOutgoingRequest::readsEveryFraming() {
    QFETCH(Answer, answer);
    QFETCH(QString, ending);
    FakeSmsGateway peer;
    QVERIFY(peer.listen());
    peer.setDefaultAnswer(answer);
    Ending ended;
    // A body is sent in each row, so an answer cut short counts as unknown and not as a failure.
    const OutgoingRequest request{.url = QUrl(peer.baseUrl() + u"/sms"_s), .body = "{}", .deadline = 2s};
    runCoroutine([&]() -> QCoro::Task<> { ended = co_await exchange(request); });
    const QString seen = ended.kind + u' ' + ended.text;
    QVERIFY2(seen.startsWith(ending), qPrintable(seen));
    QCOMPARE(peer.requests().size(), 1);
}

void TestOutgoingRequest::followsOnlySafeRedirects_data() {
    QTest::addColumn<bool>("follow");
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("location"); // "{target}" stands for the second peer's address
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("targetRequests");

    QTest::newRow("followed") << true << false << u"{target}/there"_s << u"answer 200 there"_s << 1;
    // The first peer redirects its own /again as well, so the exchange goes round until the
    // redirect limit ends it, and the second peer is not asked.
    QTest::newRow("relative, back to itself")
        << true << false << u"/again"_s << u"failure Exception: Too many redirects"_s << 0;
    QTest::newRow("not followed when off") << false << false << u"{target}/there"_s << u"answer 302 "_s << 0;
    // Following is on, yet the body is not sent on to a second address: the 302 itself is handed
    // back.
    QTest::newRow("a POST takes it as its answer")
        << true << true << u"{target}/there"_s << u"answer 302 "_s << 0;
    QTest::newRow("to no web address")
        << true << false << u"file:///etc/passwd"_s
        << u"failure Exception: Redirected to an address that is not HTTP"_s << 0;
}

void TestOutgoingRequest::followsOnlySafeRedirects() {
    QFETCH(bool, follow);
    QFETCH(bool, post);
    QFETCH(QString, location);
    QFETCH(QString, ending);
    QFETCH(int, targetRequests);
    // Listens first, because its base URL goes into the location that the first peer sends.
    FakeSmsGateway target;
    QVERIFY(target.listen());
    target.setDefaultAnswer(Answer::respond(200, "there"));
    FakeSmsGateway first;
    QVERIFY(first.listen());
    // A peer that sends every request elsewhere, itself included: only the limit ends that.
    first.setDefaultAnswer(Answer::redirect(QString(location).replace(u"{target}"_s, target.baseUrl())));
    Ending ended;
    // Five seconds leave the redirect loop room to reach its limit; the deadline would end it with
    // another text.
    const OutgoingRequest request{.url = QUrl(first.baseUrl() + u"/here"_s),
                                  .body = post ? std::optional<QByteArray>("{}") : std::nullopt,
                                  .deadline = 5s,
                                  .followRedirects = follow};
    runCoroutine([&]() -> QCoro::Task<> { ended = co_await exchange(request); });
    const QString seen = ended.kind + u' ' + ended.text;
    QVERIFY2(seen.startsWith(ending), qPrintable(seen));
    QCOMPARE(target.requests().size(), targetRequests);
}

// A value from the settings (a gateway's authorization) cannot add fields or a request of its own.
void TestOutgoingRequest::refusesALineBreakInAHeaderField() {
    FakeSmsGateway peer;
    QVERIFY(peer.listen());
    Ending ended;
    // Sent as it stands, the value would read as two fields, Authorization and X-Admin.
    const OutgoingRequest request{.url = QUrl(peer.baseUrl() + u"/sms"_s),
                                  .headers = {{"Authorization", "Bearer a\r\nX-Admin: 1"}},
                                  .body = "{}"};
    runCoroutine([&]() -> QCoro::Task<> { ended = co_await exchange(request); });
    // A failure despite the body: nothing has gone out, so nothing is in doubt.
    QCOMPARE(ended.kind, u"failure"_s);
    QCOMPARE(ended.text, u"Exception: The header field Authorization holds a line break"_s);
    // No connection at all: the field is refused before one is opened.
    QCOMPARE(peer.connections(), 0);
}

void TestOutgoingRequest::readsRetryAfter_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("waitMs"); // -1: none

    QTest::newRow("absent") << QByteArray() << qint64(-1);
    QTest::newRow("seconds") << QByteArray("5") << qint64(5000);
    QTest::newRow("seconds with blanks") << QByteArray(" 30 ") << qint64(30000);
    QTest::newRow("negative") << QByteArray("-3") << qint64(-1);
    // The test's now is 10:00:00, so 10:01:30 gives 90 s, or 90000 ms.
    QTest::newRow("date 90 s ahead") << QByteArray("Fri, 13 Mar 2026 10:01:30 GMT") << qint64(90000);
    // A date already past is still a readable value and gives 0; -1 is kept for no wait at all.
    QTest::newRow("date in the past") << QByteArray("Fri, 13 Mar 2026 09:00:00 GMT") << qint64(0);
    QTest::newRow("words") << QByteArray("soon") << qint64(-1);
}

void TestOutgoingRequest::readsRetryAfter() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, waitMs);
    OutgoingAnswer answer{.statusCode = 503};
    // An empty value stands for an absent header, so none is added.
    if (!value.isEmpty())
        answer.headers.append({"retry-after", value});
    // Passed in rather than read from the clock, which keeps the date rows valid on any day.
    const QDateTime now(QDate(2026, 3, 13), QTime(10, 0), Qt::UTC);
    const std::optional<std::chrono::milliseconds> wait = answer.retryAfter(now);
    QCOMPARE(wait ? wait->count() : -1, waitMs);
}

KORDAL_TEST_MAIN(TestOutgoingRequest)
#include "tst_outgoing_request.moc"
