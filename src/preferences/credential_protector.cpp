/*
 * Seals credential texts with libsodium's secretbox and opens them again, with one key held in a
 * file. protect() and decrypt() both take the key from secretKey(), which loads it on first need
 * and keeps it in _secretKey until the destructor wipes it; only protect() lets it create the
 * file. reveal() and reportUndecryptable() build on decrypt() and share _reportedUndecryptable, so
 * reveal() stays silent about a text already reported. With the key file missing,
 * reportUndecryptable() has to run before the first protect(), which would put a new key in its
 * place.
 */
#include "credential_protector.h"

#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Its 7 characters are what decrypt() skips. If it changed, values sealed earlier would count as
// plain and reveal() would hand out the sealed text itself.
const QString protectedPrefix = u"enc:v1:"_s;
constexpr qsizetype keySize = crypto_secretbox_KEYBYTES;

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data) {
    return reinterpret_cast<unsigned char *>(data.data());
}

} // namespace

CredentialProtector::CredentialProtector(QString keyFilePath)
    : _keyFilePath(std::move(keyFilePath)) {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure and a second protector can be constructed.
    if (sodium_init() < 0)
        throw KordalError(u"libsodium could not be initialised"_s);
}

CredentialProtector::~CredentialProtector() {
    if (!_secretKey.isEmpty())
        sodium_memzero(_secretKey.data(), size_t(_secretKey.size()));
}

const QStringList &CredentialProtector::credentialKeys() {
    static const QStringList keys{u"api_server_auth_secret"_s, u"external_api_key"_s,
                                  u"activetrail_sms_auth_header"_s, u"openai_api_key"_s,
                                  u"technician_access_code"_s};
    return keys;
}

bool CredentialProtector::isCredentialKey(const QString &key) {
    return credentialKeys().contains(key);
}

// Looks at the prefix alone: a damaged text still counts as protected, so reveal() answers it with
// an empty text.
bool CredentialProtector::isProtected(const QString &stored) {
    return stored.startsWith(protectedPrefix);
}

// The result holds a 24-byte nonce, a 16-byte authentication tag and the ciphertext. A credential
// of 3 UTF-8 bytes gives 43 bytes, which are 60 Base64 characters, or 67 with the prefix.
QString CredentialProtector::protect(const QString &plain) {
    if (plain.isEmpty())
        return plain;
    const QByteArray &key = secretKey(true);
    QByteArray message = plain.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                      Qt::Uninitialized);
    // A nonce must not be used twice with the same key, so each call draws a new one. Sealing the
    // same credential twice therefore gives two different texts.
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes(sealed) + crypto_secretbox_NONCEBYTES, bytes(message), size_t(message.size()),
                          bytes(sealed), bytes(key));
    sodium_memzero(message.data(), size_t(message.size()));
    return protectedPrefix + QString::fromLatin1(sealed.toBase64());
}

QString CredentialProtector::reveal(const QString &key, const QString &stored) {
    if (!isProtected(stored))
        return stored;
    if (const std::optional<QString> plain = decrypt(stored))
        return *plain;
    // Remembered by stored text, not by setting: repeated reads write one line, but another
    // unreadable value under the same setting is reported again.
    if (!_reportedUndecryptable.contains(stored)) {
        _reportedUndecryptable.insert(stored);
        console(u"CredentialProtector: The stored value of %1 cannot be decrypted with the credential key in "
                u"%2; it reads as empty"_s.arg(key, _keyFilePath));
    }
    return QString();
}

std::optional<QString>
CredentialProtector::reportUndecryptable(const QList<std::pair<QString, QString>> &stored) {
    QStringList keys;
    for (const auto &[key, text] : stored) {
        if (isProtected(text) && !decrypt(text)) {
            keys.append(key);
            _reportedUndecryptable.insert(text);
        }
    }
    if (keys.isEmpty())
        return std::nullopt;
    const QString report =
        u"The credential key file %1 cannot open the stored values of %2 (%3). They read as empty, so "
        u"every request that needs them is refused; set them again on the settings page (see the README, "
        u"\"A lost credential key\")"_s.arg(_keyFilePath, keys.join(u", "_s), keyFileProblem());
    console(u"CredentialProtector: ERROR "_s + report);
    return report;
}

