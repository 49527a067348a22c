#pragma once

#include "support/test_tls.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;

// One scripted answer.
struct FakeWebAnswer {
    int status = 200;
    QByteArray contentType{}; // no Content-Type header when empty
    QByteArray body{};
    QByteArray location{}; // a Location header when not empty
    bool stall = false;    // the request is read and never answered
    // When set, the body goes out one byte per interval after the head (a slow drip).
    std::chrono::milliseconds dripInterval{0};
};

// Scripted answers travel in the tests' data tables.
Q_DECLARE_METATYPE(FakeWebAnswer)

// A small web server for the tests on 127.0.0.1, port 0: plain HTTP, or HTTPS with a test identity. It
// answers each GET by its request target from a script (404 for a target without an answer), one
// request per connection, and records the targets it was asked for. Large bodies go out in pieces as
// the client reads them, so the server holds no second copy. It runs on the test's event loop.
class FakeWebServer : public QObject {
    Q_OBJECT

public:
    explicit FakeWebServer(std::optional<TestTlsIdentity> tls = std::nullopt, QObject *parent = nullptr);
    ~FakeWebServer() override;

    [[nodiscard]] bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port><target>", or https for a TLS server.
    QString url(const QString &target) const;

    void setAnswer(const QString &target, FakeWebAnswer answer) {
        _answers.insert(target, std::move(answer));
    }
    // The answer to every target without one of its own; 404 unless set.
    void setDefaultAnswer(FakeWebAnswer answer) { _defaultAnswer = std::move(answer); }
    const QStringList &requestedTargets() const { return _requested; }

signals:
    void requestReceived(const QString &target);

private:
    struct Exchange;

    void accept();
    void readRequest(Exchange &exchange);
    void answer(Exchange &exchange, const FakeWebAnswer &answer);
    void sendMore(Exchange &exchange);
    void drip(Exchange &exchange, std::chrono::milliseconds interval);

    const bool _tls;
    QTcpServer *const _server;
    QHash<QString, FakeWebAnswer> _answers;
    FakeWebAnswer _defaultAnswer{.status = 404, .body = "no such file"};
    QStringList _requested;
    QList<Exchange *> _exchanges;
};
