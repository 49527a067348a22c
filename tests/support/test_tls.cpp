/*
 * Creates a short-lived authority and server certificate with the openssl tool, and gives clients
 * a way to trust just that authority. makeTestTlsIdentity() passes files from one openssl command
 * to the next and returns parsed objects. trustingOnly() builds the matching client configuration,
 * which TrustingNetworkAccess puts on each request it creates.
 */
#include "test_tls.h"

#include "test_certificates.h"

#include <QFile>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// True only for a normal exit with code 0 within 30 seconds; a tool that fails to start gives
// false as well.
bool runOpenssl(const QString &openssl, const QStringList &arguments) {
    QProcess process;
    process.start(openssl, arguments);
    return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// An unreadable file gives empty bytes, which parse to a null certificate or key;
// makeTestTlsIdentity() catches that at its end.
QByteArray fileContent(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The folder and its files are removed on return. The identity holds parsed certificates and a
// parsed key, so it does not depend on them.
std::optional<TestTlsIdentity> makeTestTlsIdentity() {
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    QTemporaryDir folder;
    if (openssl.isEmpty() || !QSslSocket::supportsSsl() || !folder.isValid())
        return std::nullopt;
    const auto file = [&folder](const QString &name) { return folder.filePath(name); };
    QFile extensions(file(u"server.ext"_s));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=critical,CA:FALSE\n"
                         "extendedKeyUsage=serverAuth\n") < 0)
        return std::nullopt;
    // Flushes the extensions to disk before the openssl process reads them.
    extensions.close();
    // Each command needs the files of the ones before it: the authority, then the server's key and
    // request, then the signature over that request. The authority is new and has no serial file
    // yet, so -CAcreateserial makes one.
    const bool made =
        runOpenssl(openssl, QStringList{u"req"_s, u"-x509"_s} + opensslNewEcKey() +
                                QStringList{u"-days"_s, u"1"_s, u"-subj"_s, u"/CN=Kordal Test CA"_s,
                                            u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s,
                                            u"-addext"_s, u"keyUsage=critical,keyCertSign,cRLSign"_s,
                                            u"-keyout"_s, file(u"ca.key"_s), u"-out"_s, file(u"ca.pem"_s)}) &&
        runOpenssl(openssl, QStringList{u"req"_s} + opensslNewEcKey() +
                                QStringList{u"-subj"_s, u"/CN=127.0.0.1"_s, u"-keyout"_s,
                                            file(u"server.key"_s), u"-out"_s, file(u"server.csr"_s)}) &&
        runOpenssl(openssl,
                   {u"x509"_s, u"-req"_s, u"-in"_s, file(u"server.csr"_s), u"-CA"_s, file(u"ca.pem"_s),
                    u"-CAkey"_s, file(u"ca.key"_s), u"-CAcreateserial"_s, u"-days"_s, u"1"_s, u"-extfile"_s,
                    file(u"server.ext"_s), u"-out"_s, file(u"server.pem"_s)});
    if (!made)
        return std::nullopt;
    TestTlsIdentity identity{.authority = QSslCertificate(fileContent(file(u"ca.pem"_s))),
                             .serverCertificate = QSslCertificate(fileContent(file(u"server.pem"_s))),
                             .serverKey = QSslKey(fileContent(file(u"server.key"_s)), QSsl::Ec)};
    if (identity.authority.isNull() || identity.serverCertificate.isNull() || identity.serverKey.isNull())
        return std::nullopt;
    return identity;
}

// setCaCertificates() replaces the list instead of adding to it, which shuts out the system's
// authorities. Peer verification is left as the default configuration has it.
QSslConfiguration trustingOnly(const QSslCertificate &authority) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({authority});
    return configuration;
}

TrustingNetworkAccess::TrustingNetworkAccess(QSslCertificate authority, QObject *parent)
    : QNetworkAccessManager(parent)
    , _authority(std::move(authority)) {}

// QNetworkAccessManager sends get(), post() and the like through here, so callers need no TLS
// setup of their own. The request is const, hence the copy. A TLS configuration already set on the
// request is replaced as a whole.
QNetworkReply *TrustingNetworkAccess::createRequest(Operation operation, const QNetworkRequest &request,
                                                    QIODevice *outgoingData) {
    QNetworkRequest trusting(request);
    trusting.setSslConfiguration(trustingOnly(_authority));
    return QNetworkAccessManager::createRequest(operation, trusting, outgoingData);
}
