#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>

// One answer with any HTTP status, its body as received.
struct TranslationHttpAnswer {
    int status = 0;
    QByteArray body;
};

// The one HTTPS exchange of the translation subsystem (the language model and the reference copies). Each
// request has a network client of its own, closed after it, and a TLS configuration of its own that
// trusts the system's store plus the environment's extra anchors; verification is never switched off.
class TranslationHttp {
public:
    enum class Redirects {
        Never,         // a 3xx is an answer like any other
        NeverLessSafe, // followed, but never from HTTPS down to plain HTTP
    };

    struct Request {
        QByteArray method = "GET";
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers{};
        QByteArray body{};
        Redirects redirects = Redirects::Never;
        // Over the whole exchange, connecting included; on expiry the request is aborted and
        // TimeoutError(timeoutMessage) thrown.
        std::chrono::milliseconds timeout{std::chrono::seconds(30)};
        QString timeoutMessage{};
    };

    // An address that is not https fails before anything is sent. Throws TimeoutError on expiry and
    // KordalError for any failure below HTTP (refused, untrusted certificate, dropped, cut short).
    static QCoro::Task<TranslationHttpAnswer> send(Request request);

    // Throws KordalError, naming the address without any user part, unless it is an https address
    // with a host.
    static void requireHttps(const QUrl &url);
};
