#pragma once

#include <QNetworkReply>
#include <QObject>

// A reply may finish inside its own signal (a time-out aborts it there), so neither it nor its client
// is deleted on the spot.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Errors at the level of the connection, TLS, redirects or the answer's framing: there is no usable
// HTTP answer. The others only say which kind of status came back.
inline bool isTransportFailure(QNetworkReply::NetworkError error) {
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}
