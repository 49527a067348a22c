/*
 * Writes the one answer to a request, either as a body of known length or as an open stream. Until
 * beginWriting() is called, output is held in memory, so an answer can be made before its turn on
 * the shared socket. Large bodies then go out slice by slice as the socket drains. Every later
 * change of state goes through one method, which reports a completed answer to the callback and
 * wakes those who wait for the end.
 */
#include "http_response_writer.h"

#include "utils/json_helpers.h"
#include "utils/kordal_error.h"

#include <QCoroSignal>

#include <algorithm>
#include <iterator>
#include <optional>

#include <http_parser.h>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// The most of a body the socket's buffer holds at a time: a larger body is never copied whole.
constexpr qsizetype bodySliceBytes = 256 * 1024;

constexpr QByteArrayView corsFields =
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type, Authorization, x-api-key\r\n";

bool isWritersOwnField(QByteArrayView name) {
    static constexpr QByteArrayView ownFields[] = {
        "Content-Length",
        "Transfer-Encoding",
        "Connection",
        "Access-Control-Allow-Origin",
        "Access-Control-Allow-Methods",
        "Access-Control-Allow-Headers",
    };
    return std::any_of(std::begin(ownFields), std::end(ownFields),
                       [name](QByteArrayView own) { return HttpHeaders::sameName(name, own); });
}

// Outside text can reach header values (a file name, say); a line break there would start a field of
// the peer's choosing.
void checkAnswer(int statusCode, const HttpHeaders &headers) {
    if (statusCode < 200 || statusCode > 599)
        throw KordalError(u"Invalid HTTP status code %1"_s.arg(statusCode));
    for (const auto &[name, value] : headers.fields()) {
        if (!HttpHeaders::isToken(name) || value.contains('\r') || value.contains('\n') ||
            value.contains('\0'))
            throw KordalError(u"Invalid HTTP response header %1"_s.arg(QString::fromLatin1(name.left(64))));
    }
}

// The library knows the phrase of every registered status; others get none, which HTTP allows.
QByteArrayView reasonPhrase(int statusCode) {
    const QByteArrayView phrase = http_status_str(static_cast<http_status>(statusCode));
    return phrase.startsWith('<') ? QByteArrayView() : phrase;
}

// What the system holds for the socket that the peer has not acknowledged; 0 where that is not known.
qint64 unacknowledgedBytes(const QTcpSocket *socket) {
#ifdef Q_OS_LINUX
    int queued = 0;
    if (socket && socket->socketDescriptor() != -1 &&
        ::ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &queued) == 0)
        return queued;
#else
    Q_UNUSED(socket);
#endif
    return 0;
}

// The receive window the peer's system offers now, in bytes: it shrinks by what arrives and is not
// read, and grows back as the peer's reader takes it. None where that is not known.
std::optional<qint64> peerReceiveWindow(const QTcpSocket *socket) {
#ifdef Q_OS_LINUX
    tcp_info info{};
    socklen_t length = sizeof(info);
    // Kernels before 5.4 give a shorter record, without the window.
    if (socket && socket->socketDescriptor() != -1 &&
        ::getsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
        length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof(info.tcpi_snd_wnd))
        return info.tcpi_snd_wnd;
#else
    Q_UNUSED(socket);
#endif
    return std::nullopt;
}

// The size is hexadecimal: 26 bytes start with "1a". Empty input would give the size 0, which ends
// the whole chunked body, so callers must not pass it.
QByteArray chunk(const QByteArray &bytes) {
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

} // namespace

HttpResponseWriter::HttpResponseWriter(QTcpSocket *socket, Framing framing, std::function<void()> onComplete)
    : _socket(socket)
    , _framing(framing)
    , _onComplete(std::move(onComplete)) {
    // When the socket is destroyed, an open answer turns Gone, so a handler waiting in
    // waitUntilDone() wakes up.
    connect(socket, &QObject::destroyed, this, &HttpResponseWriter::abandon);
}

HttpResponseWriter::~HttpResponseWriter() {
    // A stream whose last owner lets go still gets its proper end; in other states this does
    // nothing.
    endStream();
}

void HttpResponseWriter::send(int statusCode, const HttpHeaders &headers, const QByteArray &body) {
    sendInPieces(statusCode, headers, {body});
}

