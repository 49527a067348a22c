#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

class HttpHeaders;

// The shared-secret check of the local API.
class ApiAuthentication {
public:
    // The paths every client may ask without the secret (compared whole and case-sensitive): the
    // dashboard, the status and health answers and the public order-status paths.
    static bool isExemptPath(QStringView path);

    // True when "authorization" is "Bearer " (exactly so) followed by the secret with white space
    // around it, or when "x-api-key" is the secret with white space around it. The secret is taken as
    // stored and compared exactly, in constant time. An empty secret accepts nothing.
    static bool accepts(const HttpHeaders &headers, const QString &secret);

    // Equal bytes, found in a time that does not depend on where they differ.
    static bool equalInConstantTime(QByteArrayView given, QByteArrayView expected);
};
