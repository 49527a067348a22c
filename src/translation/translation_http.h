#pragma once

#include "http/outgoing_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// The one HTTPS exchange of the translation subsystem (the language model and the reference copies), on
// the outgoing-request layer. Each request has a network client of its own, closed after it, and a TLS
// configuration of its own that trusts the system's store plus the environment's extra anchors;
// verification is never switched off.
class TranslationHttp {
public:
    // The most a model's answer or a translation file may hold.
    static constexpr qint64 maxAnswerBytes = 16 * 1024 * 1024;

    enum class Redirects {
        Never,         // a 3xx is an answer like any other
        NeverLessSafe, // followed, but never from HTTPS down to plain HTTP
    };

    struct Request {
        QUrl url;
        HttpHeaderList headers{};
        // Set: a POST of these bytes, which Qt reads once only; else a GET.
        std::optional<QByteArray> body{};
        Redirects redirects = Redirects::Never;
        // Over the whole exchange, connecting included; no arriving byte extends it. On expiry the
        // request is aborted and TimeoutError(timeoutMessage) thrown.
        std::chrono::milliseconds timeout{std::chrono::seconds(30)};
        QString timeoutMessage{};
    };

    // An answer of any status whose body holds at most maxAnswerBytes, gathered a piece at a time. An
    // address that is not https fails before anything is sent. Throws TimeoutError on expiry and
    // KordalError for an answer over the limit or any failure below HTTP (refused, untrusted
    // certificate, dropped, cut short), whether or not a POST's body had gone out.
    static QCoro::Task<OutgoingAnswer> send(Request request);

    // Throws KordalError, naming the address without any user part, unless it is an https address
    // with a host.
    static void requireHttps(const QUrl &url);
};
