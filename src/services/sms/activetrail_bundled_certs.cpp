/*
 * Hands out the gateway's CA certificates from one process-wide cache, which the loader fills on
 * its first good read and the test seam replaces as a whole.
 */
#include "activetrail_bundled_certs.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

struct BundledCerts {
    QString path = u":/assets/certs/activetrail_ca.pem"_s;
    std::optional<QByteArray> bytes;
};

BundledCerts &bundledCerts() {
    static BundledCerts certs;
    return certs;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> loadBundledActiveTrailCerts() {
    BundledCerts &certs = bundledCerts();
    if (!certs.bytes) {
        // A resource is in memory and a PEM file is a few kilobytes: read on the spot.
        QFile file(certs.path);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        QByteArray bytes = file.readAll();
        // A read that breaks off part way must not be kept, or later calls would get the cut-off
        // bytes.
        if (file.error() != QFileDevice::NoError)
            co_return std::nullopt;
        certs.bytes = std::move(bytes);
    }
    co_return std::optional<QByteArray>(certs.bytes);
}

void setBundledActiveTrailCertsPath(const QString &path) {
    bundledCerts() = {.path = path, .bytes = std::nullopt};
}
