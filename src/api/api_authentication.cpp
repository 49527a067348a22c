/*
 * Decides whether a request may pass the local API's secret check. A caller first asks whether the
 * path is exempt and, if not, hands over the headers with the stored secret. Both header forms end
 * in the same digest comparison, and either one is enough.
 */
#include "api_authentication.h"

#include "http/http_headers.h"

#include <QByteArray>

#include <algorithm>
#include <array>

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

Digest digestOf(QByteArrayView bytes) {
    Digest digest{};
    // Hashing without a key gives equal digests for equal bytes, and one length for any input,
    // which sodium_memcmp needs.
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char *>(bytes.data()),
                       static_cast<unsigned long long>(bytes.size()), nullptr, 0);
    return digest;
}

} // namespace

bool ApiAuthentication::isExemptPath(QStringView path) {
    static const std::array<QString, 7> exempt{
        u"/"_s,
        u"/status"_s,
        u"/api/status"_s,
        u"/api/health"_s,
        u"/orders-status"_s,
        u"/api/public/orders-status"_s,
        u"/api/public/orders-status/events"_s,
    };
    return std::find(exempt.begin(), exempt.end(), path) != exempt.end();
}

bool ApiAuthentication::accepts(const HttpHeaders &headers, const QString &secret) {
    // Without this, a blank "x-api-key" would trim to nothing and equal an empty secret.
    if (secret.isEmpty())
        return false;
    const QByteArray expected = secret.toUtf8();
    static constexpr QByteArrayView bearer = "Bearer ";
    const QByteArray authorization = headers.value("authorization");
    // "Bearer  abc " loses seven characters, is trimmed and compares as "abc"; "bearer abc" fails
    // the prefix test.
    const bool bearerMatches = authorization.startsWith(bearer) &&
                               equalInConstantTime(authorization.mid(bearer.size()).trimmed(), expected);
    const bool keyMatches = equalInConstantTime(headers.value("x-api-key").trimmed(), expected);
    return bearerMatches || keyMatches;
}

bool ApiAuthentication::equalInConstantTime(QByteArrayView given, QByteArrayView expected) {
    // Fixed-size digests, compared by sodium_memcmp, which does not stop at the first difference: the
    // time taken tells neither where the texts differ nor how long the secret is.
    const Digest a = digestOf(given);
    const Digest b = digestOf(expected);
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