void HttpResponseWriter::sendInPieces(int statusCode, const HttpHeaders &headers,
                                      QList<QByteArray> bodyPieces) {
    if (!takeAnswer(statusCode, headers))
        return;
    qsizetype length = 0;
    for (const QByteArray &piece : std::as_const(bodyPieces))
        length += piece.size();
    QByteArray bytes = head(statusCode, headers, "Content-Length: " + QByteArray::number(length) + "\r\n");
    // A small body goes out with the head in one write, as before.
    if (!_framing.bodiless && length <= bodySliceBytes) {
        for (const QByteArray &piece : std::as_const(bodyPieces))
            bytes += piece;
    } else if (!_framing.bodiless) {
        _bodyPieces = std::move(bodyPieces);
    }
    put(bytes);
    // Without pieces left the answer is Complete, even if its bytes still wait for beginWriting().
    // With pieces left it stays Waiting until putBodySlices() has passed on the last one.
    if (_bodyPieces.isEmpty())
        changeState(State::Complete);
    else if (_mayWrite)
        putBodySlices();
}

void HttpResponseWriter::startStream(int statusCode, const HttpHeaders &headers) {
    if (!takeAnswer(statusCode, headers))
        return;
    put(head(statusCode, headers, _framing.http10 ? QByteArrayView() : "Transfer-Encoding: chunked\r\n"));
    changeState(State::Streaming);
}

bool HttpResponseWriter::writeToStream(const QByteArray &bytes) {
    if (_state != State::Streaming)
        return false;
    // This looks at what is already queued, so the write that passes the limit is still taken and
    // a later one drops the connection.
    if (backlogBytes() > _framing.maxBacklogBytes) {
        abortConnection();
        return false;
    }
    if (!_framing.bodiless && !bytes.isEmpty())
        put(_framing.http10 ? bytes : chunk(bytes));
    return true;
}

void HttpResponseWriter::endStream() {
    if (_state != State::Streaming)
        return;
    // A chunked body needs its zero chunk; an HTTP/1.0 stream is plain bytes and ends where the
    // connection closes.
    if (!_framing.bodiless && !_framing.http10)
        put("0\r\n\r\n");
    changeState(State::Complete);
}

void HttpResponseWriter::abortConnection() {
    // The abort is queued so that the socket's signals do not run inside the caller; an answer not
    // yet done turns Gone at once.
    if (_socket)
        QMetaObject::invokeMethod(_socket, &QAbstractSocket::abort, Qt::QueuedConnection);
    if (!isDone())
        changeState(State::Gone);
}

// Unread bytes are those held here and in the system, plus those the peer received but its reader
// has not taken. The latter are judged by how far the window lies below the widest one seen: 65536
// at most and 50000 now adds 15536. A window that grew since the last look means the peer has
// read; without a window, growth of the acknowledged bytes has to serve.
HttpResponseWriter::Delivery HttpResponseWriter::lookAtDelivery() {
    Delivery delivery{.unread = backlogBytes() + unacknowledgedBytes(_socket), .readSinceLastLook = false};
    if (const std::optional<qint64> window = peerReceiveWindow(_socket)) {
        _widestPeerWindow = std::max(_widestPeerWindow, *window);
        delivery.unread += _widestPeerWindow - *window;
        delivery.readSinceLastLook = _lastPeerWindow >= 0 && *window > _lastPeerWindow;
        _lastPeerWindow = *window;
        return delivery;
    }
    const qint64 acknowledged = _bytesWritten - delivery.unread;
    delivery.readSinceLastLook = acknowledged > _lastAcknowledged;
    _lastAcknowledged = acknowledged;
    return delivery;
}

QCoro::Task<> HttpResponseWriter::waitUntilDone() {
    // done is emitted only at the change of state, so waiting for it afterwards could last for
    // good.
    if (!isDone())
        co_await qCoro(this, &HttpResponseWriter::done);
}

void HttpResponseWriter::beginWriting() {
    // Set first, or put() would hold the bytes back again. The held bytes include the head, so
    // they must go out before the first slice of the body.
    _mayWrite = true;
    if (!_waitingBytes.isEmpty())
        put(std::exchange(_waitingBytes, {}));
    if (!_bodyPieces.isEmpty())
        putBodySlices();
}

