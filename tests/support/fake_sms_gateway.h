#pragma once

#include "http/http_headers.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

// One request as the fake gateway received it.
struct FakeSmsRequest {
    QString method;
    QString path;
    HttpHeaders headers;
    QByteArray body;
    // Milliseconds since the gateway was made.
    qint64 arrivedAfterMs = 0;
};

// A stand-in for an SMS gateway: plain HTTP, or HTTPS with the given server configuration, on
// 127.0.0.1 and a free port, on the test's event loop. It reads requests with the program's own
// parser, records them, and answers each from its script in turn (the default answer once the script
// has run out): a status and body after an optional delay, no answer at all (a stall, which the
// client must time out), or a dropped connection.
class FakeSmsGateway : public QObject {
    Q_OBJECT

public:
    struct Answer {
        enum class Kind { Respond, Stall, Drop, Drip, Garbage, Stream };

        Kind kind = Kind::Respond;
        int status = 200;
        QByteArray body = "{}";
        HttpHeaders headers{};
        std::chrono::milliseconds delay{0};
        // Drip: the head at once, then the body one byte per interval.
        std::chrono::milliseconds dripInterval{0};
        // Stream: the bytes announced by Content-Length, or none for an endless chunked body.
        std::optional<qint64> streamedBytes{};
        // Garbage: the connection closes once the bytes are written.
        bool closeAfterBytes = false;

        static Answer respond(int status, QByteArray body, HttpHeaders headers = {});
        // A 302 to the location, which the client must not follow.
        static Answer redirect(const QString &location);
        static Answer stall();
        static Answer drop();
        // The whole head at once, then the body one byte per interval: a peer that is never silent for
        // long and still takes very long.
        static Answer drip(int status, QByteArray body, std::chrono::milliseconds interval);
        // The bytes as they stand instead of an HTTP answer, then the connection stays open.
        static Answer garbage(QByteArray bytes);
        // The bytes as they stand, then the connection closes (an answer that runs to the end of its
        // connection, or one cut off).
        static Answer bytesThenClose(QByteArray bytes);
        // A 200 whose body is as long as announced (or, without a length, chunked and endless), written
        // as the client takes it, so the gateway holds little of it at any time.
        static Answer stream(std::optional<qint64> announcedBytes);
    };
    // Computes the answer to a request when the script has run out; none leaves it to the default.
    using Responder = std::function<std::optional<Answer>(const FakeSmsRequest &)>;

    // Without a TLS configuration the gateway speaks plain HTTP.
    explicit FakeSmsGateway(std::optional<QSslConfiguration> tls = std::nullopt, QObject *parent = nullptr);
    ~FakeSmsGateway() override;

    [[nodiscard]] bool listen();
    // Closes the port and drops every connection.
    void close();
    quint16 port() const { return _port; }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    QString baseUrl() const;

    // The answers to the next requests, in order; replaces what was left of the script.
    void setScript(QList<Answer> answers) { _script = std::move(answers); }
    void setDefaultAnswer(Answer answer) { _defaultAnswer = std::move(answer); }
    void setResponder(Responder responder) { _responder = std::move(responder); }

    const QList<FakeSmsRequest> &requests() const { return _requests; }
    // Whether any request arrived with an Authorization header.
    bool receivedAuthorization() const;
    // TCP connections accepted, and TLS handshakes that completed (HTTPS only).
    int connections() const { return _connections; }
    int finishedHandshakes() const { return _handshakes; }

signals:
    void requestReceived();

private:
    struct Connection;

    void accept(QTcpSocket *socket);
    void readRequests(Connection &connection);
    void answer(QTcpSocket *socket, const Answer &answer);
    static void stream(QTcpSocket *socket, std::optional<qint64> announcedBytes);
    Answer nextAnswer(const FakeSmsRequest &request);

    const std::optional<QSslConfiguration> _tls;
    std::unique_ptr<QTcpServer> _server;
    quint16 _port = 0;
    QElapsedTimer _clock;
    QList<Answer> _script;
    Answer _defaultAnswer;
    Responder _responder;
    QList<FakeSmsRequest> _requests;
    std::vector<std::unique_ptr<Connection>> _open;
    int _connections = 0;
    int _handshakes = 0;
};
