#include "http_connection.h"

#include "http/http_response_writer.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype readChunkBytes = 64 * 1024;

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, HttpHandler handler, const HttpLimits &limits,
                               QObject *parent)
    : QObject(parent)
    , _socket(socket)
    , _handler(std::move(handler))
    , _limits(limits)
    , _peerAddress(socket->peerAddress())
    , _parser(limits) {
    _socket->setParent(this);
    // While the connection is not read (too many answers pending), the kernel holds the peer back.
    _socket->setReadBufferSize(4 * readChunkBytes);
    connect(_socket, &QTcpSocket::readyRead, this, &HttpConnection::readIncoming);
    connect(_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    watchForEndOfInput();
    readIncoming();
}

// Qt takes the end of the peer's sending side for the end of the connection and closes the socket at
// once, dropping the answers still owed and those still in its write buffer. So the socket's read
// notifications pass through eventFilter first.
void HttpConnection::watchForEndOfInput() {
    for (QSocketNotifier *notifier : _socket->findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read)
            notifier->installEventFilter(this);
    }
}

// Between requests, once nothing but the end is left to read, the end is kept from Qt: the connection
// reads no more (the notifier is switched off), answers every request it read, lets the answers out
// and then closes. A stream's peer that goes, or a peer that goes in the middle of a request, is gone
// as before.
bool HttpConnection::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::SockAct || !isBetweenRequests() || !peerHasFinishedSending())
        return QObject::eventFilter(watched, event);
    static_cast<QSocketNotifier *>(watched)->setEnabled(false);
    _peerFinishedSending = true;
    scheduleAdvance();
    return true;
}

bool HttpConnection::isBetweenRequests() const {
    return !_reading && (_responses.empty() || !_responses.front()->isStreaming());
}

bool HttpConnection::peerHasFinishedSending() const {
#ifdef Q_OS_UNIX
    char next = 0;
    return ::recv(int(_socket->socketDescriptor()), &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
#else
    return false;
#endif
}

// After the peer's last request: once every answer is out and nothing more can be read, close.
void HttpConnection::closeIfFinished() {
    const bool allRead = _socket->bytesAvailable() == 0 && _parsedUpTo == _unparsed.size();
    if (!_peerFinishedSending || !allRead || !(_responses.empty() || _responses.front() == _reading))
        return;
    abandonAll();
    _socket->disconnectFromHost();
}

HttpConnection::~HttpConnection() {
    abandonAll();
}

void HttpConnection::abort() {
    abandonAll();
    _socket->abort();
    deleteLater();
}

void HttpConnection::readIncoming() {
    // Past the last request of the connection nothing is read any more, but it is drained: closing a
    // socket with unread bytes sends a reset, which can cost the peer the answer it has not read yet.
    if (!_acceptsRequests) {
        _socket->readAll();
        return;
    }
    while (mayReadOn()) {
        if (_parsedUpTo == _unparsed.size()) {
            // After the end only what Qt holds is left; reading past it would switch the notifier on.
            const qint64 chunk = _peerFinishedSending
                                     ? std::min<qint64>(readChunkBytes, _socket->bytesAvailable())
                                     : readChunkBytes;
            _unparsed = chunk > 0 ? _socket->read(chunk) : QByteArray();
            _parsedUpTo = 0;
            if (_unparsed.isEmpty())
                return;
        }
        qsizetype consumed = 0;
        const auto step = _parser.parse(QByteArrayView(_unparsed).sliced(_parsedUpTo), consumed);
        _parsedUpTo += consumed;
        handleStep(step);
    }
}

// A request already begun is always read to its end; a new one only while few answers are pending.
bool HttpConnection::mayReadOn() const {
    return _acceptsRequests && (_reading || qsizetype(_responses.size()) < _limits.maxQueuedRequests);
}

void HttpConnection::handleStep(HttpRequestParser::Step step) {
    switch (step) {
    case HttpRequestParser::Step::NeedMoreData:
        return;
    case HttpRequestParser::Step::HeadReady:
        _reading = queueResponse();
        if (_parser.expectsContinue())
            _reading->writeInterimContinue();
        return;
    case HttpRequestParser::Step::RequestReady: {
        HttpRequest request = _parser.takeRequest();
        request.peerAddress = _peerAddress;
        auto writer = std::exchange(_reading, nullptr);
        _acceptsRequests = !writer->closesConnection();
        detach(runHandler(_handler, std::move(request), std::move(writer)), u"HttpConnection: "_s);
        return;
    }
    case HttpRequestParser::Step::Failed: {
        auto writer = _reading ? std::exchange(_reading, nullptr) : queueResponse();
        _acceptsRequests = false;
        writer->refuse(_parser.failureStatus());
        return;
    }
    }
}

std::shared_ptr<HttpResponseWriter> HttpConnection::queueResponse() {
    const HttpResponseWriter::Framing framing{
        .http10 = _parser.isHttp10(),
        .bodiless = _parser.request().method == u"HEAD"_s,
        .closeAfter = !_parser.keepAlive(),
        .maxBacklogBytes = _limits.maxStreamBacklogBytes,
    };
    auto onComplete = [connection = QPointer(this)] {
        if (connection)
            connection->scheduleAdvance();
    };
    std::shared_ptr<HttpResponseWriter> writer(
        new HttpResponseWriter(_socket, framing, std::move(onComplete)));
    _responses.push_back(writer);
    if (_responses.size() == 1)
        writer->beginWriting();
    return writer;
}

// Runs later, never inside a handler's own call of send().
void HttpConnection::scheduleAdvance() {
    if (_advanceScheduled)
        return;
    _advanceScheduled = true;
    QMetaObject::invokeMethod(this, &HttpConnection::advance, Qt::QueuedConnection);
}

void HttpConnection::advance() {
    _advanceScheduled = false;
    while (!_responses.empty() && _responses.front()->isComplete()) {
        const bool last = _responses.front()->closesConnection();
        _responses.pop_front();
        if (last) {
            abandonAll();
            readIncoming();
            _socket->disconnectFromHost();
            return;
        }
        if (!_responses.empty())
            _responses.front()->beginWriting();
    }
    readIncoming();
    closeIfFinished();
}

void HttpConnection::abandonAll() {
    _acceptsRequests = false;
    _reading.reset();
    for (const auto &writer : std::exchange(_responses, {}))
        writer->abandon();
}

void HttpConnection::onDisconnected() {
    abandonAll();
    deleteLater();
}

QCoro::Task<> HttpConnection::runHandler(HttpHandler handler, HttpRequest request,
                                         std::shared_ptr<HttpResponseWriter> writer) {
    try {
        co_await handler(std::move(request), writer);
    } catch (const std::exception &error) {
        console(u"HttpConnection: Error in request handler: "_s + errorText(error));
    } catch (...) {
        console(u"HttpConnection: Error in request handler: unknown error"_s);
    }
    if (!writer->isAnswered())
        writer->sendError(500);
}
