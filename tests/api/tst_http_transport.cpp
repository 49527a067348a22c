/*
 * Sends raw HTTP text over loopback sockets to a server under test and compares the bytes, header
 * fields and handler calls that result. Requests reach handle(), which records them and picks its
 * behaviour by path; the test then looks at the client's parsed answers, the recorded requests, or
 * the writer that handle() kept for it. Server, handler coroutines and test share one event loop,
 * so network traffic moves on while a test is inside one of its waits. Tests that hold a handler
 * back must first wait until it was entered, then open the gate. The cleanup between tests takes
 * the server down before it releases held handlers and clears the shared fields. A few tests call
 * the parser and the decoders directly, without a socket.
 */
#include "http/http_codec.h"
#include "http/http_request.h"
#include "http/http_request_parser.h"
#include "http/http_response_writer.h"
#include "http/http_server_adapter.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/raw_http_client.h"
#include "support/test_main.h"
#include "utils/decode_utf8_strict.h"
#include "utils/kordal_error.h"

#include <QCoroSignal>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The "/large" answer: pieces of distinct bytes, one of them twice, many times the socket's slice.
const QByteArray largeA(3 * 1024 * 1024 + 7, 'a');
const QByteArray largeB(24 * 1024 * 1024, 'b');
// The order a, b, a, end makes a lost, repeated or swapped piece show up in the comparison.
// Together the pieces hold 2 * 3145735 + 25165824 + 3 = 31457297 bytes. The constants are
// initialised from top to bottom, so this list has to stay below the two arrays it copies.
const QList<QByteArray> largePieces = {largeA, largeB, largeA, "end"};
// The expected body, joined here without the writer's help, so that the test compares against
// something the code under test did not produce.
const QByteArray largeBody = largeA + largeB + largeA + "end";

} // namespace

// Holds the "/wait" handler until the test opens it.
class Gate : public QObject {
    Q_OBJECT

signals:
    // An emission is not remembered: a handler that starts to wait afterwards stays suspended
    // until the next one. Tests therefore check that the handler was entered before they emit.
    void opened();
};

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once for each row and reads its columns with QFETCH.
class TestHttpTransport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test and every data row, so each row has a
    // new server and empty records.
    void init();
    void cleanup();

    void copiesTheRequestAsSent_data();
    void copiesTheRequestAsSent();
    void looksUpHeadersWithoutLetterCase();
    void readsBodies_data();
    void readsBodies();
    void parsesTheSameInPieces();
    void addsCorsAndOneContentLength();
    void leavesTheBodyOutForHead();
    void refusesSecondAnswer();
    void refusesHeaderWithLineBreak();
    void answersForHandlerThatGaveNone_data();
    void answersForHandlerThatGaveNone();
    void reusesKeepAliveConnection();
    void answersPipelinedRequestsInOrder();
    void holdsBackRequestsPastTheQueueLimit();
    void closesAfterAnswer_data();
    void closesAfterAnswer();
    void answersContinueBeforeBody();
    void servesOthersWhenClientLeavesMidRequest();
    void dropsAnswerForClientThatLeft();
    void writesLargeBodyAsThePeerReads();
    void dropsLargeBodyOfPeerThatLeft();
    void answersClientThatFinishedSending();
    void streamsUntilPeerLeaves();
    void dropsStreamPeerThatFallsBehind();
    void stopClosesEverythingAndStartsAgain();
    void refusesOversizeAndMalformedRequests_data();
    void refusesOversizeAndMalformedRequests();
    void reportsBindError();
    void decodesQueryParameters_data();
    void decodesQueryParameters();
    void decodesUtf8Strictly_data();
    void decodesUtf8Strictly();

private:
    // Both parameters are taken by value because this is a coroutine: its frame outlives the call
    // when it suspends, and references to the caller's objects could dangle by the time it
    // resumes.
    QCoro::Task<> handle(HttpRequest request, std::shared_ptr<HttpResponseWriter> writer);
    std::unique_ptr<HttpServerAdapter> makeServer(HttpLimits limits = {});
    std::unique_ptr<RawHttpClient> connectClient(const HttpServerAdapter &server);
    std::unique_ptr<RawHttpClient> connectClient() { return connectClient(*_server); }

    std::unique_ptr<HttpServerAdapter> _server;
    // Requests in the order their handlers were entered, which says nothing about whether they
    // were answered. With pipelining or a held handler the count runs ahead of the answers.
    QList<HttpRequest> _requests;
    // One gate serves all the "/wait" handlers, so one emission resumes every handler suspended on
    // it, whichever server or connection it came from.
    Gate _gate;
    // The writer of the latest "/wait" or "/large" request. Sharing ownership lets a test ask for
    // its state after the handler has returned or the peer has left.
    std::shared_ptr<HttpResponseWriter> _waiting;
    // The writer of the latest "/stream" request, through which a test pushes further pieces from
    // outside the handler.
    std::shared_ptr<HttpResponseWriter> _stream;
    // Set once waitUntilDone() has returned in the "/stream" handler, so it shows that the
    // coroutine was resumed and not just that the connection closed.
    bool _streamEnded = false;
    // Message of the error that the writer threw at the handler in "/twice" or "/bad-header". It
    // is kept here so that the test function can compare it after the answer came in.
    QString _refusal;
};

