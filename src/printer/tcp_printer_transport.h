#pragma once

#include "printer_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <variant>

class QDebug;
class QTcpSocket;

// A job that went to the printer's connection. It says the bytes were handed over, not that a label
// came out: nothing is read back from the printer.
struct PrintSuccess {
    bool operator==(const PrintSuccess &) const = default;
};

// A job that did not go out; the message is the Hebrew text the screens show.
struct PrintFailure {
    QString message{};

    bool operator==(const PrintFailure &) const = default;
};

// The outcome of one print job; callers tell the two apart by kind.
using PrintResult = std::variant<PrintSuccess, PrintFailure>;

inline bool isPrintSuccess(const PrintResult &result) {
    return std::holds_alternative<PrintSuccess>(result);
}

QDebug operator<<(QDebug debug, const PrintResult &result);

// Sends label jobs to the printer over one raw TCP connection per call: connect (5 s at most), write
// each job and wait until it has gone to the connection, 150 ms between jobs, 250 ms after the last,
// then close. Every printer and network fault becomes a PrintFailure; nothing is read and nothing is
// retried. Immutable; every caller shares standard().
//
// Beyond the connect, every wait is bounded too: a printer that accepts the connection and then stops
// reading fails the job after the flush limit (30 s), and a close that does not finish within 5 s
// aborts the socket.
class TcpPrinterTransport {
public:
    using SocketFactory = std::function<std::unique_ptr<QTcpSocket>()>;

    struct Timing {
        std::chrono::milliseconds connectTimeout{std::chrono::seconds(5)};
        std::chrono::milliseconds jobGap{150};
        std::chrono::milliseconds closeDelay{250};
        std::chrono::milliseconds flushTimeout{std::chrono::seconds(30)};
        std::chrono::milliseconds closeTimeout{std::chrono::seconds(5)};
    };

    // The standard durations and plain sockets.
    TcpPrinterTransport();
    // For tests: other durations, and sockets from the factory (a new QTcpSocket when it is empty).
    TcpPrinterTransport(Timing timing, SocketFactory socketFactory);

    // The one instance every caller uses.
    static const TcpPrinterTransport &standard();

    int connectTimeoutSeconds() const;
    std::chrono::milliseconds jobGap() const { return _timing.jobGap; }
    std::chrono::milliseconds closeDelay() const { return _timing.closeDelay; }
    const Timing &timing() const { return _timing; }

    // Exactly one result per job, in job order, over one connection to the configuration's address
    // (blanks around it removed) and port. An empty list connects nowhere. A fault (refused, timed
    // out, host not found, lost while writing, a flush that does not finish) fails the job being
    // written and every later one with the same message; jobs already flushed keep their success; the
    // list is returned normally. The only failure that escapes is InvalidArgumentError for a port
    // outside 0 to 65535, before anything connects. The task keeps what it needs of the transport,
    // which may go meanwhile.
    QCoro::Task<QList<PrintResult>> sendBatch(PrinterConfig config, QList<QByteArray> jobs) const;
    // sendBatch with one job, and its result.
    QCoro::Task<PrintResult> send(PrinterConfig config, QByteArray job) const;

    // The failure texts: "חיבור נכשל: " for a socket fault, "שגיאת מערכת: " for the system's resource
    // error, "שגיאה: " for any other exception.
    static QString connectionFailureMessage(const QString &socketText);
    static QString systemFailureMessage(const QString &systemText);
    static QString otherFailureMessage(const QString &errorText);

private:
    static QCoro::Task<QList<PrintResult>> _sendBatch(Timing timing, SocketFactory socketFactory,
                                                      PrinterConfig config, QList<QByteArray> jobs);

    Timing _timing;
    SocketFactory _socketFactory;
};
