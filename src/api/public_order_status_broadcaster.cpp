#include "public_order_status_broadcaster.h"

#include "http/http_response_writer.h"
#include "utils/console.h"
#include "utils/detach.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString broadcasterWriter = u"PublicOrderStatusBroadcaster"_s;

// The event-stream head; the writer adds no Content-Length to a stream.
HttpHeaders streamHeaders() {
    return {
        {"Content-Type", "text/event-stream"},
        {"cache-control", "no-cache"},
        {"connection", "keep-alive"},
        {"X-Accel-Buffering", "no"},
    };
}

// "event: snapshot", one "data: " line per line of the JSON text, and the empty line that ends the event.
QByteArray eventFrame(const Json &payload) {
    QByteArray frame = "event: snapshot\n";
    for (const QByteArray &line : dumpJson(payload).split('\n'))
        frame.append("data: ").append(line).append('\n');
    return frame.append('\n');
}

} // namespace

// One subscriber: its open response and its heartbeat.
class PublicOrderStatusBroadcaster::Client {
public:
    explicit Client(std::shared_ptr<HttpResponseWriter> writer)
        : writer(std::move(writer)) {}

    void close() {
        closed = true;
        heartbeat.stop();
    }

    const std::shared_ptr<HttpResponseWriter> writer;
    QTimer heartbeat;
    bool closed = false;
    // Since when the peer's reader has taken nothing while bytes were waiting for it.
    QElapsedTimer sinceRead;
    // The last piece written, framing included: it may still be on its way to a peer that reads.
    qint64 newestPieceBytes = 0;
};

PublicOrderStatusBroadcaster::PublicOrderStatusBroadcaster(PayloadSource payloadSource,
                                                           PublicOrderStatusIntervals intervals,
                                                           QObject *parent)
    : QObject(parent)
    , _payloadSource(std::move(payloadSource))
    , _intervals(intervals) {
    for (QTimer *timer : {&_debounce, &_maximumWait}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &PublicOrderStatusBroadcaster::broadcastPending);
    }
    _debounce.setInterval(_intervals.debounce);
    _maximumWait.setInterval(_intervals.maximumWait);
}

PublicOrderStatusBroadcaster::~PublicOrderStatusBroadcaster() {
    dispose();
}

QCoro::Task<> PublicOrderStatusBroadcaster::addClient(std::shared_ptr<HttpResponseWriter> writer) {
    if (clientCount() >= maxClients) {
        const Json refusal = {{"success", false}, {"error", "Too many clients"}};
        writer->send(503, {{"Content-Type", "application/json; charset=utf-8"}}, dumpJson(refusal));
        co_return;
    }
    writer->startStream(200, streamHeaders());
    if (!writer->writeToStream("retry: 3000\n\n"))
        co_return;
    auto client = std::make_shared<Client>(writer);
    _clients.push_back(client);
    client->sinceRead.start();
    client->heartbeat.setInterval(_intervals.heartbeat);
    connect(&client->heartbeat, &QTimer::timeout, this, [this, weak = std::weak_ptr(client)] {
        if (const auto beating = weak.lock())
            beat(beating);
    });
    client->heartbeat.start();

    const QPointer<PublicOrderStatusBroadcaster> self(this);
    try {
        co_await sendSnapshot(client);
        co_await writer->waitUntilDone();
    } catch (const std::exception &error) {
        if (self) {
            consoleFailure(broadcasterWriter, u"SSE client failed: "_s, error);
            removeClient(client, StreamEnd::End);
        }
        co_return;
    }
    if (self)
        removeClient(client, StreamEnd::Keep);
}

void PublicOrderStatusBroadcaster::notifyChanged() {
    if (_clients.empty())
        return;
    _debounce.start();
    if (!_maximumWait.isActive())
        _maximumWait.start(waitBeforeRead());
}

std::chrono::milliseconds PublicOrderStatusBroadcaster::waitBeforeRead() const {
    const std::chrono::milliseconds longestRead = *std::max_element(_recentReads.begin(), _recentReads.end());
    return std::max(std::chrono::milliseconds(0), _intervals.maximumWait - longestRead);
}

