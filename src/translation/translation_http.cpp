#include "translation_http.h"

#include "translation/translation_environment.h"
#include "utils/kordal_error.h"
#include "utils/network_reply.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The client's connections close with the exchange rather than when the manager is finally deleted.
struct CloseAndDeleteLater {
    void operator()(QNetworkAccessManager *manager) const {
        manager->clearConnectionCache();
        manager->deleteLater();
    }
};

struct AbortAndDeleteLater {
    void operator()(QNetworkReply *reply) const {
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

QSslConfiguration requestTls() {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Whatever another part of the program did to the process-wide default, these peers are verified.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> &anchors = TranslationEnvironment::current().extraTrustAnchors;
    if (!anchors.isEmpty()) {
        // Read once: parsing the whole system store again for every request costs more than the request.
        static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        tls.setCaCertificates(system + anchors);
    }
    return tls;
}

} // namespace

void TranslationHttp::requireHttps(const QUrl &url) {
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty())
        throw KordalError(u"Refusing to connect to an address that is not https: "_s +
                          url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

QCoro::Task<TranslationHttpAnswer> TranslationHttp::send(Request request) {
    requireHttps(request.url);
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                request.redirects == Redirects::Never
                                    ? QNetworkRequest::ManualRedirectPolicy
                                    : QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setSslConfiguration(requestTls());

    const std::unique_ptr<QNetworkAccessManager, CloseAndDeleteLater> client(new QNetworkAccessManager);
    const std::unique_ptr<QNetworkReply, AbortAndDeleteLater> reply(
        request.body.isEmpty() && request.method == "GET"
            ? client->get(networkRequest)
            : client->sendCustomRequest(networkRequest, request.method, request.body));
    TranslationHttpAnswer answer;
    // Qt's transfer time-out starts again at every byte; this one covers the whole exchange. It lives in
    // this frame, so it can never fire after the exchange has ended.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(),
                     [&answer, &reply] { answer.body.append(reply->readAll()); });
    deadline.start(request.timeout);
    co_await reply.get();
    if (timedOut)
        throw TimeoutError(request.timeoutMessage);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || !status.isValid())
        throw KordalError(reply->errorString());
    answer.body.append(reply->readAll());
    answer.status = status.toInt();
    co_return answer;
}