// The server's handler: a few paths with special behaviour; every other request is answered with its
// method, path and body, so tests can tell answers apart.
QCoro::Task<> TestHttpTransport::handle(HttpRequest request, std::shared_ptr<HttpResponseWriter> writer) {
    // Recorded before the path is looked at, so a request counts even when its handler stays
    // suspended, throws or returns without an answer.
    _requests.append(request);
    const QString path = request.path;
    if (path == u"/wait") {
        // Stored before the suspension. There is no turn of the event loop between this line and
        // the wait, so a test that sees the pointer set can open the gate and be sure the handler
        // is listening.
        _waiting = writer;
        co_await qCoro(&_gate, &Gate::opened);
        // The peer may have gone by now; dropsAnswerForClientThatLeft relies on this call being
        // accepted all the same.
        writer->send(200, {}, "waited");
    } else if (path == u"/large") {
        _waiting = writer;
        writer->sendInPieces(200, {{"Content-Type", "text/plain"}}, largePieces);
    } else if (path == u"/silent") {
        // Leaves the request unanswered on purpose: the server has to notice that the handler
        // ended and send the 500 itself.
        co_return;
    } else if (path == u"/throw") {
        throw KordalError(u"handler failed"_s);
    } else if (path == u"/exhaust") {
        // A standard exception next to the KordalError above, so that both kinds are seen to end
        // in a 500 instead of escaping from the server.
        throw std::bad_alloc();
    } else if (path == u"/stream") {
        // The lower-case "connection" field is there to be taken out: streamsUntilPeerLeaves
        // checks that the head on the wire has no Connection field.
        writer->startStream(200, {{"Content-Type", "text/event-stream"}, {"connection", "keep-alive"}});
        _stream = writer;
        // QVERIFY leaves a function with a plain return, which a coroutine may not contain, hence
        // the macro made for coroutines.
        CO_VERIFY(writer->writeToStream("retry: 3000\n\n"));
        // Suspends until the stream is over, by the peer leaving, a backlog past the limit or the
        // server stopping. Returning earlier would end the handler while tests still write to the
        // stream.
        co_await writer->waitUntilDone();
        _streamEnded = true;
    } else if (path == u"/twice") {
        writer->send(200, {}, "first");
        try {
            writer->send(200, {}, "second");
        } catch (const KordalError &error) {
            // Caught here, since an error leaving the handler would be reported on the console and
            // the message would not reach the test.
            _refusal = error.message();
        }
    } else if (path == u"/bad-header") {
        try {
            // The line break in the value would start a header line of its own on the wire. The
            // writer has to throw before it counts the request as answered, or the send() after
            // the catch would be refused too.
            writer->send(200, {{"X-Name", "a\r\nSet-Cookie: b"}}, "never");
        } catch (const KordalError &error) {
            _refusal = error.message();
        }
        writer->send(200, {}, "clean");
    } else if (path == u"/own-length") {
        // The length is wrong and two names are fields the server sets itself, one of them in
        // other letter case. addsCorsAndOneContentLength expects the server's values to replace
        // these, without a second copy.
        writer->send(201,
                     {{"Content-Type", "text/plain"},
                      {"content-length", "999"},
                      {"Access-Control-Allow-Origin", "elsewhere"}},
                     "abc");
    } else {
        // The blank before the body stays when the body is empty, so "GET /b" without a body is
        // answered with "GET /b " and the expected texts in the tests end in a blank.
        writer->send(200, {{"Content-Type", "text/plain"}},
                     request.method.toUtf8() + ' ' + path.toUtf8() + ' ' + request.body);
    }
}

std::unique_ptr<HttpServerAdapter> TestHttpTransport::makeServer(HttpLimits limits) {
    // The lambda holds a bare pointer to the test object, so a server must not call it after that
    // object is gone.
    auto server = std::make_unique<HttpServerAdapter>(
        [this](HttpRequest request, std::shared_ptr<HttpResponseWriter> writer) {
            return handle(std::move(request), std::move(writer));
        },
        limits);
    // Port 0 lets the system choose a free port, so test programs running side by side do not
    // collide. QVERIFY cannot be used here because it returns no value, so a failure ends the
    // whole program.
    if (!server->listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on a loopback port");
    return server;
}

std::unique_ptr<RawHttpClient> TestHttpTransport::connectClient(const HttpServerAdapter &server) {
    // The port is read from the server at each call, so this also works after the server was
    // stopped and listens again on another port.
    auto client = std::make_unique<RawHttpClient>(server.port());
    if (!client->waitForConnected())
        qFatal("cannot connect to the server under test");
    return client;
}

void TestHttpTransport::init() {
    _server = makeServer();
}

void TestHttpTransport::cleanup() {
    // The order matters. With the server gone, opening the gate lets handlers still held in
    // "/wait" run to their end, instead of being woken by the next test's emission. The event loop
    // then gets a turn for continuations that are queued. The fields are cleared last, because a
    // handler resumed after that could set _streamEnded for the following test.
    _server.reset();
    emit _gate.opened();
    QCoreApplication::processEvents();
    _requests.clear();
    _waiting.reset();
    _stream.reset();
    _streamEnded = false;
    _refusal.clear();
}

void TestHttpTransport::copiesTheRequestAsSent_data() {
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");

    QTest::newRow("upper-case method")
        << QByteArray("GET /api/orders HTTP/1.1") << u"GET"_s << u"/api/orders"_s << QString();
    QTest::newRow("lower-case method")
        << QByteArray("get /api/orders HTTP/1.1") << u"get"_s << u"/api/orders"_s << QString();
    QTest::newRow("unknown method") << QByteArray("BREW /pot HTTP/1.1") << u"BREW"_s << u"/pot"_s
                                    << QString();
    // Path and query are handed on undecoded: "%20" stays three characters, and so does "%26" in
    // the query row below, where decoding it early would turn it into a separator.
    QTest::newRow("percent-escape kept")
        << QByteArray("PUT /api/orders/a%20b HTTP/1.1") << u"PUT"_s << u"/api/orders/a%20b"_s << QString();
    QTest::newRow("trailing slash kept")
        << QByteArray("GET /api/orders/ HTTP/1.1") << u"GET"_s << u"/api/orders/"_s << QString();
    QTest::newRow("raw query") << QByteArray("GET /api/orders?status=new&q=a+b%26c HTTP/1.1") << u"GET"_s
                               << u"/api/orders"_s << u"status=new&q=a+b%26c"_s;
    // QString compares a null and an empty string as equal, so this row does not tell "/x?" from
    // "/x"; both have an empty query.
    QTest::newRow("empty query") << QByteArray("GET /x? HTTP/1.1") << u"GET"_s << u"/x"_s << QString();
    // Scheme, host and port of an absolute target are dropped and not checked: the port named here
    // need not be the one the server listens on.
    QTest::newRow("absolute form") << QByteArray("GET http://localhost:9999/api/health?x=1 HTTP/1.1")
                                   << u"GET"_s << u"/api/health"_s << u"x=1"_s;
    // A line break left over in front of a request line is skipped instead of being taken for an
    // empty request.
    QTest::newRow("blank line before the request")
        << QByteArray("\r\nOPTIONS /api/orders HTTP/1.1") << u"OPTIONS"_s << u"/api/orders"_s << QString();
}

void TestHttpTransport::copiesTheRequestAsSent() {
    QFETCH(QByteArray, requestLine);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);

    auto client = connectClient();
    // The rows hold the request line without its line break; this adds it, one header field and
    // the blank line that ends the head.
    client->write(requestLine + "\r\nHost: localhost\r\n\r\n");
    QVERIFY(client->waitForResponses(1));
    QCOMPARE(int(_requests.size()), 1);
    const HttpRequest &request = _requests.first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.query, query);
    QCOMPARE(request.body, QByteArray());
    // Holds because the server listens on the IPv4 loopback address, from which the client's
    // connection also comes.
    QCOMPARE(request.peerAddress, QHostAddress(QHostAddress::LocalHost));
}

