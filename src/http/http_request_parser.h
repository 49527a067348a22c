#pragma once

#include "http/http_headers.h"
#include "http/http_limits.h"
#include "http/http_request.h"

#include <QByteArrayView>

#include <cstddef>
#include <memory>

struct http_parser;
struct http_parser_settings;

// Splits the bytes of one connection into requests (HTTP/1.0 and 1.1, bodies by Content-Length or
// chunked). The head is held to RFC 9112 where the library underneath is lenient: the version is
// exactly "HTTP/1.0" or "HTTP/1.1" (another "HTTP/d.d" is 505, anything else 400), every line ends in
// CR LF, a field name is a token directly followed by its colon, and no line is folded (400). It stops after
// the head of each request, so that an interim "100 Continue" can go out before the body, and after each
// whole request. The method token is read here, not by the http-parser library underneath: that library
// refuses every token but the upper-case methods it lists, and a lower-case or unknown method must still
// reach the route table (which answers it 404).
class HttpRequestParser {
public:
    enum class Step {
        NeedMoreData, // every byte given was used
        HeadReady,    // the request line and header fields are read: request() holds them
        RequestReady, // the whole request is read: takeRequest() gives it
        Failed,       // not a request we take: failureStatus() is the status to answer, then close
    };

    explicit HttpRequestParser(const HttpLimits &limits = {});
    ~HttpRequestParser();
    HttpRequestParser(const HttpRequestParser &) = delete;
    HttpRequestParser &operator=(const HttpRequestParser &) = delete;

    // Reads from the start of data up to the next step; `consumed` tells how many bytes it used. The
    // caller gives the rest (and what arrives later) to the next call. Once failed, it stays failed.
    Step parse(QByteArrayView data, qsizetype &consumed);

    // The head of the request being read, from HeadReady on.
    const HttpRequest &request() const { return _request; }
    // Whether the connection may carry another request after this one: HTTP/1.1 without
    // "Connection: close" and without an upgrade.
    bool keepAlive() const { return _keepAlive; }
    // HTTP/1.1 with "Expect: 100-continue" and a body to come.
    bool expectsContinue() const { return _expectsContinue; }
    bool isHttp10() const { return _http10; }

    // After RequestReady: the whole request (without peer address, which the connection knows).
    HttpRequest takeRequest();

    // After Failed: 400 (malformed; an HTTP/1.1 request without Host, any with two), 413 (body too large),
    // 431 (head too large), 501 (a transfer coding besides chunked) or 505 (not HTTP/1.x).
    int failureStatus() const { return _failureStatus; }

private:
    static const http_parser_settings &librarySettings();
    static int onUrl(http_parser *parser, const char *at, std::size_t length);
    static int onHeaderField(http_parser *parser, const char *at, std::size_t length);
    static int onHeaderValue(http_parser *parser, const char *at, std::size_t length);
    static int onHeadersComplete(http_parser *parser);
    static int onBody(http_parser *parser, const char *at, std::size_t length);
    static int onMessageComplete(http_parser *parser);

    // Where the head's own check stands: in the request line (after the method), at the start of a
    // header line, in a field name, in a field value, after the blank line's CR, or past the head.
    enum class HeadScan { RequestLine, LineStart, Name, Value, FinalLineFeed, Done };

    qsizetype readMethod(QByteArrayView data);
    [[nodiscard]] bool scanHead(QByteArrayView consumed);
    [[nodiscard]] bool checkRequestLine();
    Step runLibrary(QByteArrayView data, qsizetype &consumed);
    [[nodiscard]] bool countHeadBytes(qsizetype count);
    void fail(int status);
    [[nodiscard]] int framingRefusal(bool http11) const;
    void finishHead();

    const HttpLimits _limits;
    std::unique_ptr<http_parser> _parser;
    Step _stepReached = Step::NeedMoreData;
    bool _atMessageStart = true;
    QByteArray _method;
    QByteArray _target;
    QList<HttpHeaders::Field> _fields;
    bool _lastDataWasValue = false;
    HeadScan _headScan = HeadScan::RequestLine;
    char _previousHeadByte = 0;
    QByteArray _requestLine;
    qsizetype _headBytes = 0;
    HttpRequest _request;
    HttpRequest _finished;
    bool _keepAlive = false;
    bool _expectsContinue = false;
    bool _http10 = false;
    int _failureStatus = 0;
};
