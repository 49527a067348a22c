#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// What a release manifest says of a newer release.
struct UpdateInfo {
    QString version;
    QString buildNumber;
};

// The check for a newer release against a release manifest, run once a day at start. The manifest
// fetch comes with the settings page's update support; until then a check finds nothing to update and
// records nothing. Main thread only.
class UpdateService {
public:
    // The manifest's address when the setting "update_server_url" is empty: an HTTPS address on a
    // placeholder host, never reached.
    static const QString &placeholderManifestUrl();

    UpdateService(QString manifestUrl, std::chrono::seconds checkInterval);

    const QString &manifestUrl() const { return _manifestUrl; }

    // True when the preference "last_update_check" is missing, when the check interval or more has
    // passed since the time it holds, or when it cannot be read as a time (with a console line); false
    // otherwise. Changes nothing. Never fails.
    QCoro::Task<bool> shouldCheckForUpdates() const;

    // The newer release, or none. For now always none, with no request made.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdates() const;

private:
    bool _checkedRecently() const;

    const QString _manifestUrl;
    const std::chrono::seconds _checkInterval;
};
