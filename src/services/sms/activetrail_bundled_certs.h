#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// The certificate authorities of the first SMS gateway that the application ships as the resource
// ":/assets/certs/activetrail_ca.pem", in PEM. Read once and kept for the rest of the process; a
// missing or unreadable resource gives none (the platform's trust applies) and keeps nothing, so the
// next call reads again.
QCoro::Task<std::optional<QByteArray>> loadBundledActiveTrailCerts();

// Test seam: reads the certificates from another path (a file or a resource) from now on and forgets
// what was read before.
void setBundledActiveTrailCertsPath(const QString &path);