void TestHttpTransport::looksUpHeadersWithoutLetterCase() {
    auto client = connectClient();
    // The blanks around "secret" test that values are trimmed at both ends, and the capitals of
    // AUTHORIZATION that names match in any letter case.
    client->write("GET / HTTP/1.1\r\nX-Api-Key:  secret  \r\nAUTHORIZATION: Bearer token\r\n\r\n");
    QVERIFY(client->waitForResponses(1));
    const HttpHeaders &headers = _requests.first().headers;
    QCOMPARE(headers.value("x-api-key"), QByteArray("secret"));
    QCOMPARE(headers.value("X-API-KEY"), QByteArray("secret"));
    QCOMPARE(headers.value("Authorization"), QByteArray("Bearer token"));
    QVERIFY(!headers.contains("content-type"));
    // A missing field reads as an empty value, so value() cannot tell it from a field sent empty;
    // contains(), checked just before, can.
    QCOMPARE(headers.value("content-type"), QByteArray());
}

void TestHttpTransport::readsBodies_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("content length") << QByteArray("POST /b HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello")
                                    << QByteArray("hello");
    // Chunk sizes are hexadecimal and count the data without its line break: 5 for "hello", 6 for
    // " world" with its blank, then 0 to end the body, which gives 11 bytes in all.
    QTest::newRow("chunked") << QByteArray("POST /b HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
                             << QByteArray("hello world");
    // Neither the ";x=y" after the size nor the X-T field after the last chunk may end up in the
    // body.
    QTest::newRow("chunked with extension and trailer")
        << QByteArray(
               "PUT /b HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n0\r\nX-T: 1\r\n\r\n")
        << QByteArray("hello");
    QTest::newRow("no body") << QByteArray("DELETE /b HTTP/1.1\r\n\r\n") << QByteArray();
    QTest::newRow("delete with a body")
        << QByteArray("DELETE /b HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}") << QByteArray("{}");
    // 5242880 bytes, which arrive over many reads and must be accepted under the default limits,
    // as init() sets none.
    const QByteArray import(5 * 1024 * 1024, 'x');
    QTest::newRow("five megabytes") << "POST /api/items HTTP/1.1\r\nContent-Length: " +
                                           QByteArray::number(import.size()) + "\r\n\r\n" + import
                                    << import;
}

void TestHttpTransport::readsBodies() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, body);

    auto client = connectClient();
    client->write(request);
    QVERIFY(client->waitForResponses(1));
    QCOMPARE(client->responses().first().statusCode, 200);
    // Exactly one request: bytes of a body taken for the start of another request would show up
    // here or as an error.
    QCOMPARE(int(_requests.size()), 1);
    QCOMPARE(_requests.first().body, body);
}

// The library underneath sees the stream in whatever pieces the network gives; a request cut anywhere,
// even inside the method token, must come out the same.
void TestHttpTransport::parsesTheSameInPieces() {
    // Three requests back to back, with the three ways a body can be framed: a declared length,
    // chunks, and none at all. The line break in front and the lower-case method are there to be
    // cut as well.
    const QByteArray stream = "\r\nget /a?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc"
                              "POST /b HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n"
                              "BREW /c HTTP/1.1\r\n\r\n";
    // Feeds the whole stream in pieces of the given size, the last one shorter if need be, to a
    // new parser and collects the finished requests.
    const auto parseInPieces = [&stream](qsizetype pieceSize) {
        HttpRequestParser parser;
        QList<HttpRequest> requests;
        for (qsizetype start = 0; start < stream.size(); start += pieceSize) {
            QByteArrayView piece =
                QByteArrayView(stream).sliced(start, std::min(pieceSize, stream.size() - start));
            // One piece can hold the end of a request and the start of the next, so the part that
            // parse() did not consume is offered again. The loop relies on parse() to move forward
            // at each call.
            while (!piece.isEmpty()) {
                qsizetype consumed = 0;
                const auto step = parser.parse(piece, consumed);
                piece = piece.sliced(consumed);
                // The finished request is taken out before parsing goes on, as the bytes that
                // follow belong to another one.
                if (step == HttpRequestParser::Step::RequestReady)
                    requests.append(parser.takeRequest());
                // An empty list stands for failure. It cannot be taken for success, because the
                // result is compared with three requests.
                if (step == HttpRequestParser::Step::Failed)
                    return QList<HttpRequest>();
            }
        }
        return requests;
    };

    // The stream in one piece is the reference. It is checked by itself first, or a parser that
    // fails the same way for every size would pass the comparisons below.
    const QList<HttpRequest> whole = parseInPieces(stream.size());
    QCOMPARE(int(whole.size()), 3);
    QCOMPARE(whole[0].method, u"get"_s);
    QCOMPARE(whole[1].body, QByteArray("hi"));
    QCOMPARE(whole[2].method, u"BREW"_s);
    // Size 1 cuts between any two bytes, so also between CR and LF and inside a chunk size. Size 7
    // leaves several bytes in each piece and moves the cuts to other places in each request.
    QCOMPARE(parseInPieces(1), whole);
    QCOMPARE(parseInPieces(7), whole);
}

