#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Keeps credential settings unreadable at rest: a credential is stored as
// "enc:v1:" + base64(nonce | secretbox), sealed with a random 32-byte key kept in a file that only the
// user can read. A stored text without the prefix is a plain credential of an earlier installation and
// is still read as it stands. Credentials never appear in a console line or an error text.
class CredentialProtector {
public:
    // The key file is created (mode 0600) the first time a credential is protected.
    explicit CredentialProtector(QString keyFilePath);
    ~CredentialProtector();
    CredentialProtector(const CredentialProtector &) = delete;
    CredentialProtector &operator=(const CredentialProtector &) = delete;

    // The settings that hold credentials, in every store.
    static const QStringList &credentialKeys();
    static bool isCredentialKey(const QString &key);
    static bool isProtected(const QString &stored);

    // The protected form of a credential; an empty text stays empty. Throws KordalError when the key
    // file exists but cannot be read (it is never replaced, so values sealed with it stay recoverable)
    // or cannot be created.
    QString protect(const QString &plain);

    // The credential a stored text holds: the protected form decrypted, any other text as it stands.
    // A protected form that cannot be decrypted (key lost, value from another machine) gives "", so a
    // check against it fails closed, and writes one console line naming the setting, never the value.
    QString reveal(const QString &key, const QString &stored);

    // The keys among `stored` (setting, stored text) whose protected text this key cannot decrypt. When
    // there are any, writes one console line naming the key file, what is wrong with it and those
    // settings, and gives that text; reading them later writes no line of its own. None when every
    // protected text decrypts.
    std::optional<QString> reportUndecryptable(const QList<std::pair<QString, QString>> &stored);

    const QString &keyFilePath() const { return _keyFilePath; }

private:
    const QByteArray &secretKey(bool createWhenMissing);
    QByteArray readKeyFile() const;
    QByteArray createKeyFile() const;
    std::optional<QString> decrypt(const QString &stored);
    QString keyFileProblem();

    QString _keyFilePath;
    QByteArray _secretKey;
    QSet<QString> _reportedUndecryptable;
};