// Tops the socket's buffer up to one slice and waits for it to take that before the next; the last
// slice completes the answer.
void HttpResponseWriter::putBodySlices() {
    if (!_socket) {
        _bodyPieces.clear();
        return;
    }
    while (!_bodyPieces.isEmpty() && _socket->bytesToWrite() < bodySliceBytes) {
        const QByteArray &piece = _bodyPieces.first();
        // A 600 KiB piece leaves in slices of 256, 256 and 88 KiB, with _bodyOffset at 262144 and
        // 524288 between them. An empty piece gives length 0 and is removed at once.
        const qsizetype length = std::min(piece.size() - _bodyOffset, bodySliceBytes);
        _socket->write(piece.constData() + _bodyOffset, length);
        _bytesWritten += length;
        _bodyOffset += length;
        if (_bodyOffset == piece.size()) {
            _bodyPieces.removeFirst();
            _bodyOffset = 0;
        }
    }
    if (!_bodyPieces.isEmpty()) {
        // This method runs again on each bytesWritten, so the signal is connected only once; a
        // second connection would call it twice per signal.
        if (!_draining)
            _draining = connect(_socket, &QTcpSocket::bytesWritten, this, &HttpResponseWriter::putBodySlices);
        return;
    }
    disconnect(std::exchange(_draining, {}));
    changeState(State::Complete);
}

void HttpResponseWriter::writeInterimContinue() {
    // Goes through put() and leaves the state alone: it waits its turn behind earlier answers, and
    // the real answer can still follow.
    put("HTTP/1.1 100 Continue\r\n\r\n");
}

void HttpResponseWriter::sendError(int statusCode) {
    const Json envelope = {{"success", false},
                           {"error", reasonPhrase(statusCode).toByteArray().toStdString()}};
    send(statusCode, {{"Content-Type", "application/json; charset=utf-8"}}, dumpJson(envelope));
}

void HttpResponseWriter::refuse(int statusCode) {
    // Must be set before the head is built, which then carries "Connection: close".
    _framing.closeAfter = true;
    sendError(statusCode);
}

void HttpResponseWriter::abandon() {
    if (!isDone())
        changeState(State::Gone);
}

// Marks the request answered, or throws before anything is written. False when the peer is gone and
// nothing needs writing.
bool HttpResponseWriter::takeAnswer(int statusCode, const HttpHeaders &headers) {
    if (_answered)
        throw KordalError(u"The request was answered already"_s);
    // Checked before _answered is set, so a handler whose answer was refused here can still send
    // another.
    checkAnswer(statusCode, headers);
    _answered = true;
    _statusCode = statusCode;
    return _state == State::Waiting;
}

QByteArray HttpResponseWriter::head(int statusCode, const HttpHeaders &headers,
                                    QByteArrayView framingField) const {
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(statusCode) + ' ';
    bytes.append(reasonPhrase(statusCode)).append("\r\n").append(corsFields);
    for (const auto &[name, value] : headers.fields()) {
        // The writer sets these fields itself; a handler's own copy would send them twice or
        // contradict the framing.
        if (!isWritersOwnField(name))
            bytes.append(name).append(": ").append(value).append("\r\n");
    }
    bytes.append(framingField);
    if (_framing.closeAfter)
        bytes.append("Connection: close\r\n");
    return bytes.append("\r\n");
}

void HttpResponseWriter::put(const QByteArray &bytes) {
    _bytesWritten += bytes.size();
    if (!_mayWrite)
        _waitingBytes += bytes;
    else if (_socket)
        _socket->write(bytes);
}

qsizetype HttpResponseWriter::backlogBytes() const {
    // Before this answer's turn, the socket's queue belongs to earlier answers and does not count
    // as its backlog.
    return _waitingBytes.size() + (_mayWrite && _socket ? _socket->bytesToWrite() : 0);
}

void HttpResponseWriter::changeState(State state) {
    // The state is set before anyone is told, so the callback and the receivers of done already
    // see the new one.
    _state = state;
    if (state == State::Gone) {
        _bodyPieces.clear();
        disconnect(std::exchange(_draining, {}));
    }
    if (state == State::Complete && _onComplete)
        _onComplete();
    if (isDone())
        emit done();
}
