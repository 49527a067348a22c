#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct http_parser;
struct http_parser_settings;

// Reads one answer from the bytes of a connection: its status line, header fields and body (by
// Content-Length, chunked, or up to the connection's end). Interim "1xx" answers are skipped. The body
// goes to the sink a piece at a time as it is read, never held here; the head is held to the
// http-parser library's own limit (80 KiB).
class HttpAnswerParser {
public:
    enum class Step {
        NeedMoreData, // every byte given was used
        HeadReady,    // the status and header fields are read; the body (if any) follows
        Complete,     // the whole answer is read
        Stopped,      // the sink refused a piece
        Failed,       // not a readable HTTP/1.x answer: failure() says why
    };
    // Takes a piece of the body; false stops the reading.
    using BodySink = std::function<bool(QByteArrayView)>;

    explicit HttpAnswerParser(BodySink body);
    ~HttpAnswerParser();
    HttpAnswerParser(const HttpAnswerParser &) = delete;
    HttpAnswerParser &operator=(const HttpAnswerParser &) = delete;

    // Reads from the start of data up to the next step; `consumed` tells how many bytes it used. After
    // HeadReady the caller gives the rest again.
    Step parse(QByteArrayView data, qsizetype &consumed);
    // The connection has ended: completes an answer whose body runs to the connection's end.
    Step finish();

    // Whether any byte of an answer came.
    bool started() const { return _started; }
    // From HeadReady on.
    int statusCode() const { return _statusCode; }
    const QList<std::pair<QByteArray, QByteArray>> &headers() const { return _headers; }
    // The length the head announced; none for a chunked body or one that runs to the end.
    std::optional<qint64> announcedLength() const { return _announcedLength; }
    // After Failed.
    const QString &failure() const { return _failure; }

private:
    static const http_parser_settings &librarySettings();
    static int onHeaderField(http_parser *parser, const char *at, std::size_t length);
    static int onHeaderValue(http_parser *parser, const char *at, std::size_t length);
    static int onHeadersComplete(http_parser *parser);
    static int onBody(http_parser *parser, const char *at, std::size_t length);
    static int onMessageComplete(http_parser *parser);

    Step stepAfter(std::size_t used, std::size_t given);

    const BodySink _body;
    std::unique_ptr<http_parser> _parser;
    Step _stepReached = Step::NeedMoreData;
    bool _started = false;
    bool _lastDataWasValue = false;
    bool _sinkRefused = false;
    int _statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> _headers;
    std::optional<qint64> _announcedLength;
    QString _failure;
};
