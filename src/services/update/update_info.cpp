/*
 * Turns a parsed update manifest into an UpdateInfo and picks the fields worth caching. Small
 * helpers look up one key each and throw a FormatError naming it, so fromJson reads as a list of
 * requirements and returns nothing half filled.
 */
#include "update_info.h"

#include "utils/kordal_error.h"

#include <QDebug>

#include <limits>
#include <set>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// The reference points into the manifest and lives only as long as it does. A null value counts as
// present here and is refused by the callers' type checks.
const Json &requiredValue(const Json &manifest, const char *key) {
    const auto found = manifest.find(key);
    if (found == manifest.end())
        throw FormatError(u"Missing key \"%1\" in the update manifest"_s.arg(QLatin1StringView(key)));
    return *found;
}

// Being noreturn lets requiredInteger end with this call without returning a value.
[[noreturn]] void refuseType(const char *key, const QString &expected) {
    throw FormatError(u"\"%1\" in the update manifest must be %2"_s.arg(QLatin1StringView(key), expected));
}

QString requiredString(const Json &manifest, const char *key) {
    const Json &value = requiredValue(manifest, key);
    if (!value.is_string())
        refuseType(key, u"a string"_s);
    return toQString(value);
}

qint64 requiredInteger(const Json &manifest, const char *key) {
    const Json &value = requiredValue(manifest, key);
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    // Unsigned values are stored apart from signed ones, so the range is checked before the cast:
    // 9223372036854775807 passes, 9223372036854775808 is refused.
    if (value.is_number_unsigned() && value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value.get<quint64>());
    refuseType(key, u"an integer within 64 bits"_s);
}

// A string, or none when the key is absent or null.
std::optional<QString> optionalString(const Json &manifest, const char *key) {
    const auto found = manifest.find(key);
    if (found == manifest.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        refuseType(key, u"a string or null"_s);
    return toQString(*found);
}

} // namespace

// Leaves manifestUrl and manifestAuthenticated at their defaults; the update check sets them from
// the final address, and until then a download is refused.
UpdateInfo UpdateInfo::fromJson(const Json &manifest) {
    if (!manifest.is_object())
        throw FormatError(u"The update manifest is not a JSON object"_s);
    UpdateInfo info;
    info.version = requiredString(manifest, "version");
    info.build = requiredInteger(manifest, "build");
    // Called only for its check: the value is dropped, but a manifest without a release date is
    // refused.
    requiredString(manifest, "release_date");
    info.installerUrl = requiredString(manifest, "download_url");
    info.changelog = optionalString(manifest, "changelog").value_or(QString());
    // Also only a type check; absent or null passes.
    optionalString(manifest, "min_required_version");
    // Stays optional rather than becoming "", so that a download can tell that no checksum was
    // given.
    info.checksum = optionalString(manifest, "checksum");
    return info;
}

Json UpdateInfo::cachedFields(const Json &manifest) {
    // A key newly read by fromJson reaches the cache only once it is listed here.
    static const std::set<std::string> kept = {"version",      "build",    "release_date",
                                               "download_url", "checksum", "min_required_version"};
    Json fields = Json::object();
    for (const auto &[key, value] : manifest.items()) {
        if (kept.contains(key))
            fields[key] = value;
    }
    return fields;
}

QDebug operator<<(QDebug debug, const UpdateInfo &info) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "UpdateInfo(" << info.version << '+' << info.build << ", " << info.installerUrl
                    << ", checksum " << info.checksum.value_or(u"(none)"_s) << ", from " << info.manifestUrl
                    << (info.manifestAuthenticated ? " authenticated" : " unauthenticated") << ')';
    return debug;
}
