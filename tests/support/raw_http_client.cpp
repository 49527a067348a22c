/*
 * Bytes travel from the socket's readyRead to readAnswers(), which keeps them raw in _received and
 * feeds them to the parser; the parser's callbacks then fill the last entry of _responses. The
 * waits check that list or the socket's state while the event loop runs, so nothing arrives unless
 * the test waits or otherwise runs the loop. After a parse error the raw bytes still grow, but no
 * answer is added or changed.
 */
#include "raw_http_client.h"

#include <QHostAddress>
#include <QTest>

#include <http_parser.h>

#include <sys/socket.h>

// The answers are read with the http-parser library in its response mode.
struct RawHttpClient::Callbacks {
    // The callbacks are plain C functions; the constructor puts the client into parser->data so
    // that they can reach it.
    static RawHttpClient &client(http_parser *parser) { return *static_cast<RawHttpClient *>(parser->data); }

    static int onMessageBegin(http_parser *parser) {
        // The later callbacks of a message write to last(), so its entry has to exist before them.
        client(parser)._responses.append(RawHttpResponse());
        return 0;
    }

    static int onHeaderField(http_parser *parser, const char *at, size_t length) {
        auto &self = client(parser);
        // The parser may deliver a name or a value in several pieces, so a header is known to be
        // complete only when a name follows a value. The pieces "Ho", "st", "a", "b", "X" add Host
        // with "ab" at "X", which then begins the next name.
        if (self._lastDataWasValue)
            addField(self);
        self._fieldName.append(at, qsizetype(length));
        self._lastDataWasValue = false;
        return 0;
    }

    static int onHeaderValue(http_parser *parser, const char *at, size_t length) {
        auto &self = client(parser);
        self._fieldValue.append(at, qsizetype(length));
        self._lastDataWasValue = true;
        return 0;
    }

    // Taking the buffers with exchange leaves both empty, so the next header's pieces do not
    // append to this one's.
    static void addField(RawHttpClient &self) {
        self._responses.last().headers.add(std::exchange(self._fieldName, {}),
                                           std::exchange(self._fieldValue, {}));
        self._lastDataWasValue = false;
    }

    static int onHeadersComplete(http_parser *parser) {
        auto &self = client(parser);
        // No further name follows the last header, so it is added here or it would be lost.
        if (self._lastDataWasValue)
            addField(self);
        self._responses.last().statusCode = int(parser->status_code);
        // The index of the answer being read is the list's size less one: 2 for the third.
        // Returning 1 tells the parser that no body follows, whatever Content-Length says;
        // otherwise it would take the next answer's bytes for the body.
        const bool bodiless = self._bodilessAnswers.contains(int(self._responses.size()) - 1);
        return bodiless ? 1 : 0;
    }

    static int onBody(http_parser *parser, const char *at, size_t length) {
        client(parser)._responses.last().body.append(at, qsizetype(length));
        return 0;
    }

    static int onMessageComplete(http_parser *parser) {
        client(parser)._responses.last().complete = true;
        return 0;
    }

    static const http_parser_settings &settings() {
        static const http_parser_settings callbacks = [] {
            http_parser_settings all;
            // Clears every callback first, as the ones not set below must be null.
            http_parser_settings_init(&all);
            all.on_message_begin = &onMessageBegin;
            all.on_header_field = &onHeaderField;
            all.on_header_value = &onHeaderValue;
            all.on_headers_complete = &onHeadersComplete;
            all.on_body = &onBody;
            all.on_message_complete = &onMessageComplete;
            return all;
        }();
        return callbacks;
    }
};

Json bodyJson(const RawHttpResponse &response) {
    return parseJson(response.body);
}

QString textOf(const Json &value) {
    return value.is_string() ? toQString(value) : dumpJsonText(value);
}

RawHttpClient::RawHttpClient(quint16 port, QObject *parent)
    : QObject(parent)
    , _parser(std::make_unique<http_parser>()) {
    http_parser_init(_parser.get(), HTTP_RESPONSE);
    _parser->data = this;
    connect(&_socket, &QTcpSocket::readyRead, this, &RawHttpClient::readAnswers);
    _socket.connectToHost(QHostAddress::LocalHost, port);
}

RawHttpClient::~RawHttpClient() = default;

void RawHttpClient::write(const QByteArray &bytes) {
    _socket.write(bytes);
    // Hands the bytes to the system now instead of when the event loop next runs.
    _socket.flush();
}

// Closes one direction only, through the descriptor, because disconnectFromHost() would end the
// reading side too.
void RawHttpClient::finishSending() {
    // Everything written so far leaves first; flush() writes as much as the system takes.
    while (_socket.bytesToWrite() > 0 && _socket.waitForBytesWritten(5000)) {
    }
    ::shutdown(int(_socket.socketDescriptor()), SHUT_WR);
}

bool RawHttpClient::waitForConnected(std::chrono::milliseconds deadline) {
    return waitFor([this] { return isConnected(); }, deadline);
}

bool RawHttpClient::waitForResponses(int count, std::chrono::milliseconds deadline) {
    return waitFor([this, count] { return completeResponses() >= count; }, deadline);
}

bool RawHttpClient::waitForBodyText(const QByteArray &text, std::chrono::milliseconds deadline) {
    // Only the last answer is searched, complete or not, which lets a test follow a stream while
    // it is still open.
    return waitFor([this, &text] { return !_responses.isEmpty() && _responses.last().body.contains(text); },
                   deadline);
}

bool RawHttpClient::waitForDisconnected(std::chrono::milliseconds deadline) {
    return waitFor([this] { return _socket.state() == QAbstractSocket::UnconnectedState; }, deadline);
}

int RawHttpClient::completeResponses() const {
    return int(std::count_if(_responses.cbegin(), _responses.cend(),
                             [](const RawHttpResponse &response) { return response.complete; }));
}

void RawHttpClient::readAnswers() {
    const QByteArray bytes = _socket.readAll();
    _received += bytes;
    // The parser cannot go on after an error, so later bytes are only recorded.
    if (_malformed)
        return;
    http_parser_execute(_parser.get(), &Callbacks::settings(), bytes.constData(), size_t(bytes.size()));
    if (HTTP_PARSER_ERRNO(_parser.get()) != HPE_OK) {
        _malformed = true;
        qWarning("RawHttpClient: malformed answer: %s", http_errno_name(HTTP_PARSER_ERRNO(_parser.get())));
    }
}

bool RawHttpClient::waitFor(const std::function<bool()> &condition, std::chrono::milliseconds deadline) {
    return QTest::qWaitFor(condition, int(deadline.count()));
}