void TestHttpTransport::addsCorsAndOneContentLength() {
    auto client = connectClient();
    client->write("GET /own-length HTTP/1.1\r\n\r\n");
    QVERIFY(client->waitForResponses(1));
    const RawHttpResponse &response = client->responses().first();
    QCOMPARE(response.statusCode, 201);
    QCOMPARE(response.body, QByteArray("abc"));
    // value() alone would hide a field sent twice, so the fields are counted, with names compared
    // regardless of letter case.
    const auto count = [&response](QByteArrayView name) {
        return int(std::count_if(
            response.headers.fields().cbegin(), response.headers.fields().cend(),
            [name](const HttpHeaders::Field &field) { return HttpHeaders::sameName(field.first, name); }));
    };
    QCOMPARE(count("Content-Length"), 1);
    // The length of "abc", not the 999 that the handler gave.
    QCOMPARE(response.headers.value("Content-Length"), QByteArray("3"));
    QCOMPARE(count("Access-Control-Allow-Origin"), 1);
    QCOMPARE(response.headers.value("Access-Control-Allow-Origin"), QByteArray("*"));
    QCOMPARE(response.headers.value("Access-Control-Allow-Methods"),
             QByteArray("GET, POST, PUT, DELETE, OPTIONS"));
    QCOMPARE(response.headers.value("Access-Control-Allow-Headers"),
             QByteArray("Content-Type, Authorization, x-api-key"));
    // Fields that the server does not set itself pass through from the handler unchanged.
    QCOMPARE(response.headers.value("Content-Type"), QByteArray("text/plain"));
}

// A body after the head of a HEAD answer would be read as the start of the next answer.
void TestHttpTransport::leavesTheBodyOutForHead() {
    auto client = connectClient();
    // The client has to be told beforehand which answer, counted from 0, has no body. The
    // Content-Length in its head would make it wait for 8 bytes and take them from the next
    // answer.
    client->expectNoBodyInAnswer(0);
    client->write("HEAD /h HTTP/1.1\r\n\r\nGET /g HTTP/1.1\r\n\r\n");
    QVERIFY(client->waitForResponses(2));
    // The length a GET would have had: the handler's "HEAD /h " is 4 + 1 + 2 + 1 = 8 bytes, though
    // none of them is sent.
    QCOMPARE(client->responses()[0].headers.value("Content-Length"), QByteArray("8"));
    QCOMPARE(client->responses()[0].body, QByteArray());
    QCOMPARE(client->responses()[1].body, QByteArray("GET /g "));
}

void TestHttpTransport::refusesSecondAnswer() {
    auto client = connectClient();
    // The request behind it shows that the refused send() left nothing on the connection: stray
    // bytes of "second" would stand in front of the next answer.
    client->write("GET /twice HTTP/1.1\r\n\r\nGET /next HTTP/1.1\r\n\r\n");
    QVERIFY(client->waitForResponses(2));
    QCOMPARE(client->responses()[0].body, QByteArray("first"));
    QCOMPARE(client->responses()[1].body, QByteArray("GET /next "));
    QCOMPARE(_refusal, u"The request was answered already"_s);
}

void TestHttpTransport::refusesHeaderWithLineBreak() {
    auto client = connectClient();
    client->write("GET /bad-header HTTP/1.1\r\n\r\n");
    QVERIFY(client->waitForResponses(1));
    QCOMPARE(client->responses()[0].body, QByteArray("clean"));
    QVERIFY(!client->responses()[0].headers.contains("Set-Cookie"));
    // The message names the field but leaves out its value, which holds the line break.
    QCOMPARE(_refusal, u"Invalid HTTP response header X-Name"_s);
}

void TestHttpTransport::answersForHandlerThatGaveNone_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("consoleLine");

    // An empty console line means that nothing may be printed: returning without an answer gives
    // the client a 500 but is not logged as an error.
    QTest::newRow("handler returned without answering") << QByteArray("/silent") << QString();
    QTest::newRow("handler failed")
        << QByteArray("/throw") << u"HttpConnection: Error in request handler: Exception: handler failed"_s;
    QTest::newRow("handler ran out of memory")
        << QByteArray("/exhaust") << u"HttpConnection: Error in request handler: Exception: std::bad_alloc"_s;
}

void TestHttpTransport::answersForHandlerThatGaveNone() {
    QFETCH(QByteArray, path);
    QFETCH(QString, consoleLine);

    // Created before the request is sent, so that a line printed while the handler runs is caught.
    ConsoleCapture console;
    auto client = connectClient();
    client->write("GET " + path + " HTTP/1.1\r\n\r\n");
    QVERIFY(client->waitForResponses(1));
    QCOMPARE(client->responses()[0].statusCode, 500);
    // The same body in all three rows: the text of the exception goes to the console and is kept
    // from the client.
    QCOMPARE(client->responses()[0].body, QByteArray(R"({"success":false,"error":"Internal Server Error"})"));
    QCOMPARE(client->responses()[0].headers.value("Content-Type"),
             QByteArray("application/json; charset=utf-8"));
    // The whole list is compared, so an additional line fails the test just as a missing one does.
    QCOMPARE(console.lines(), consoleLine.isEmpty() ? QStringList() : QStringList{consoleLine});
}

void TestHttpTransport::reusesKeepAliveConnection() {
    auto client = connectClient();
    client->write("GET /one HTTP/1.1\r\n\r\n");
    QVERIFY(client->waitForResponses(1));
    // Sent after the first answer was read, so this is plain reuse of an idle connection; requests
    // sent ahead are the subject of the next test.
    client->write("POST /two HTTP/1.1\r\nContent-Length: 1\r\n\r\nx");
    QVERIFY(client->waitForResponses(2));
    QCOMPARE(client->responses()[1].body, QByteArray("POST /two x"));
    // HTTP/1.1 connections stay open by default, so the server has nothing to announce.
    QVERIFY(!client->responses()[1].headers.contains("Connection"));
    QVERIFY(client->isConnected());
}

void TestHttpTransport::answersPipelinedRequestsInOrder() {
    auto client = connectClient();
    client->write("GET /wait HTTP/1.1\r\n\r\nGET /second HTTP/1.1\r\n\r\nGET /third HTTP/1.1\r\n\r\n");
    // All three handlers are entered while the first is still suspended: requests on one
    // connection are not handled one after another, just their answers are kept in order.
    QTRY_COMPARE_WITH_TIMEOUT(int(_requests.size()), 3, 5000);

    // The later two are answered already. A full exchange on another connection gives their bytes
    // time to arrive, if they had been let out ahead of the first answer.
    auto probe = connectClient();
    probe->write("GET /probe HTTP/1.1\r\n\r\n");
    QVERIFY(probe->waitForResponses(1));
    // Compares raw bytes, so even part of an answer sent too early would be noticed.
    QCOMPARE(client->received(), QByteArray());

    emit _gate.opened();
    QVERIFY(client->waitForResponses(3));
    QCOMPARE(client->responses()[0].body, QByteArray("waited"));
    QCOMPARE(client->responses()[1].body, QByteArray("GET /second "));
    QCOMPARE(client->responses()[2].body, QByteArray("GET /third "));
}

