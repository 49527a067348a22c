#pragma once

#include "services/update/app_version.h"
#include "services/update/update_info.h"
#include "utils/paths.h"
#include "utils/product_version.h"
#include "utils/program_runner.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// What the update service reaches outside itself; the defaults are the program's own.
struct UpdateServiceOptions {
    // The running program's product version text, "X.Y.Z+B"; throws when it cannot be read.
    std::function<QString()> productVersion = productVersionText;
    // The folder installers are saved in; empty when the platform cannot give one.
    std::function<QString()> downloadsFolder = Paths::downloads;
    // Starts the installer without a shell and gives its exit code once it has ended.
    ProgramRunner runInstaller = runProgram;
    // Set: these authorities replace the platform's for every request; verification stays on.
    std::optional<QSslConfiguration> tls = std::nullopt;
    // The manifest exchange as a whole, from the request to the last byte.
    std::chrono::milliseconds manifestTimeout = std::chrono::seconds(10);
    // The installer's download: given up after this long without any data, and after this long in all.
    std::chrono::milliseconds installerIdleTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds installerDeadline = std::chrono::minutes(30);
    // How long the installer runs before its end is awaited.
    std::chrono::milliseconds installerStartPause = std::chrono::seconds(2);
};

// Finds out whether a newer release exists, downloads its installer and starts it. Between calls it
// holds nothing but its manifest address; the time of the last successful check and a copy of the last
// manifest live in the preference store ("last_update_check", "cached_update_info"). Main thread only.
//
// Downloaded code is never started unchecked: only a manifest fetched over HTTPS (or plain HTTP on this
// machine) can lead to an install, the installer itself comes over HTTPS (or from this machine), and it
// is written to the Downloads folder only after its SHA-256 matched the manifest's checksum.
class UpdateService {
public:
    // The manifest's address when the setting "update_server_url" is empty: an HTTPS address on a
    // placeholder host, never reached.
    static const QString &placeholderManifestUrl();

    UpdateService(QString manifestUrl, std::chrono::seconds checkInterval, UpdateServiceOptions options = {});

    const QString &manifestUrl() const { return _manifestUrl; }

    // True when the preference "last_update_check" is missing, when the check interval or more has
    // passed since the time it holds, or when it cannot be read as a time (with a console line); false
    // otherwise. Changes nothing. Never fails.
    QCoro::Task<bool> shouldCheckForUpdates() const;

    // Fetches the manifest and gives it when its release is newer than the running program, else none.
    // A successful fetch records the manifest's fields (all but the changelog) and the time in the
    // preference store before comparing. Fails with KordalError for an address that is not http(s), a
    // status other than 200, an answer over 1 MiB or a refused connection; with FormatError for a malformed
    // manifest (not JSON, not an object, a missing or mistyped key, a version piece that is no number,
    // undecodable text); with TimeoutError "Update check timeout" when the exchange takes longer than the
    // manifest time-out. Every failure is written to the console first.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdates() const;

    // The running program's version; "1.0.0" build 0 when it cannot be read. Never fails.
    QCoro::Task<AppVersion> getCurrentVersion() const;

    // Downloads the installer that an authenticated manifest names into a temporary file beside its
    // target in the Downloads folder, hashing it as it is written, and renames it over a file of that
    // name only once its SHA-256 matched; gives the saved file's path. Fails with KordalError for a
    // manifest that did not come over HTTPS, an installer address that is not HTTPS or local, a status
    // other than 200, a network failure, an installer over 1 GiB, a missing Downloads folder, a missing
    // or differing checksum ("Checksum verification failed") or a failed write, and with TimeoutError
    // after the idle time-out (30 s without data) or the download's deadline; each written to the
    // console first. The temporary file is removed whenever it fails.
    QCoro::Task<QString> downloadUpdate(UpdateInfo info) const;

    // Starts the installer with "/SILENT" "/FORCECLOSEAPPLICATIONS" and gives true once it has ended.
    // Fails with KordalError when the file does not exist or cannot be started.
    QCoro::Task<bool> installUpdate(QString file) const;

    // The file-sharing service's file host, whose share links are turned into direct downloads.
    static const QString &shareLinkHost();

private:
    friend struct UpdateServiceTestAccess;

    // The direct-download address of a share link on the file-sharing service; none for other addresses
    // and for share links without a file id (and for a text that is no address, with a console line).
    static std::optional<QString> _convertGoogleDriveLink(const QString &address);
    // Whether the SHA-256 of the content, in lower-case hexadecimal, equals the expected digest lower-cased
    // with its spaces removed (other white space stays and makes them differ). Writes the outcome to the
    // console.
    static bool _verifyChecksum(QByteArrayView content, const QString &expected);
    // The same comparison for a SHA-256 digest already computed.
    static bool _verifyDigest(const QByteArray &sha256, const QString &expected);
    // The version and build of a product version text "X.Y.Z+B"; the build is 0 when it is missing or
    // not a whole number.
    static AppVersion _parseVersion(const QString &productVersion);

    bool _checkedRecently() const;
    QCoro::Task<std::optional<UpdateInfo>> _checkForUpdates() const;
    QCoro::Task<QString> _downloadUpdate(UpdateInfo info) const;
    QCoro::Task<bool> _installWindows(QString file) const;
    QCoro::Task<> _recordCheck(const Json &fields) const;

    const QString _manifestUrl;
    const std::chrono::seconds _checkInterval;
    const UpdateServiceOptions _options;
};
