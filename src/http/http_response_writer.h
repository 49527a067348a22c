#pragma once

#include "http/http_headers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

// Answers one request. Every answer carries the three CORS headers
// ("Access-Control-Allow-Origin: *", "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS",
// "Access-Control-Allow-Headers: Content-Type, Authorization, x-api-key"). The writer owns the framing:
// it writes Content-Length, Transfer-Encoding and Connection itself, and those fields (and the CORS
// ones) among the headers given to it are left out. Answers on one connection go out in the order of
// their requests: an answer given while an earlier one is still awaited waits in the writer.
// The writer holds its socket as a QPointer: the peer leaving, the socket being deleted or the server
// stopping make it done, and what is written after that is dropped without failing.
class HttpResponseWriter : public QObject {
    Q_OBJECT

public:
    ~HttpResponseWriter() override;

    // The whole answer: status line, CORS headers, the given headers, one Content-Length (the body's true
    // length) and the body (left out for HEAD requests). Throws KordalError when this request was
    // answered already, for a status outside 200-599, and for a header name that is not a token or a
    // value holding CR, LF or NUL; nothing is written then.
    // A large body is handed to the socket a slice at a time, as it takes the previous ones, so it is
    // never copied whole; the answer is complete (and the next one on the connection may start) once
    // the last slice is handed over.
    void send(int statusCode, const HttpHeaders &headers, const QByteArray &body);
    // The same with a body given in pieces, sent one after the other as they are: a piece that stands
    // in the body twice is held once.
    void sendInPieces(int statusCode, const HttpHeaders &headers, QList<QByteArray> bodyPieces);

    // The head of an answer whose body follows in pieces while it stays open (server-sent events): chunked
    // on HTTP/1.1, ended by closing the connection on HTTP/1.0. Throws as send() does.
    void startStream(int statusCode, const HttpHeaders &headers);
    // Adds one piece to the open stream. False when the stream is not open: never started, ended, the peer
    // left, the server stopped, or the peer fell HttpLimits::maxStreamBacklogBytes behind in reading (the
    // connection is then dropped).
    [[nodiscard]] bool writeToStream(const QByteArray &bytes);
    // Ends the open stream (the connection then serves its next request, or closes); nothing otherwise.
    // Dropping the last reference to the writer ends an open stream too.
    void endStream();
    // Drops the connection at once, whatever is still unsent, and the writer becomes done: for a peer that
    // does not take what is written.
    void abortConnection();

    // send() or startStream() was called.
    bool isAnswered() const { return _answered; }
    // The status of that answer (written or, to a peer that had gone, dropped); 0 before it.
    int statusCode() const { return _statusCode; }
    // Nothing more will be written: the whole answer was given, the stream ended, the peer left, the socket
    // was deleted or the server stopped.
    bool isDone() const { return _state == State::Complete || _state == State::Gone; }
    // Finishes once isDone() is true, at once when it already is. It has no time-out and never fails;
    // the caller keeps its reference to the writer while it waits.
    QCoro::Task<> waitUntilDone();

    // Bytes of this answer handed to the connection so far, framing included.
    qint64 bytesWritten() const { return _bytesWritten; }

    // What of the answer its peer's reader has taken, as far as this end can tell.
    struct Delivery {
        // Written and not taken: held in the writer, in the socket's buffer and, on Linux, in the
        // system's send queue and in the peer's system (by how far its receive window shrank below the
        // widest it offered).
        qint64 unread = 0;
        // Since the last look the peer's reader took bytes: its receive window grew (Linux), or, where
        // the window is not known, more was acknowledged.
        bool readSinceLastLook = false;
    };
    // A peer that vanished or stopped reading without closing its connection shows only here: its
    // system acknowledges what it is sent until its receive buffer is full, and ours then goes on
    // accepting writes for minutes.
    Delivery lookAtDelivery();

signals:
    // Emitted once, when isDone() becomes true.
    void done();

private:
    friend class HttpConnection;

    enum class State { Waiting, Streaming, Complete, Gone };

    // How the request asked to be answered; set by the connection when the request's head is read.
    struct Framing {
        bool http10 = false;
        bool bodiless = false;
        bool closeAfter = false;
        qsizetype maxBacklogBytes = 0;
    };

    HttpResponseWriter(QTcpSocket *socket, Framing framing, std::function<void()> onComplete);

    // The connection's side.
    void beginWriting();
    void writeInterimContinue();
    void sendError(int statusCode);
    void refuse(int statusCode);
    void abandon();
    bool isComplete() const { return _state == State::Complete; }
    bool isStreaming() const { return _state == State::Streaming; }
    bool closesConnection() const { return _framing.closeAfter; }

    [[nodiscard]] bool takeAnswer(int statusCode, const HttpHeaders &headers);
    QByteArray head(int statusCode, const HttpHeaders &headers, QByteArrayView framingField) const;
    void put(const QByteArray &bytes);
    void putBodySlices();
    qsizetype backlogBytes() const;
    void changeState(State state);

    QPointer<QTcpSocket> _socket;
    Framing _framing;
    std::function<void()> _onComplete;
    State _state = State::Waiting;
    bool _answered = false;
    int _statusCode = 0;
    qint64 _bytesWritten = 0;
    bool _mayWrite = false;
    QByteArray _waitingBytes;
    // The part of the body not yet handed to the socket: the pieces from the first, which is handed
    // over from _bodyOffset on.
    QList<QByteArray> _bodyPieces;
    qsizetype _bodyOffset = 0;
    QMetaObject::Connection _draining;
    // What lookAtDelivery() saw last.
    qint64 _widestPeerWindow = 0;
    qint64 _lastPeerWindow = -1;
    qint64 _lastAcknowledged = 0;
};