// A peer that pipelines without end must not make the server hold one answer per request it sent.
void TestHttpTransport::holdsBackRequestsPastTheQueueLimit() {
    // Two requests of a connection may be unanswered on the wire at a time. "/wait" and "/b" fill
    // the queue, as "/b" is answered at once but cannot go out before "/wait".
    const auto server = makeServer({.maxQueuedRequests = 2});
    auto client = connectClient(*server);
    client->write(
        "GET /wait HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\nGET /c HTTP/1.1\r\n\r\nGET /d HTTP/1.1\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(int(_requests.size()), 2, 5000);

    auto probe = connectClient(*server);
    probe->write("GET /probe HTTP/1.1\r\n\r\n");
    QVERIFY(probe->waitForResponses(1));
    // The two from before and the probe. It would be 4 or 5 had "/c" or "/d" been let in. That the
    // probe was served at all shows that the limit counts per connection and not for the whole
    // server.
    QCOMPARE(int(_requests.size()), 3);

    emit _gate.opened();
    // Once the first answers have left, the held requests are taken up without any new bytes from
    // the client, which sent everything at the start.
    QVERIFY(client->waitForResponses(4));
    QCOMPARE(client->responses()[0].body, QByteArray("waited"));
    QCOMPARE(client->responses()[3].body, QByteArray("GET /d "));
}

void TestHttpTransport::closesAfterAnswer_data() {
    QTest::addColumn<QByteArray>("firstRequest");
    QTest::addColumn<bool>("closes");

    QTest::newRow("HTTP/1.1 with Connection: close")
        << QByteArray("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n") << true;
    QTest::newRow("HTTP/1.0") << QByteArray("GET /a HTTP/1.0\r\n\r\n") << true;
    // The wish for keep-alive is not granted: an HTTP/1.0 connection is closed after its answer in
    // either case.
    QTest::newRow("HTTP/1.0 asking for keep-alive")
        << QByteArray("GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << true;
    QTest::newRow("HTTP/1.1 stays open") << QByteArray("GET /a HTTP/1.1\r\n\r\n") << false;
}

void TestHttpTransport::closesAfterAnswer() {
    QFETCH(QByteArray, firstRequest);
    QFETCH(bool, closes);

    auto client = connectClient();
    // Both requests go out in one write, so the second has reached the server's side even where
    // the first one closes the connection.
    client->write(firstRequest + "GET /b HTTP/1.1\r\n\r\n");
    QVERIFY(client->waitForResponses(closes ? 1 : 2));
    QCOMPARE(client->responses()[0].headers.value("Connection"), closes ? QByteArray("close") : QByteArray());
    if (closes) {
        // The counts are checked after the connection ended, when no late answer can arrive any
        // more. The second request must have been dropped without reaching the handler.
        QVERIFY(client->waitForDisconnected());
        QCOMPARE(int(client->responses().size()), 1);
        QCOMPARE(int(_requests.size()), 1);
    } else {
        QCOMPARE(client->responses()[1].body, QByteArray("GET /b "));
        QVERIFY(client->isConnected());
    }
}

void TestHttpTransport::answersContinueBeforeBody() {
    auto client = connectClient();
    client->write("POST /orders HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    // The client counts the interim answer as one of its responses, so the final answer below has
    // index 1.
    QVERIFY(client->waitForResponses(1));
    // Exact bytes: the interim answer carries no CORS fields and no length, unlike the final ones.
    QCOMPARE(client->received(), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    // The handler is called with the complete body, so it must not have been entered while the 5
    // bytes are missing.
    QVERIFY(_requests.isEmpty());

    client->write("hello");
    QVERIFY(client->waitForResponses(2));
    QCOMPARE(client->responses()[1].statusCode, 200);
    QCOMPARE(client->responses()[1].body, QByteArray("POST /orders hello"));
}

void TestHttpTransport::servesOthersWhenClientLeavesMidRequest() {
    auto leaving = connectClient();
    // Sends 3 of the 100 bytes it declared, so the server is still waiting for the body when the
    // connection breaks.
    leaving->write("POST /cut HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc");
    leaving->abort();

    auto staying = connectClient();
    staying->write("GET /after HTTP/1.1\r\n\r\n");
    QVERIFY(staying->waitForResponses(1));
    QCOMPARE(staying->responses()[0].body, QByteArray("GET /after "));
    // Just "/after" is recorded: a request whose body was cut off does not reach the handler.
    QCOMPARE(int(_requests.size()), 1);
}

// A client that closes reads like one that only shut its sending side down (both end its input), so
// its answer is still written; then the connection closes, and nobody else waits for it.
void TestHttpTransport::dropsAnswerForClientThatLeft() {
    auto leaving = connectClient();
    leaving->write("GET /wait HTTP/1.1\r\n\r\n");
    // Without this wait the connection could break before the request was read, and the test would
    // pass or fail by timing.
    QTRY_VERIFY_WITH_TIMEOUT(_waiting != nullptr, 5000);
    leaving->abort();

    emit _gate.opened();
    // Answered and done are separate states: the first holds once the handler has called send(),
    // the second once the connection has finished with the answer.
    QTRY_VERIFY_WITH_TIMEOUT(_waiting->isAnswered(), 5000);
    QCOMPARE(_waiting->statusCode(), 200);
    QTRY_VERIFY_WITH_TIMEOUT(_waiting->isDone(), 5000);

    auto staying = connectClient();
    staying->write("GET /after HTTP/1.1\r\n\r\n");
    QVERIFY(staying->waitForResponses(1));
}

// A body many times the socket's slice is handed over as the peer takes it: while the peer does not
// read, most of it is still the writer's, and the answer is not complete; the next answer on the
// connection waits for it, and every byte arrives in order.
void TestHttpTransport::writesLargeBodyAsThePeerReads() {
    // A bare socket, because the test has to control how much of the answer is taken in.
    QTcpSocket slow;
    // Qt stops taking bytes from the system once this much is unread, so the server's side backs up.
    slow.setReadBufferSize(64 * 1024);
    slow.connectToHost(QHostAddress::LocalHost, _server->port());
    QVERIFY(slow.waitForConnected(5000));
    slow.write("GET /large HTTP/1.1\r\n\r\nGET /after HTTP/1.1\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(int(_requests.size()), 2, 5000);
    // A whole exchange on another connection: the server's loop turned while the slow peer read nothing.
    auto probe = connectClient();
    probe->write("GET /probe HTTP/1.1\r\n\r\n");
    QVERIFY(probe->waitForResponses(1));
    QVERIFY(!_waiting->isDone());
    // The handler's sendInPieces() returned long ago, yet less than the 31457297 bytes of the body
    // have been handed over.
    QVERIFY(_waiting->bytesWritten() < largeBody.size());

    // Zero lifts the limit, so the socket takes in everything again and the server can go on
    // writing.
    slow.setReadBufferSize(0);
    QByteArray received;
    const QByteArray end = "GET /after ";
    // The macro evaluates its expression again at every try, and each time appends what has come
    // since. The text waited for is the body of the second answer, so the whole of the first one
    // is in by then.
    QTRY_VERIFY_WITH_TIMEOUT((received += slow.readAll()).endsWith(end), 20000);
    QVERIFY(_waiting->isDone());
    // The first blank line ends the head; 4 is the length of the two line breaks.
    const qsizetype bodyAt = received.indexOf("\r\n\r\n") + 4;
    QVERIFY(received.left(bodyAt).contains("Content-Length: " + QByteArray::number(largeBody.size())));
    QVERIFY(received.mid(bodyAt, largeBody.size()) == largeBody);
    // The next answer starts directly behind the last byte of the body, with nothing left out or
    // added between them.
    QVERIFY(received.mid(bodyAt + largeBody.size()).startsWith("HTTP/1.1 200"));
}

// A peer that leaves in the middle of a large body makes the answer done, and the rest is dropped.
void TestHttpTransport::dropsLargeBodyOfPeerThatLeft() {
    QTcpSocket leaving;
    leaving.setReadBufferSize(64 * 1024);
    leaving.connectToHost(QHostAddress::LocalHost, _server->port());
    QVERIFY(leaving.waitForConnected(5000));
    leaving.write("GET /large HTTP/1.1\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(_waiting != nullptr, 5000);
    // With the client's buffer limited to 65536 bytes the body cannot have been finished yet, so
    // what ends it below is the peer leaving.
    QVERIFY(!_waiting->isDone());
    leaving.abort();
    QTRY_VERIFY_WITH_TIMEOUT(_waiting->isDone(), 5000);
    // Done does not mean complete: the writer reports the same state here as after a full body,
    // and the count of bytes tells the two apart.
    QVERIFY(_waiting->bytesWritten() < largeBody.size());

    auto staying = connectClient();
    staying->write("GET /after HTTP/1.1\r\n\r\n");
    QVERIFY(staying->waitForResponses(1));
}

// A client may shut its sending side down after its request: it still reads the answer, then the
// server closes.
void TestHttpTransport::answersClientThatFinishedSending() {
    auto finished = connectClient();
    finished->write("GET /wait HTTP/1.1\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(_waiting != nullptr, 5000);
    finished->finishSending();
    // A request of another client after the end has come in, so the server has seen the end by now.
    auto other = connectClient();
    other->write("GET /other HTTP/1.1\r\n\r\n");
    QVERIFY(other->waitForResponses(1));
    // Had the server taken the end of input for a client that left, the writer would be done by
    // now and the answer lost.
    QVERIFY(!_waiting->isDone());

    emit _gate.opened();
    QVERIFY(finished->waitForResponses(1));
    QCOMPARE(finished->responses()[0].statusCode, 200);
    QCOMPARE(finished->responses()[0].body, QByteArray("waited"));
    QVERIFY(finished->waitForDisconnected());
}

void TestHttpTransport::streamsUntilPeerLeaves() {
    auto subscriber = connectClient();
    subscriber->write("GET /stream HTTP/1.1\r\n\r\n");
    // A stream's answer does not end by itself, so the test waits for text in the body instead of
    // for a complete response.
    QVERIFY(subscriber->waitForBodyText("retry: 3000\n\n"));
    const RawHttpResponse &head = subscriber->responses().first();
    QCOMPARE(head.statusCode, 200);
    QCOMPARE(head.headers.value("Content-Type"), QByteArray("text/event-stream"));
    // The length is unknown when the head is sent, so chunks mark the body's parts and a
    // Content-Length would contradict them.
    QCOMPARE(head.headers.value("Transfer-Encoding"), QByteArray("chunked"));
    QVERIFY(!head.headers.contains("Content-Length"));
    QVERIFY(!head.headers.contains("Connection"));

    QVERIFY(_stream->writeToStream("event: snapshot\ndata: {}\n\n"));
    QVERIFY(subscriber->waitForBodyText("event: snapshot\ndata: {}\n\n"));

    // The stream's handler waits without holding up anyone else.
    auto other = connectClient();
    other->write("GET /other HTTP/1.1\r\n\r\n");
    QVERIFY(other->waitForResponses(1));
    QVERIFY(!_streamEnded);

    subscriber->abort();
    QTRY_VERIFY_WITH_TIMEOUT(_streamEnded, 5000);
    // Writing to a finished stream returns false instead of throwing, so a sender can use the
    // result to drop the subscriber.
    QVERIFY(!_stream->writeToStream("event: snapshot\ndata: {}\n\n"));
}

void TestHttpTransport::dropsStreamPeerThatFallsBehind() {
    const auto server = makeServer({.maxStreamBacklogBytes = 1000});
    auto subscriber = connectClient(*server);
    subscriber->write("GET /stream HTTP/1.1\r\n\r\n");
    QVERIFY(subscriber->waitForBodyText("retry: 3000"));

    // Nothing is sent before the event loop runs again, so the first piece is still unread.
    QVERIFY(_stream->writeToStream(QByteArray(4000, 'x')));
    // The 4000 bytes were accepted although the limit is 1000; it is the next write that finds too
    // much still unsent and gives the peer up. A single large piece therefore does not end a
    // stream whose reader keeps up.
    QVERIFY(!_stream->writeToStream("more"));
    // The writer is done at once, before the event loop has run, while the client notices the
    // closing later.
    QVERIFY(_stream->isDone());
    QVERIFY(subscriber->waitForDisconnected());
    QTRY_VERIFY_WITH_TIMEOUT(_streamEnded, 5000);
}

void TestHttpTransport::stopClosesEverythingAndStartsAgain() {
    auto idle = connectClient();
    idle->write("GET /idle HTTP/1.1\r\n\r\n");
    QVERIFY(idle->waitForResponses(1));
    auto subscriber = connectClient();
    subscriber->write("GET /stream HTTP/1.1\r\n\r\n");
    QVERIFY(subscriber->waitForBodyText("retry: 3000"));

    // Two kinds of connection are open here: one idle between requests and one in the middle of an
    // answer. Both must be closed.
    _server->stop();
    QVERIFY(!_server->isListening());
    QVERIFY(idle->waitForDisconnected());
    QVERIFY(subscriber->waitForDisconnected());
    // The handler has to be resumed as well, or its coroutine would stay suspended with its writer
    // after the stop.
    QTRY_VERIFY_WITH_TIMEOUT(_streamEnded, 5000);
    QVERIFY(!_stream->writeToStream("late"));

    // The same object can listen again. The system may give it another port, which connectClient()
    // reads anew.
    QVERIFY(_server->listen(QHostAddress::LocalHost, 0));
    auto client = connectClient();
    client->write("GET /again HTTP/1.1\r\n\r\n");
    QVERIFY(client->waitForResponses(1));
    QCOMPARE(client->responses()[0].body, QByteArray("GET /again "));
}

// The sizes in these rows fit the limits set in the test function: 1024 bytes for the head and
// 1000 for the body.
void TestHttpTransport::refusesOversizeAndMalformedRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("error");

    // The limit covers the head as a whole: too long a field, target or method gives the same 431
    // in this and the next two rows, also when no line is complete yet.
    QTest::newRow("header fields past the limit")
        << "GET / HTTP/1.1\r\nX-Big: " + QByteArray(2000, 'a') + "\r\n\r\n"
        << 431 << QByteArray("Request Header Fields Too Large");
    QTest::newRow("request target past the limit") << "GET /" + QByteArray(2000, 'a') + " HTTP/1.1\r\n\r\n"
                                                   << 431 << QByteArray("Request Header Fields Too Large");
    QTest::newRow("method token past the limit") << QByteArray(2000, 'A') + " / HTTP/1.1\r\n\r\n"
                                                 << 431 << QByteArray("Request Header Fields Too Large");
    // Refused from the declared 1001 bytes alone, before any body was sent. The 413 must be the
    // first answer, so the client is not told to continue beforehand.
    QTest::newRow("declared body past the limit")
        << QByteArray("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1001\r\n\r\n") << 413
        << QByteArray("Payload Too Large");
    // 3e8 is hexadecimal for 1000, which just fits. The one byte of the second chunk makes it
    // 1001, so the sum over the chunks is what counts.
    QTest::newRow("chunked body past the limit")
        << "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" + QByteArray(1000, 'b') +
               "\r\n1\r\nb\r\n0\r\n\r\n"
        << 413 << QByteArray("Payload Too Large");
    QTest::newRow("separator in the method")
        << QByteArray("GE(T / HTTP/1.1\r\n\r\n") << 400 << QByteArray("Bad Request");
    // The number must fill the whole value; reading just the leading 12 would put the end of the
    // body in the wrong place.
    QTest::newRow("content length not a number")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n") << 400 << QByteArray("Bad Request");
    QTest::newRow("two content lengths")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab") << 400
        << QByteArray("Bad Request");
    // Two framings that disagree about where the body ends: 3 bytes by the length, none by the
    // chunks. The request is refused instead of one being preferred.
    QTest::newRow("length and chunked together")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << 400 << QByteArray("Bad Request");
    QTest::newRow("transfer coding other than chunked")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nab") << 400
        << QByteArray("Bad Request");
    // A well-formed version that is not supported gives 505, while a malformed one, as in some of
    // the following rows, gives 400.
    QTest::newRow("not HTTP/1") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505
                                << QByteArray("HTTP Version Not Supported");
    QTest::newRow("a protocol name other than HTTP")
        << QByteArray("GET / HTTX/1.1\r\n\r\n") << 400 << QByteArray("Bad Request");
    QTest::newRow("the protocol name in lower case")
        << QByteArray("GET / http/1.1\r\n\r\n") << 400 << QByteArray("Bad Request");
    QTest::newRow("a minor version other than 0 and 1")
        << QByteArray("GET / HTTP/1.9\r\n\r\n") << 505 << QByteArray("HTTP Version Not Supported");
    // Major and minor version are one digit each, so this is malformed rather than version 1.1 or
    // an unsupported one.
    QTest::newRow("a version of two digits")
        << QByteArray("GET / HTTP/1.10\r\n\r\n") << 400 << QByteArray("Bad Request");
    QTest::newRow("no version, as in HTTP/0.9")
        << QByteArray("GET /\r\n\r\n") << 505 << QByteArray("HTTP Version Not Supported");
    QTest::newRow("a blank before a header's colon")
        << QByteArray("GET / HTTP/1.1\r\nHost : localhost\r\n\r\n") << 400 << QByteArray("Bad Request");
    QTest::newRow("a folded header line")
        << QByteArray("GET / HTTP/1.1\r\nX-Note: one\r\n two\r\n\r\n") << 400 << QByteArray("Bad Request");
    // Lines must end in CR and LF. This row and the next two leave the CR out at three places:
    // after the request line, after a field and in the blank line.
    QTest::newRow("a line feed alone after the request line")
        << QByteArray("GET / HTTP/1.1\nHost: localhost\r\n\r\n") << 400 << QByteArray("Bad Request");
    QTest::newRow("a line feed alone after a header")
        << QByteArray("GET / HTTP/1.1\r\nHost: localhost\n\r\n") << 400 << QByteArray("Bad Request");
    QTest::newRow("a line feed alone ending the head")
        << QByteArray("GET / HTTP/1.1\r\nHost: localhost\r\n\n") << 400 << QByteArray("Bad Request");
    // The length is given because the data holds zero bytes; without it the array would end before
    // the first of them, after 4 bytes.
    QTest::newRow("binary noise") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) << 400
                                  << QByteArray("Bad Request");
}

void TestHttpTransport::refusesOversizeAndMalformedRequests() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, error);

    // Small limits keep the rows short. The server from init() runs alongside but gets no request
    // here.
    const auto server = makeServer({.maxHeadBytes = 1024, .maxBodyBytes = 1000});
    auto client = connectClient(*server);
    client->write(request);
    QVERIFY(client->waitForResponses(1));
    const RawHttpResponse &response = client->responses().first();
    QCOMPARE(response.statusCode, status);
    QCOMPARE(response.body, R"({"success":false,"error":")" + error + R"("})");
    // After such a request the start of the next one cannot be found reliably, so the connection
    // is given up instead of being reused.
    QCOMPARE(response.headers.value("Connection"), QByteArray("close"));
    // Answers that the server gives without calling a handler carry the CORS fields too, so that a
    // script in a browser can read the error.
    QCOMPARE(response.headers.value("Access-Control-Allow-Origin"), QByteArray("*"));
    QVERIFY(client->waitForDisconnected());
    // None of these requests may reach the handler, not even those whose head was complete and
    // correct.
    QVERIFY(_requests.isEmpty());
}

void TestHttpTransport::reportsBindError() {
    HttpServerAdapter second(
        [](HttpRequest, std::shared_ptr<HttpResponseWriter>) -> QCoro::Task<> { co_return; });
    // The port is in use by the server that init() started, which makes the failure certain
    // without a fixed port number.
    QVERIFY(!second.listen(QHostAddress::LocalHost, _server->port()));
    QVERIFY(!second.isListening());
    QCOMPARE(second.port(), quint16(0));
    QCOMPARE(second.bindError(), QAbstractSocket::AddressInUseError);
    QCOMPARE(second.bindErrorName(), u"AddressInUseError"_s);
    // The wording comes from the system and can differ between platforms, so it is just checked to
    // be there.
    QVERIFY(!second.bindErrorText().isEmpty());
}

void TestHttpTransport::decodesQueryParameters_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // The expected pairs are sorted by name, because the map they are read from iterates in key
    // order: "limit" comes before "status".
    QTest::newRow("plain pairs") << u"status=new&limit=5"_s << QStringList{u"limit=5"_s, u"status=new"_s};
    QTest::newRow("plus is a blank") << u"q=a+b"_s << QStringList{u"q=a b"_s};
    // A plus has to become a blank before the escapes are decoded; the other way round, "%2B"
    // would turn into a plus and then into a blank.
    QTest::newRow("escaped plus stays a plus") << u"q=a%2Bb"_s << QStringList{u"q=a+b"_s};
    QTest::newRow("escapes are UTF-8") << u"name=%D7%A9%D7%9C%D7%95%D7%9D"_s << QStringList{u"name=שלום"_s};
    QTest::newRow("escaped names") << u"a%20b=c"_s << QStringList{u"a b=c"_s};
    QTest::newRow("name without value") << u"flag&x=1"_s << QStringList{u"flag="_s, u"x=1"_s};
    // The first equals sign separates name and value, here "f" and "a=b"; later ones belong to the
    // value.
    QTest::newRow("value holding an equals sign") << u"f=a=b"_s << QStringList{u"f=a=b"_s};
    // Splitting at "&" gives two empty pieces, "=v", "x=1" and another empty piece. Only "x=1" has
    // a name, so it alone remains.
    QTest::newRow("empty pieces and empty names skipped") << u"&&=v&x=1&"_s << QStringList{u"x=1"_s};
    QTest::newRow("last of a repeated name") << u"x=1&x=2"_s << QStringList{u"x=2"_s};
    // A percent sign without two hexadecimal digits behind it stays as it is, and the query is not
    // refused for it.
    QTest::newRow("malformed escape kept") << u"x=100%&y=%zz"_s << QStringList{u"x=100%"_s, u"y=%zz"_s};
    // Unlike decodeUtf8Strict() below, the query decoder puts a replacement character where bytes
    // are not UTF-8 and does not throw.
    QTest::newRow("escape that is no UTF-8") << u"x=%FF"_s << QStringList{u"x=\uFFFD"_s};
    QTest::newRow("empty query") << QString() << QStringList();
}

void TestHttpTransport::decodesQueryParameters() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);

    QStringList pairs;
    const QMap<QString, QString> parameters = parseQueryParameters(query);
    // Rebuilt as "name=value", so a name without a value shows as "flag=" and the two lists can be
    // compared directly.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        pairs.append(it.key() + u'=' + it.value());
    QCOMPARE(pairs, expected);
}

