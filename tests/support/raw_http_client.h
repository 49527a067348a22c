#pragma once

#include "http/http_headers.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <memory>

struct http_parser;

// One answer as the client read it; `complete` is false while its body is still coming (a stream).
struct RawHttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;
    bool complete = false;
};

// The answer's body as JSON; throws FormatError when it is none.
Json bodyJson(const RawHttpResponse &response);
// A string as its text, any other value as its JSON text; absent members read as "null".
QString textOf(const Json &value);

// A client connection to 127.0.0.1 that writes bytes exactly as the test gives them (malformed,
// pipelined, cut off) and reads the answers back as they come, piece by piece. It runs on the test's
// event loop; the waits run that loop until their condition holds or the deadline passes.
class RawHttpClient : public QObject {
    Q_OBJECT

public:
    explicit RawHttpClient(quint16 port, QObject *parent = nullptr);
    ~RawHttpClient() override;

    void write(const QByteArray &bytes);
    // The answer with this index (counting interim ones) to a HEAD request carries no body.
    void expectNoBodyInAnswer(int index) { _bodilessAnswers.insert(index); }
    void abort() { _socket.abort(); }
    // Shuts the sending side down after what was written (the peer reads its end); answers still come.
    void finishSending();

    [[nodiscard]] bool waitForConnected(std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // Until `count` answers are complete.
    [[nodiscard]] bool waitForResponses(int count,
                                        std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // Until the body of the last answer holds the text.
    [[nodiscard]] bool waitForBodyText(const QByteArray &text,
                                       std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // Until the server closed the connection.
    [[nodiscard]] bool waitForDisconnected(std::chrono::milliseconds deadline = std::chrono::seconds(5));

    const QList<RawHttpResponse> &responses() const { return _responses; }
    int completeResponses() const;
    // Every byte received, as it came.
    const QByteArray &received() const { return _received; }
    bool isConnected() const { return _socket.state() == QAbstractSocket::ConnectedState; }
    // The client side's port, which tells connections apart on the server.
    quint16 localPort() const { return _socket.localPort(); }

private:
    struct Callbacks;

    void readAnswers();
    bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds deadline);

    QTcpSocket _socket;
    std::unique_ptr<http_parser> _parser;
    QList<RawHttpResponse> _responses;
    QByteArray _received;
    QByteArray _fieldName;
    QByteArray _fieldValue;
    bool _lastDataWasValue = false;
    bool _malformed = false;
    QSet<int> _bodilessAnswers;
};