void PublicOrderStatusBroadcaster::broadcastPending() {
    _debounce.stop();
    _maximumWait.stop();
    detach(broadcastSnapshot(), broadcasterWriter + u": Broadcast failed: "_s);
}

void PublicOrderStatusBroadcaster::dispose() {
    _debounce.stop();
    _maximumWait.stop();
    const auto clients = _clients;
    for (const auto &client : clients)
        removeClient(client, StreamEnd::End);
}

QCoro::Task<> PublicOrderStatusBroadcaster::broadcastSnapshot() {
    if (_clients.empty())
        co_return;
    const QPointer<PublicOrderStatusBroadcaster> self(this);
    try {
        const Json payload = co_await readSnapshot();
        if (!self)
            co_return;
        const QByteArray frame = eventFrame(payload);
        const auto clients = _clients;
        for (const auto &client : clients)
            sendEvent(client, frame);
    } catch (const std::exception &error) {
        consoleFailure(broadcasterWriter, u"Broadcast failed: "_s, error);
    }
}

// Every read counts, a new subscriber's too: the first burst after it waits less by it.
QCoro::Task<Json> PublicOrderStatusBroadcaster::readSnapshot() {
    // The source is kept here: a coroutine lambda's captures live in the function object.
    const PayloadSource source = _payloadSource;
    const QPointer<PublicOrderStatusBroadcaster> self(this);
    QElapsedTimer reading;
    reading.start();
    Json payload = co_await source();
    if (self) {
        _recentReads[_nextRead] = std::chrono::milliseconds(reading.elapsed());
        _nextRead = (_nextRead + 1) % _recentReads.size();
    }
    co_return payload;
}

QCoro::Task<> PublicOrderStatusBroadcaster::sendSnapshot(std::shared_ptr<Client> client) {
    const QPointer<PublicOrderStatusBroadcaster> self(this);
    const Json payload = co_await readSnapshot();
    if (self)
        sendEvent(client, eventFrame(payload));
}

void PublicOrderStatusBroadcaster::sendEvent(const std::shared_ptr<Client> &client, const QByteArray &frame) {
    if (!client->closed && !write(*client, frame))
        removeClient(client, StreamEnd::Drop);
}

void PublicOrderStatusBroadcaster::beat(const std::shared_ptr<Client> &client) {
    if (!client->closed && !write(*client, ": heartbeat\n\n"))
        removeClient(client, StreamEnd::Drop);
}

// False, writing nothing, for a subscriber that does not keep up; false too when the stream failed.
bool PublicOrderStatusBroadcaster::write(Client &client, const QByteArray &piece) const {
    if (!keepsReading(client))
        return false;
    const qint64 writtenBefore = client.writer->bytesWritten();
    if (!client.writer->writeToStream(piece))
        return false;
    client.newestPieceBytes = client.writer->bytesWritten() - writtenBefore;
    return true;
}

// A socket to a screen that went away or stopped reading keeps taking writes for minutes, into the
// system's buffers on both ends; only what its peer's reader has not taken tells.
bool PublicOrderStatusBroadcaster::keepsReading(Client &client) const {
    const HttpResponseWriter::Delivery delivery = client.writer->lookAtDelivery();
    const qint64 behind = delivery.unread - client.newestPieceBytes;
    if (behind <= 0 || delivery.readSinceLastLook)
        client.sinceRead.start();
    return behind <= maxUnreadBytes && client.sinceRead.elapsed() < _intervals.readTimeout.count();
}

void PublicOrderStatusBroadcaster::removeClient(const std::shared_ptr<Client> &client, StreamEnd end) {
    const auto found = std::find(_clients.begin(), _clients.end(), client);
    if (found == _clients.end())
        return;
    _clients.erase(found);
    client->close();
    switch (end) {
    case StreamEnd::Keep:
        break;
    case StreamEnd::End:
        client->writer->endStream();
        break;
    case StreamEnd::Drop:
        client->writer->abortConnection();
        break;
    }
}
