#include "outgoing_request.h"

#include "utils/network_reply.h"

#include <QCoroNetworkReply>
#include <QIODevice>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cstring>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The most the reply holds before the body's pieces are taken from it: the most one turn of the event
// loop copies. A request whose limit is smaller holds one byte more than its limit, enough to tell an
// answer over it.
constexpr qint64 replyBufferBytes = 256 * 1024;

// A request body that can be read once only. Qt's HTTP layer sends a request again by itself when a
// connection ends before any answer, and to do so it rewinds the body: here the rewind fails, so the
// request fails instead of going out twice. It also tells whether Qt took the whole body, which is
// the earliest the peer can have all of it.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : _bytes(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }

    bool reset() override { return false; }
    qint64 size() const override { return _bytes.size(); }
    bool takenWhole() const { return pos() >= size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 count = std::min(maxSize, qint64(_bytes.size()) - pos());
        std::memcpy(data, _bytes.constData() + pos(), size_t(std::max<qint64>(count, 0)));
        return std::max<qint64>(count, 0);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray _bytes;
};

// A reply may finish inside its own signal (a limit aborts it there), so it is deleted later; one
// still running is aborted first.
struct AbortAndDeleteLater {
    void operator()(QNetworkReply *reply) const {
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

// Why an exchange was stopped from our side.
enum class Stop { none, deadline, tooLarge, sinkRefused };

QNetworkRequest buildRequest(const OutgoingRequest &request) {
    QNetworkRequest built(request.url);
    for (const auto &[name, value] : std::as_const(request.headers))
        built.setRawHeader(name, value);
    built.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                               : QNetworkRequest::ManualRedirectPolicy);
    built.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (request.idleTimeout)
        built.setTransferTimeout(int(request.idleTimeout->count()));
    if (request.tls)
        built.setSslConfiguration(*request.tls);
    if (request.body) {
        built.setHeader(QNetworkRequest::ContentLengthHeader, request.body->size());
        built.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    }
    return built;
}

// The answer's body as it arrives, within its limit.
struct Gathering {
    const OutgoingRequest &request;
    QByteArray body{};
    qint64 received = 0;
    Stop stop = Stop::none;

    // Takes what the reply holds; aborts it (and touches nothing after) when a piece ends the exchange.
    // What would pass the limit is not even copied.
    void drain(QNetworkReply *reply) {
        while (reply->bytesAvailable() > 0) {
            const qint64 available = reply->bytesAvailable();
            if (received + available > request.maxAnswerBytes) {
                stop = Stop::tooLarge;
                reply->abort();
                return;
            }
            if (request.bodySink && !request.bodySink(reply->read(available))) {
                stop = Stop::sinkRefused;
                reply->abort();
                return;
            }
            received += request.bodySink ? available : gather(reply, available);
        }
    }

    // Reads straight into the body, which holds the whole answer from its first piece on: room for
    // the announced length, else for the limit, is taken once. Growing it piece by piece doubled it
    // and held the old copy and each piece beside it (a 1 MiB answer cost 2.5-3.4 MB at its highest).
    qint64 gather(QNetworkReply *reply, qint64 available) {
        if (body.capacity() == 0) {
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            body.reserve(announced.isValid() ? announced.toLongLong() : request.maxAnswerBytes);
        }
        body.resize(received + available);
        const qint64 read = std::max<qint64>(reply->read(body.data() + received, available), 0);
        body.truncate(received + read);
        return read;
    }

    void checkAnnouncedLength(QNetworkReply *reply) {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > request.maxAnswerBytes) {
            stop = Stop::tooLarge;
            reply->abort();
        }
    }
};

// Once the whole body went out, any failure leaves the outcome unknown.
template<typename Error> [[noreturn]] void fail(Error error, bool bodyWentOut) {
    if (bodyWentOut)
        throw OutcomeUnknownError(error);
    throw error;
}

// The failure of an exchange that gave no usable answer.
[[noreturn]] void throwFailure(const QNetworkReply &reply, const Gathering &gathering, bool bodyWentOut) {
    const OutgoingRequest &request = gathering.request;
    switch (gathering.stop) {
    case Stop::deadline:
        fail(TimeoutError(u"No complete answer within %1 ms"_s.arg(request.deadline.count())), bodyWentOut);
    case Stop::tooLarge:
        fail(KordalError(u"The answer is larger than %1 bytes"_s.arg(request.maxAnswerBytes)), bodyWentOut);
    case Stop::sinkRefused:
        fail(KordalError(u"The answer could not be stored"_s), bodyWentOut);
    case Stop::none:
        break;
    }
    if (reply.error() == QNetworkReply::OperationCanceledError && request.idleTimeout)
        fail(TimeoutError(u"No data for %1 ms"_s.arg(request.idleTimeout->count())), bodyWentOut);
    if (reply.error() == QNetworkReply::SslHandshakeFailedError)
        fail(TlsHandshakeError(reply.errorString()), bodyWentOut);
    if (reply.error() == QNetworkReply::ContentReSendError)
        fail(KordalError(u"Connection closed without an answer"_s), bodyWentOut);
    fail(KordalError(reply.errorString()), bodyWentOut);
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

QCoro::Task<OutgoingAnswer> sendRequest(QNetworkAccessManager &network, OutgoingRequest request) {
    const QNetworkRequest built = buildRequest(request);
    OneShotBody *body = request.body ? new OneShotBody(*request.body) : nullptr;
    const std::unique_ptr<QNetworkReply, AbortAndDeleteLater> reply(body ? network.post(built, body)
                                                                         : network.get(built));
    QNetworkReply *const raw = reply.get();
    if (body)
        body->setParent(raw);
    // Qt hands the limit to its HTTP thread only once the request has started there, which for a POST
    // happens in a later turn of the event loop (a limit set before is lost and the thread reads ahead
    // without bound): so it is set again in the turn after that start.
    const qint64 bufferBytes = std::min(replyBufferBytes, request.maxAnswerBytes + 1);
    raw->setReadBufferSize(bufferBytes);
    QMetaObject::invokeMethod(
        raw, [raw, bufferBytes] { raw->setReadBufferSize(bufferBytes); }, Qt::QueuedConnection);
    if (request.acceptAnyCertificate)
        QObject::connect(raw, &QNetworkReply::sslErrors, raw, [raw] { raw->ignoreSslErrors(); });
    Gathering gathering{.request = request};
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw,
                     [&gathering, raw] { gathering.checkAnnouncedLength(raw); });
    QObject::connect(raw, &QIODevice::readyRead, raw, [&gathering, raw] { gathering.drain(raw); });
    // Lives in this frame, so it can never fire after the exchange has ended.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, raw, [&gathering, raw] {
        gathering.stop = Stop::deadline;
        raw->abort();
    });
    deadline.start(request.deadline);
    co_await raw;
    deadline.stop();
    if (gathering.stop == Stop::none)
        gathering.drain(raw);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (gathering.stop != Stop::none || isTransportFailure(raw->error()) || !status.isValid())
        throwFailure(*raw, gathering, body && body->takenWhole());
    co_return OutgoingAnswer{.statusCode = status.toInt(),
                             .body = std::move(gathering.body),
                             .headers = raw->rawHeaderPairs(),
                             .finalUrl = raw->url()};
}
