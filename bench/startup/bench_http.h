#pragma once

// What the start-up and order-to-screen benchmarks share: a blocking HTTP/1.1 client for one keep-alive
// connection to 127.0.0.1, used from one thread without an event loop, and the posted orders.
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

class BlockingHttpClient {
public:
    explicit BlockingHttpClient(quint16 port)
        : _port(port) {}

    // The answer's status; 0 when no whole answer came in time. Connects first when not connected.
    int request(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                int timeoutMs = 5000) {
        if (_socket.state() != QAbstractSocket::ConnectedState) {
            _buffer.clear();
            _socket.connectToHost(QHostAddress::LocalHost, _port);
            if (!_socket.waitForConnected(timeoutMs))
                return 0;
        }
        _socket.write(method + ' ' + path +
                      " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        while (true) {
            if (const int status = takeAnswer())
                return status;
            if (!_socket.waitForReadyRead(timeoutMs))
                return 0;
            _buffer += _socket.readAll();
        }
    }

    void disconnect() { _socket.abort(); }

private:
    // The status of the whole answer at the buffer's start, which is removed; 0 while incomplete.
    int takeAnswer() {
        const qsizetype headEnd = _buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return 0;
        const QByteArray head = _buffer.left(headEnd).toLower();
        const qsizetype lengthAt = head.indexOf("content-length:");
        qsizetype length = 0;
        if (lengthAt >= 0) {
            const qsizetype lineEnd = head.indexOf("\r\n", lengthAt);
            length =
                head.mid(lengthAt + 15, lineEnd < 0 ? -1 : lineEnd - lengthAt - 15).trimmed().toLongLong();
        }
        if (_buffer.size() < headEnd + 4 + length)
            return 0;
        const int status = _buffer.mid(9, 3).toInt();
        _buffer.remove(0, headEnd + 4 + length);
        return status;
    }

    const quint16 _port;
    QTcpSocket _socket;
    QByteArray _buffer;
};

// An older-format order of three lines; a higher number is a newer order (its creation time is one
// second later), so the display's 20 newest are the 20 highest numbers.
inline QByteArray benchOrderBody(int number) {
    static const QDateTime base(QDate(2025, 3, 1), QTime(8, 0));
    Json lines = Json::array();
    for (int line = 1; line <= 3; ++line)
        lines.push_back({{"_id", std::to_string(200 + line)},
                         {"name", "המבורגר " + std::to_string(line)},
                         {"quantity", 1},
                         {"selected_price", 48.9},
                         {"comment", "בלי בצל"},
                         {"itemNumber", line}});
    const std::string id = std::to_string(number);
    const Json order = {{"invoice_id", "inv-" + id},
                        {"order_id", "B" + id},
                        {"customer_name", "רון כהן"},
                        {"branch_name", "חיפה"},
                        {"order", lines},
                        {"addedAt", toJson(base.addSecs(number).toString(Qt::ISODateWithMs))}};
    return dumpJson(order);
}

inline QString benchOrderId(int number) {
    return QStringLiteral("B") + QString::number(number);
}
