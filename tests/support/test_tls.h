#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <optional>

// A certificate authority of the test's own and a server certificate for 127.0.0.1 and localhost signed
// by it, valid for a day.
struct TestTlsIdentity {
    QSslCertificate authority;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
};

// Makes a fresh identity with the openssl tool in a temporary folder; none when the tool or a TLS
// backend is missing (the test then skips, saying so).
std::optional<TestTlsIdentity> makeTestTlsIdentity();

// A TLS configuration that trusts the given authority and nothing else; verification itself stays on.
QSslConfiguration trustingOnly(const QSslCertificate &authority);

// A network client whose TLS verification trusts the given authority and nothing else; verification
// itself stays on.
class TrustingNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit TrustingNetworkAccess(QSslCertificate authority, QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    const QSslCertificate _authority;
};
