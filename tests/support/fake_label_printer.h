#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <memory>
#include <optional>

class QTcpSocket;

// A stand-in for a network label printer on 127.0.0.1 and a free port, on the test's event loop. It
// records per connection every run of bytes with its arrival time, and when the connection closed.
// It reads everything, or reads a given number of bytes and then aborts the connection (a printer that
// drops off mid-order), or never reads at all (a printer that stops taking data: the kernel's buffers
// fill up and the sender's bytes stay unsent).
class FakeLabelPrinter : public QObject {
    Q_OBJECT

public:
    enum class Mode { readAll, readThenAbort, neverRead };

    // Bytes that arrived together, at their offset in the connection's stream.
    struct Arrival {
        qsizetype offset = 0;
        qsizetype size = 0;
        std::chrono::nanoseconds at{0};
    };

    struct Connection {
        std::chrono::nanoseconds openedAt{0};
        QByteArray bytes{};
        QList<Arrival> arrivals{};
        // When the peer closed or the printer aborted; none while open (and always in neverRead).
        std::optional<std::chrono::nanoseconds> closedAt{};

        // When the byte at that offset arrived.
        std::chrono::nanoseconds arrivalOf(qsizetype offset) const;
    };

    // abortAfterBytes is read in readThenAbort only.
    explicit FakeLabelPrinter(Mode mode = Mode::readAll, qsizetype abortAfterBytes = 0,
                              QObject *parent = nullptr);
    ~FakeLabelPrinter() override;

    [[nodiscard]] bool listen();
    quint16 port() const;
    // On the same clock as the recorded times: since the printer was made.
    std::chrono::nanoseconds now() const;

    const QList<Connection> &connections() const { return _connections; }

signals:
    void connectionOpened(int index);
    void connectionClosed(int index);

private:
    class Server;

    void _accept(qintptr descriptor);
    void _read(int index, QTcpSocket *socket);
    void _closed(int index);

    const Mode _mode;
    const qsizetype _abortAfterBytes;
    QElapsedTimer _clock;
    Server *const _server;
    QList<Connection> _connections;
    // Connections the printer never reads from, held as bare descriptors.
    QList<qintptr> _unreadDescriptors;
};
