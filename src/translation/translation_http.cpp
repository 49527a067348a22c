#include "translation_http.h"

#include "translation/translation_environment.h"
#include "utils/kordal_error.h"

#include <QSslConfiguration>

using namespace Qt::Literals::StringLiterals;

namespace {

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

QCoro::Task<OutgoingAnswer> TranslationHttp::send(Request request) {
    requireHttps(request.url);
    OutgoingRequest outgoing{.url = request.url,
                             .headers = std::move(request.headers),
                             .body = std::move(request.body),
                             .maxAnswerBytes = maxAnswerBytes,
                             .deadline = request.timeout,
                             .idleTimeout = std::nullopt,
                             .followRedirects = request.redirects == Redirects::NeverLessSafe,
                             .tls = requestTls(),
                             .acceptAnyCertificate = false,
                             .bodySink = {}};
    try {
        co_return co_await sendRequest(std::move(outgoing));
    } catch (const OutcomeUnknownError &error) {
        // Asking the model again, or downloading a file again, does no harm: a request that went out
        // whole fails like any other.
        if (error.kind() != TimeoutError(QString()).kind())
            throw KordalError(error.message(), error.kind());
    } catch (const TimeoutError &) {
    }
    throw TimeoutError(request.timeoutMessage);
}