// In the rows marked invalid the text column is a filler: decoding is expected to throw before it
// is compared.
void TestHttpTransport::decodesUtf8Strictly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ASCII") << QByteArray(R"({"a":1})") << uR"({"a":1})"_s << true;
    QTest::newRow("Hebrew") << QByteArray("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d") << u"שלום"_s << true;
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x8d\x95") << u"🍕"_s << true;
    // The mark is part of the text and must not be swallowed, as many decoders do by default.
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbfx") << u"\uFEFFx"_s << true;
    QTest::newRow("empty") << QByteArray() << QString() << true;
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << QString() << false;
    // Two bytes for a character that fits in one. UTF-8 allows just the shortest form, so this is
    // refused although it could be computed.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QString() << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QString() << false;
    // The last byte announces one more that is missing. The valid "ok" in front is not returned as
    // a partial result.
    QTest::newRow("sequence cut at the end") << QByteArray("ok\xd7") << QString() << false;
}

void TestHttpTransport::decodesUtf8Strictly() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, valid);

    // Both ways out check the flag: an invalid row that decodes fails in the try block, and a
    // valid row that throws fails in the catch block. An error of another type is not caught here.
    try {
        QCOMPARE(decodeUtf8Strict(bytes), text);
        QVERIFY(valid);
    } catch (const FormatError &error) {
        QVERIFY(!valid);
        QCOMPARE(error.text(), u"FormatException: Invalid UTF-8 text"_s);
    }
}

// The classes with Q_OBJECT are defined in a source file, so the code that moc generates for them
// has to be included here, after their definitions; otherwise linking would fail.
KORDAL_TEST_MAIN(TestHttpTransport)
#include "tst_http_transport.moc"
