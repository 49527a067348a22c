#include "tcp_printer_transport.h"

#include "socket_waits.h"
#include "utils/invalid_argument_error.h"
#include "utils/kordal_error.h"
#include "utils/precise_pause.h"

#include <QDebug>
#include <QTcpSocket>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt's own text for a socket operation that ran out of time; a connect or flush that this transport
// stops waiting for reads the same.
const QString timedOutText = u"Socket operation timed out"_s;

// A fault of the connection while the batch runs: every job not yet flushed fails with its message.
class BatchFault : public std::exception {
public:
    explicit BatchFault(QString message)
        : message(std::move(message)) {}
    const char *what() const noexcept override { return "printer connection fault"; }

    QString message;
};

// The socket's own report of what went wrong.
BatchFault socketFault(const QAbstractSocket &socket) {
    if (socket.error() == QAbstractSocket::SocketResourceError)
        return BatchFault(TcpPrinterTransport::systemFailureMessage(socket.errorString()));
    return BatchFault(TcpPrinterTransport::connectionFailureMessage(socket.errorString()));
}

// A wait that gave up: the socket's own fault when it dropped the connection (or never made it),
// else it is still connecting or still holding unsent bytes, and ran out of time.
BatchFault faultAfterWait(const QAbstractSocket &socket) {
    if (socket.state() == QAbstractSocket::UnconnectedState)
        return socketFault(socket);
    return BatchFault(TcpPrinterTransport::connectionFailureMessage(timedOutText));
}

// An orderly close when the socket is connected, bounded; a socket that is still connecting, or whose
// close does not finish in time, is aborted. Errors while closing are of no interest.
QCoro::Task<> closeSocket(QTcpSocket &socket, std::chrono::milliseconds limit) {
    if (socket.state() == QAbstractSocket::UnconnectedState)
        co_return;
    if (socket.state() != QAbstractSocket::ConnectedState) {
        socket.abort();
        co_return;
    }
    socket.disconnectFromHost();
    const bool closed = co_await waitUntilUnconnected(socket, limit);
    if (!closed)
        socket.abort();
}

// Connects, writes every job and pauses; records each flushed job. Throws on the first fault.
QCoro::Task<> writeJobs(QTcpSocket &socket, const TcpPrinterTransport::Timing &timing,
                        const PrinterConfig &config, const QList<QByteArray> &jobs,
                        QList<PrintResult> &results) {
    socket.connectToHost(config.ip.trimmed(), quint16(config.port));
    if (!co_await waitUntilConnected(socket, timing.connectTimeout))
        throw faultAfterWait(socket);
    for (qsizetype index = 0; index < jobs.size(); ++index) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            throw socketFault(socket);
        const QByteArray &job = jobs[index];
        if (socket.write(job) != job.size())
            throw socketFault(socket);
        if (!co_await waitUntilFlushed(socket, timing.flushTimeout))
            throw faultAfterWait(socket);
        results.append(PrintSuccess{});
        if (index + 1 < jobs.size())
            co_await pauseFor(timing.jobGap);
    }
    co_await pauseFor(timing.closeDelay);
}

} // namespace

QDebug operator<<(QDebug debug, const PrintResult &result) {
    const QDebugStateSaver saver(debug);
    if (const auto *failure = std::get_if<PrintFailure>(&result))
        debug.nospace() << "PrintFailure(" << failure->message << ')';
    else
        debug.nospace() << "PrintSuccess";
    return debug;
}

TcpPrinterTransport::TcpPrinterTransport()
    : TcpPrinterTransport(Timing{}, {}) {}

TcpPrinterTransport::TcpPrinterTransport(Timing timing, SocketFactory socketFactory)
    : _timing(timing)
    , _socketFactory(std::move(socketFactory)) {}

const TcpPrinterTransport &TcpPrinterTransport::standard() {
    static const TcpPrinterTransport transport;
    return transport;
}

int TcpPrinterTransport::connectTimeoutSeconds() const {
    return int(std::chrono::duration_cast<std::chrono::seconds>(_timing.connectTimeout).count());
}

QString TcpPrinterTransport::connectionFailureMessage(const QString &socketText) {
    return u"חיבור נכשל: "_s + socketText;
}

QString TcpPrinterTransport::systemFailureMessage(const QString &systemText) {
    return u"שגיאת מערכת: "_s + systemText;
}

QString TcpPrinterTransport::otherFailureMessage(const QString &errorText) {
    return u"שגיאה: "_s + errorText;
}

QCoro::Task<QList<PrintResult>> TcpPrinterTransport::sendBatch(PrinterConfig config,
                                                               QList<QByteArray> jobs) const {
    return _sendBatch(_timing, _socketFactory, std::move(config), std::move(jobs));
}

QCoro::Task<PrintResult> TcpPrinterTransport::send(PrinterConfig config, QByteArray job) const {
    QCoro::Task<QList<PrintResult>> batch = sendBatch(std::move(config), {std::move(job)});
    const QList<PrintResult> results = co_await batch;
    co_return results.first();
}

QCoro::Task<QList<PrintResult>> TcpPrinterTransport::_sendBatch(Timing timing, SocketFactory socketFactory,
                                                                PrinterConfig config,
                                                                QList<QByteArray> jobs) {
    if (jobs.isEmpty())
        co_return {};
    // A wider number would wrap into another port: a caller's mistake, not a printer fault.
    if (config.port < 0 || config.port > 65535)
        throw InvalidArgumentError(u"The printer port must be from 0 to 65535, not "_s +
                                   QString::number(config.port));
    QList<PrintResult> results;
    results.reserve(jobs.size());
    std::unique_ptr<QTcpSocket> socket;
    std::optional<QString> failure;
    try {
        socket = socketFactory ? socketFactory() : std::make_unique<QTcpSocket>();
        co_await writeJobs(*socket, timing, config, jobs, results);
    } catch (const BatchFault &fault) {
        failure = fault.message;
    } catch (const std::exception &error) {
        failure = otherFailureMessage(errorText(error));
    } catch (...) {
        failure = otherFailureMessage(u"Exception: unknown error"_s);
    }
    if (socket) {
        try {
            co_await closeSocket(*socket, timing.closeTimeout);
        } catch (...) {
            socket->abort();
        }
    }
    while (results.size() < jobs.size())
        results.append(PrintFailure{failure.value_or(otherFailureMessage(u"Exception: unknown error"_s))});
    co_return results;
}
