#pragma once

#include "utils/json_helpers.h"

#include <QString>

#include <optional>

class QDebug;

// A release manifest as the update check read it.
struct UpdateInfo {
    QString version{};
    qint64 build = 0;
    QString installerUrl{};
    QString changelog{};               // "" when the manifest has none
    std::optional<QString> checksum{}; // SHA-256 of the installer in hexadecimal

    // Never part of the manifest: the address the manifest finally came from, and whether that fetch was
    // authenticated (HTTPS, or plain HTTP on this machine). Only an authenticated manifest's checksum
    // proves anything about the installer it names.
    QString manifestUrl{};
    bool manifestAuthenticated = false;

    // Reads the manifest object strictly by JSON type: "version", "release_date" and "download_url"
    // strings, "build" an integer within 64 bits, "changelog", "min_required_version" and "checksum" a
    // string or null; other keys are ignored. Throws FormatError naming the key that is missing or of
    // another type.
    static UpdateInfo fromJson(const Json &manifest);
    // The manifest's keys that fromJson reads, in the manifest's order, without the changelog: what is
    // kept of a manifest, so that a long changelog is not stored.
    static Json cachedFields(const Json &manifest);

    friend bool operator==(const UpdateInfo &, const UpdateInfo &) = default;
};

QDebug operator<<(QDebug debug, const UpdateInfo &info);
