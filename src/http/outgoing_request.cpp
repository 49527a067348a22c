#include "outgoing_request.h"

#include "http/http_answer_parser.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QLocale>
#include <QObject>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// As many as a browser follows before it gives up.
constexpr int maxRedirects = 20;
// Why an exchange was stopped from our side.
enum class Stop { none, deadline, idle, tooLarge, sinkRefused };

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The most the connection holds before its bytes are taken, and the piece read at a time: small for
// small answers, so that a peer that sends far more than the limit costs little before it is refused.
qint64 readPieceBytes(const OutgoingRequest &request) {
    return std::clamp<qint64>(request.maxAnswerBytes / 16, 4 * 1024, 64 * 1024);
}

// A line break in a field would end the field, and what follows it would be read as more of the head.
bool holdsLineBreak(QByteArrayView text) {
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

QByteArray requestHead(const OutgoingRequest &request, const QUrl &url, bool withBody) {
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray head = (withBody ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " +
                      url.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toLatin1() + "\r\n";
    for (const auto &[name, value] : request.headers)
        head += name + ": " + value + "\r\n";
    if (withBody)
        head += "Content-Length: " + QByteArray::number(request.body->size()) + "\r\n";
    // Every exchange has its connection to itself, so nothing is left open for another one.
    head += "Connection: close\r\n\r\n";
    return head;
}

// One request and its answer on a connection of its own, TLS for "https". The answer is taken a piece
// at a time as it arrives, so the event loop turns between pieces and no more than a piece is held
// beyond what the answer keeps. It ends in a later turn than the one that decided it, so its owner may
// delete it at once, never inside one of its socket's signals.
class Exchange final : public QObject {
    Q_OBJECT

public:
    Exchange(const OutgoingRequest &request, QUrl url, QDeadlineTimer deadline)
        : _request(request)
        , _url(std::move(url))
        , _withBody(request.body.has_value())
        , _deadlineLeft(deadline)
        , _parser([this](QByteArrayView piece) { return takeBodyPiece(piece); }) {}

    ~Exchange() override {
        _socket.disconnect(this);
        _socket.abort();
    }

    void start();

    // After ended(): the failure to throw, else the address to follow, else the answer.
    std::exception_ptr failure() const { return _failure; }
    const std::optional<QUrl> &redirect() const { return _redirect; }
    OutgoingAnswer takeAnswer() {
        return OutgoingAnswer{.statusCode = _parser.statusCode(),
                              .body = std::move(_body),
                              .headers = _parser.headers(),
                              .finalUrl = _url};
    }

signals:
    void ended();

private:
    void writeRequest();
    void readAvailable();
    void take(QByteArrayView bytes);
    void takeHead();
    bool takeBodyPiece(QByteArrayView piece);
    void takeSocketError(QAbstractSocket::SocketError error);
    void stop(Stop why);
    template<typename Error> void fail(Error error);
    void end();

    const OutgoingRequest &_request;
    const QUrl _url;
    const bool _withBody;
    const QDeadlineTimer _deadlineLeft;
    QSslSocket _socket;
    QTimer _deadline;
    QTimer _idle;
    HttpAnswerParser _parser;
    QByteArray _piece;
    QByteArray _body;
    qint64 _received = 0;
    qint64 _unwritten = 0;
    bool _bodyWentOut = false;
    bool _encrypted = false;
    bool _ended = false;
    Stop _stop = Stop::none;
    std::exception_ptr _failure;
    std::optional<QUrl> _redirect;
};

void Exchange::start() {
    const bool https = _url.scheme() == u"https"_s;
    if (!https && _url.scheme() != u"http"_s)
        return fail(KordalError(u"Protocol \"%1\" is unknown"_s.arg(_url.scheme())));
    if (_url.host().isEmpty())
        return fail(KordalError(u"No host in the address "_s + _url.toDisplayString(QUrl::RemoveUserInfo)));
    for (const auto &[name, value] : _request.headers) {
        if (holdsLineBreak(name) || holdsLineBreak(value))
            return fail(
                KordalError(u"The header field %1 holds a line break"_s.arg(QString::fromLatin1(name))));
    }
    _piece.resize(readPieceBytes(_request));
    _socket.setReadBufferSize(_piece.size());
    connect(&_socket, &QAbstractSocket::errorOccurred, this, &Exchange::takeSocketError);
    connect(&_socket, &QIODevice::readyRead, this, &Exchange::readAvailable);
    connect(&_socket, &QIODevice::bytesWritten, this, [this](qint64 written) {
        if (_request.idleTimeout)
            _idle.start();
        _unwritten -= written;
        _bodyWentOut = _withBody && _unwritten <= 0;
    });
    _deadline.setSingleShot(true);
    _deadline.setTimerType(Qt::PreciseTimer);
    connect(&_deadline, &QTimer::timeout, this, [this] { stop(Stop::deadline); });
    _deadline.start(std::max<qint64>(_deadlineLeft.remainingTime(), 0));
    if (_request.idleTimeout) {
        _idle.setSingleShot(true);
        _idle.setInterval(*_request.idleTimeout);
        connect(&_idle, &QTimer::timeout, this, [this] { stop(Stop::idle); });
        _idle.start();
    }
    if (!https) {
        connect(&_socket, &QAbstractSocket::connected, this, &Exchange::writeRequest);
        _socket.connectToHost(_url.host(), quint16(_url.port(80)));
        return;
    }
    _socket.setSslConfiguration(_request.tls.value_or(QSslConfiguration::defaultConfiguration()));
    if (_request.acceptAnyCertificate)
        connect(&_socket, &QSslSocket::sslErrors, this, [this] { _socket.ignoreSslErrors(); });
    connect(&_socket, &QSslSocket::encrypted, this, [this] {
        _encrypted = true;
        writeRequest();
    });
    _socket.connectToHostEncrypted(_url.host(), quint16(_url.port(443)));
}

// The head and the body in one write, with Nagle's wait off: a body written after its head would wait
// for the peer's delayed acknowledgement of the head (up to 40 ms).
void Exchange::writeRequest() {
    QByteArray bytes = requestHead(_request, _url, _withBody);
    if (_withBody)
        bytes += *_request.body;
    _unwritten = bytes.size();
    _socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    _socket.write(bytes);
}

void Exchange::readAvailable() {
    if (_request.idleTimeout)
        _idle.start();
    while (!_ended) {
        const qint64 read = _socket.read(_piece.data(), _piece.size());
        if (read <= 0)
            return;
        take(QByteArrayView(_piece.constData(), read));
    }
}

void Exchange::take(QByteArrayView bytes) {
    while (!_ended && !bytes.isEmpty()) {
        qsizetype used = 0;
        const HttpAnswerParser::Step step = _parser.parse(bytes, used);
        bytes = bytes.sliced(used);
        switch (step) {
        case HttpAnswerParser::Step::NeedMoreData:
            return;
        case HttpAnswerParser::Step::HeadReady:
            takeHead();
            break;
        case HttpAnswerParser::Step::Complete:
            return end();
        case HttpAnswerParser::Step::Stopped:
            return stop(_stop);
        case HttpAnswerParser::Step::Failed:
            return fail(KordalError(u"The answer is not HTTP: "_s + _parser.failure()));
        }
    }
}

// A redirect to follow ends the exchange at its head (its body is nobody's); an answer announced
// larger than its limit ends it before any of its body is read.
void Exchange::takeHead() {
    if (_request.followRedirects && !_withBody && isRedirect(_parser.statusCode())) {
        for (const auto &[name, value] : _parser.headers()) {
            if (name.compare("location", Qt::CaseInsensitive) == 0) {
                _redirect = _url.resolved(QUrl::fromEncoded(value.trimmed()));
                return end();
            }
        }
    }
    const std::optional<qint64> announced = _parser.announcedLength();
    if (announced && *announced > _request.maxAnswerBytes)
        return stop(Stop::tooLarge);
    // The body is read straight into room for the announced length, else for the limit, taken once:
    // growing it piece by piece would hold the old copy beside the new one at every step (room that is
    // never written is address space only).
    if (!_request.bodySink)
        _body.reserve(announced.value_or(_request.maxAnswerBytes));
}

bool Exchange::takeBodyPiece(QByteArrayView piece) {
    if (_received + piece.size() > _request.maxAnswerBytes) {
        _stop = Stop::tooLarge;
        return false;
    }
    _received += piece.size();
    if (!_request.bodySink) {
        _body.append(piece);
        return true;
    }
    if (_request.bodySink(piece))
        return true;
    _stop = Stop::sinkRefused;
    return false;
}

void Exchange::takeSocketError(QAbstractSocket::SocketError error) {
    if (error != QAbstractSocket::RemoteHostClosedError) {
        const bool tls = error == QAbstractSocket::SslHandshakeFailedError ||
                         error == QAbstractSocket::SslInternalError ||
                         error == QAbstractSocket::SslInvalidUserDataError;
        if (tls && !_encrypted)
            return fail(TlsHandshakeError(u"SSL handshake failed: "_s + _socket.errorString()));
        return fail(KordalError(_socket.errorString()));
    }
    // The peer closed: what it sent before is still to be read, and an answer may run to this end.
    readAvailable();
    if (_ended)
        return;
    if (_parser.finish() == HttpAnswerParser::Step::Complete)
        return end();
    if (!_parser.started())
        return fail(KordalError(u"Connection closed without an answer"_s));
    fail(KordalError(u"The connection closed before the whole answer had come"_s));
}

void Exchange::stop(Stop why) {
    _stop = why;
    switch (why) {
    case Stop::deadline:
        return fail(TimeoutError(u"No complete answer within %1 ms"_s.arg(_request.deadline.count())));
    case Stop::idle:
        return fail(TimeoutError(u"No data for %1 ms"_s.arg(_request.idleTimeout->count())));
    case Stop::tooLarge:
        return fail(KordalError(u"The answer is larger than %1 bytes"_s.arg(_request.maxAnswerBytes)));
    case Stop::sinkRefused:
        return fail(KordalError(u"The answer could not be stored"_s));
    case Stop::none:
        break;
    }
}

// Once the whole body went out, any failure leaves the outcome unknown.
template<typename Error> void Exchange::fail(Error error) {
    if (_ended)
        return;
    _failure =
        _bodyWentOut ? std::make_exception_ptr(OutcomeUnknownError(error)) : std::make_exception_ptr(error);
    end();
}

void Exchange::end() {
    if (_ended)
        return;
    _ended = true;
    _deadline.stop();
    _idle.stop();
    _socket.disconnect(this);
    QMetaObject::invokeMethod(this, &Exchange::ended, Qt::QueuedConnection);
}

} // namespace

QByteArray OutgoingAnswer::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<std::chrono::milliseconds> OutgoingAnswer::retryAfter(const QDateTime &now) const {
    const QByteArray value = header("Retry-After").trimmed();
    if (value.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const qint64 seconds = value.toLongLong(&isNumber);
    if (isNumber)
        return seconds >= 0 ? std::optional(std::chrono::seconds(seconds)) : std::nullopt;
    // The HTTP date form, always in GMT.
    QDateTime date =
        QLocale::c().toDateTime(QString::fromLatin1(value), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
    date.setTimeSpec(Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return std::chrono::milliseconds(std::max<qint64>(now.msecsTo(date), 0));
}

QCoro::Task<OutgoingAnswer> sendRequest(OutgoingRequest request) {
    const QDeadlineTimer deadline(request.deadline, Qt::PreciseTimer);
    QUrl url = request.url;
    for (int redirects = 0;; ++redirects) {
        Exchange exchange(request, url, deadline);
        exchange.start();
        co_await qCoro(&exchange, &Exchange::ended);
        if (exchange.failure())
            std::rethrow_exception(exchange.failure());
        if (!exchange.redirect())
            co_return exchange.takeAnswer();
        const QUrl next = *exchange.redirect();
        if (redirects == maxRedirects)
            throw KordalError(u"Too many redirects"_s);
        if (!next.isValid() || (next.scheme() != u"https"_s && next.scheme() != u"http"_s))
            throw KordalError(u"Redirected to an address that is not HTTP"_s);
        if (url.scheme() == u"https"_s && next.scheme() != u"https"_s)
            throw KordalError(u"Insecure redirect"_s);
        url = next;
    }
}

#include "outgoing_request.moc"
