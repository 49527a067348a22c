#pragma once

#include "utils/json_helpers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class HttpResponseWriter;

// The broadcaster's timing; tests make it short.
struct PublicOrderStatusIntervals {
    // From the last change of a burst to its broadcast.
    std::chrono::milliseconds debounce{250};
    // From the first change not yet broadcast to its broadcast, however long the burst goes on: a screen
    // must not freeze while orders keep coming.
    std::chrono::milliseconds maximumWait{1000};
    // Between two comment lines on a quiet stream.
    std::chrono::milliseconds heartbeat{25'000};
    // The longest a subscriber's reader may take nothing of what it was sent.
    std::chrono::milliseconds readTimeout{60'000};
};

// Keeps the public order-status screens up to date over server-sent events: each screen holds one
// response open, and a fresh snapshot goes into every open response shortly after orders change (one
// per burst of changes, and at least one per maximum wait while a burst lasts). Everything runs on the
// one event loop.
//
// A stream that cannot be written, one that leaves more than maxUnreadBytes unread besides the last piece
// written (in our buffers and the system's, and on Linux what the peer's system holds unread, by its
// shrunk receive window) and one whose peer's reader took nothing for the read timeout while bytes were
// waiting for it (a screen that vanished or stalled without closing its connection) is removed and its
// connection dropped, so dead screens do not hold the places. This is checked at every event and
// heartbeat.
class PublicOrderStatusBroadcaster : public QObject {
    Q_OBJECT

public:
    // Gives the snapshot JSON; called once per broadcast and once per new subscriber. May throw.
    using PayloadSource = std::function<QCoro::Task<Json>()>;

    static constexpr int maxClients = 20;
    // Some seconds of snapshots at the most the board shows, far less than a peer's system buffers.
    static constexpr qint64 maxUnreadBytes = 256 * 1024;

    explicit PublicOrderStatusBroadcaster(PayloadSource payloadSource,
                                          PublicOrderStatusIntervals intervals = {},
                                          QObject *parent = nullptr);
    // Disposes: every open stream is ended.
    ~PublicOrderStatusBroadcaster() override;

    // Serves one subscriber on its response: 503 {"success": false, "error": "Too many clients"} when 20
    // are open already; else the stream's head, "retry: 3000", the current snapshot at once, and every
    // later one. Finishes when the stream has ended: the peer left, the socket went, the server stopped,
    // the stream failed or was disposed, or its first snapshot could not be built (printed, stream
    // ended). Never fails for a failure of the stream.
    QCoro::Task<> addClient(std::shared_ptr<HttpResponseWriter> writer);

    // Orders changed: a broadcast follows one debounce interval after the last of a burst of calls, or
    // one maximum wait after the first, whichever comes first. Nothing happens while no one subscribes.
    void notifyChanged();

    // Cancels a pending broadcast and ends every open stream; done at shut-down.
    void dispose();

    int clientCount() const { return int(_clients.size()); }
    // What the next burst's maximum wait runs before its snapshot is read: the maximum wait less the
    // longest of the last reads, so the event is out within the maximum wait of the burst's first change
    // and, while changes go on, events stay a maximum wait apart.
    std::chrono::milliseconds waitBeforeRead() const;

private:
    class Client;
    enum class StreamEnd { Keep, End, Drop };

    QCoro::Task<> broadcastSnapshot();
    QCoro::Task<Json> readSnapshot();
    QCoro::Task<> sendSnapshot(std::shared_ptr<Client> client);
    void sendEvent(const std::shared_ptr<Client> &client, const QByteArray &frame);
    void beat(const std::shared_ptr<Client> &client);
    [[nodiscard]] bool write(Client &client, const QByteArray &piece) const;
    [[nodiscard]] bool keepsReading(Client &client) const;
    void removeClient(const std::shared_ptr<Client> &client, StreamEnd end);
    void broadcastPending();

    const PayloadSource _payloadSource;
    const PublicOrderStatusIntervals _intervals;
    // In the order of arrival.
    std::vector<std::shared_ptr<Client>> _clients;
    QTimer _debounce;
    QTimer _maximumWait;
    std::array<std::chrono::milliseconds, 8> _recentReads{};
    std::size_t _nextRead = 0;
};