// Goes from the plainest cause to the least visible one. secretKey(false) is used so that looking
// for the cause never creates a key file; if it succeeds, the key itself is usable and only a
// mismatch is left to name.
QString CredentialProtector::keyFileProblem() {
    const QFileInfo file(_keyFilePath);
    if (!file.exists())
        return u"the file is missing"_s;
    if (file.isDir())
        return u"a folder stands in its place"_s;
    try {
        secretKey(false);
    } catch (const KordalError &error) {
        return error.message();
    }
    return u"the values were sealed with another key"_s;
}

std::optional<QString> CredentialProtector::decrypt(const QString &stored) {
    // Strict decoding makes a stray character a failure; by default Qt would skip it and decode
    // the rest.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(protectedPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &sealed = decoded.decoded;
    // Nonce and tag take 40 bytes, so anything shorter would make the message size below negative.
    if (!decoded || sealed.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    try {
        const QByteArray &key = secretKey(false);
        QByteArray message(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES,
                           Qt::Uninitialized);
        // The tag is checked as part of opening, so a wrong key or an altered text fails here and
        // yields no garbled credential.
        if (crypto_secretbox_open_easy(bytes(message), bytes(sealed) + crypto_secretbox_NONCEBYTES,
                                       size_t(sealed.size()) - crypto_secretbox_NONCEBYTES, bytes(sealed),
                                       bytes(key)) != 0)
            return std::nullopt;
        QString plain = QString::fromUtf8(message);
        sodium_memzero(message.data(), size_t(message.size()));
        return plain;
    } catch (const KordalError &) {
        return std::nullopt;
    }
}

// The file is read at most once with success: later calls return the cached key and don't notice a
// changed file. A failed attempt leaves the cache empty, so the next call tries again.
const QByteArray &CredentialProtector::secretKey(bool createWhenMissing) {
    if (_secretKey.isEmpty()) {
        if (QFileInfo::exists(_keyFilePath))
            _secretKey = readKeyFile();
        else if (createWhenMissing)
            _secretKey = createKeyFile();
        else
            throw KordalError(u"No credential key in %1"_s.arg(_keyFilePath));
    }
    return _secretKey;
}

QByteArray CredentialProtector::readKeyFile() const {
    QFile file(_keyFilePath);
    if (!file.open(QIODevice::ReadOnly))
        throw KordalError(
            u"The credential key file %1 cannot be read: %2"_s.arg(_keyFilePath, file.errorString()));
    // One byte more than a key is asked for, so a file that is too long shows: 33 bytes read are
    // refused just as 31 are.
    QByteArray key = file.read(keySize + 1);
    if (key.size() != keySize) {
        sodium_memzero(key.data(), size_t(key.size()));
        throw KordalError(
            u"The credential key file %1 cannot be read: it does not hold a key of %2 bytes"_s.arg(
                _keyFilePath, QString::number(keySize)));
    }
    return key;
}

QByteArray CredentialProtector::createKeyFile() const {
    QDir().mkpath(QFileInfo(_keyFilePath).absolutePath());
    QFile file(_keyFilePath);
    // NewOnly with the mode given at creation: the file never exists with wider permissions, and a key
    // file made meanwhile by another process is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // The open also fails when another process has just created the file. Its key is then
        // adopted, so both seal with the same one.
        if (file.exists())
            return readKeyFile();
        throw KordalError(
            u"The credential key file %1 cannot be created: %2"_s.arg(_keyFilePath, file.errorString()));
    }
    QByteArray key(keySize, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    // QFile buffers writes, so an error such as a full disk may only show at flush(). The partial
    // file is removed because readKeyFile() would refuse its length on every later use.
    if (file.write(key) != key.size() || !file.flush()) {
        // Copied first, since close() and remove() can replace the file's error text.
        const QString reason = file.errorString();
        file.close();
        file.remove();
        sodium_memzero(key.data(), size_t(key.size()));
        throw KordalError(u"The credential key file %1 cannot be written: %2"_s.arg(_keyFilePath, reason));
    }
    return key;
}
