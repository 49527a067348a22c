/*
 * Builds throwaway TLS material by running the openssl tool step by step: two self-signed
 * authorities, then a server key and signing request, which the first authority turns into a
 * certificate. The steps hand their results on as files in the temporary folder, so their order
 * matters and the first failure ends the chain. generate() finally reads the results into memory,
 * and serverConfiguration() is of use only after it has returned true.
 */
#include "test_certificates.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

// Without -nodes openssl would ask for a pass phrase to encrypt the key, and the unattended run
// would fail or hang.
QStringList opensslNewEcKey() {
    return {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
}

bool TestCertificates::generate() {
    if (!QSslSocket::supportsSsl()) {
        _error = u"Qt has no TLS backend"_s;
        return false;
    }
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (openssl.isEmpty()) {
        _error = u"the openssl tool is not installed"_s;
        return false;
    }
    if (!_folder.isValid() || !makeAuthority(openssl, u"ca-a"_s) || !makeAuthority(openssl, u"ca-b"_s))
        return false;
    QFile extensions(_folder.filePath(u"server.ext"_s));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                         "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n") < 0) {
        _error = u"cannot write the server extensions"_s;
        return false;
    }
    // Closing flushes the buffered text; openssl reads the file from another process and must find
    // it complete.
    extensions.close();
    // The second command signs the request the first one wrote. The explicit serial number means
    // openssl needs no serial file.
    const bool signedByA =
        run(openssl,
            QStringList{u"req"_s} + opensslNewEcKey() +
                QStringList{u"-subj"_s, u"/CN=127.0.0.1"_s, u"-keyout"_s, _folder.filePath(u"server.key"_s),
                            u"-out"_s, _folder.filePath(u"server.csr"_s)}) &&
        run(openssl, {u"x509"_s, u"-req"_s, u"-in"_s, _folder.filePath(u"server.csr"_s), u"-CA"_s,
                      _folder.filePath(u"ca-a.pem"_s), u"-CAkey"_s, _folder.filePath(u"ca-a.key"_s),
                      u"-set_serial"_s, u"2"_s, u"-days"_s, u"2"_s, u"-extfile"_s, extensions.fileName(),
                      u"-out"_s, _folder.filePath(u"server.pem"_s)});
    if (!signedByA)
        return false;
    _authorityA = read(u"ca-a.pem"_s);
    _authorityB = read(u"ca-b.pem"_s);
    _serverCertificate = read(u"server.pem"_s);
    _serverKey = read(u"server.key"_s);
    // read() returns empty bytes when a file cannot be opened. Parsing the server's pair here
    // turns that, or unusable output, into an error now instead of a failed handshake later.
    if (QSslCertificate::fromData(_serverCertificate).isEmpty() || QSslKey(_serverKey, QSsl::Ec).isNull()) {
        _error = u"the generated server certificate or key does not load"_s;
        return false;
    }
    return true;
}

// Works on a copy of the default configuration, so the process-wide default keeps its own
// certificate and key.
QSslConfiguration TestCertificates::serverConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(QSslCertificate::fromData(_serverCertificate));
    configuration.setPrivateKey(QSslKey(_serverKey, QSsl::Ec));
    return configuration;
}

bool TestCertificates::makeAuthority(const QString &openssl, const QString &name) {
    return run(openssl, QStringList{u"req"_s, u"-x509"_s} + opensslNewEcKey() +
                            QStringList{u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=Kordal test "_s + name,
                                        u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                                        u"keyUsage=critical,keyCertSign,cRLSign"_s, u"-keyout"_s,
                                        _folder.filePath(name + u".key"_s), u"-out"_s,
                                        _folder.filePath(name + u".pem"_s)});
}

// Merging the channels puts openssl's error output into the text kept in _error. A tool that does
// not start also fails here, as waitForFinished() then returns false. The first argument names the
// subcommand in the message, so the list must not be empty.
bool TestCertificates::run(const QString &openssl, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl, arguments);
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        _error =
            u"openssl "_s + arguments.first() + u" failed: "_s + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

QByteArray TestCertificates::read(const QString &fileName) const {
    QFile file(_folder.filePath(fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
