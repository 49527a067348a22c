#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The arguments of "openssl req" for a new P-256 key without a pass phrase.
QStringList opensslNewEcKey();

// Certificates made at test time with the openssl tool in a temporary folder, so nothing private is
// ever committed: an authority "CA-A", a server certificate it signed for IP 127.0.0.1, and an unrelated
// authority "CA-B".
class TestCertificates {
public:
    // False, with error() saying why, when the openssl tool or Qt's TLS backend is missing or a step
    // fails. Tests fail on false rather than skip: TLS is part of what they check.
    [[nodiscard]] bool generate();
    const QString &error() const { return _error; }

    QByteArray authorityA() const { return _authorityA; }
    QByteArray authorityB() const { return _authorityB; }
    // The server certificate signed by CA-A, with its key.
    QSslConfiguration serverConfiguration() const;

private:
    [[nodiscard]] bool run(const QString &openssl, const QStringList &arguments);
    [[nodiscard]] bool makeAuthority(const QString &openssl, const QString &name);
    QByteArray read(const QString &fileName) const;

    QTemporaryDir _folder;
    QString _error;
    QByteArray _authorityA;
    QByteArray _authorityB;
    QByteArray _serverCertificate;
    QByteArray _serverKey;
};
