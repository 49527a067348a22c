/*
 * Answers from the preference store whether a check is due, while the check itself gives an empty
 * result. shouldCheckForUpdates turns the yes or no of _checkedRecently around and catches what it
 * throws.
 */
#include "update_service.h"

#include "preferences/preference_store.h"
#include "utils/console.h"
#include "utils/date_time.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString lastCheckKey = u"last_update_check"_s;
}

const QString &UpdateService::placeholderManifestUrl() {
    static const QString url = u"https://updates.example.com/releases/version.json"_s;
    return url;
}

UpdateService::UpdateService(QString manifestUrl, std::chrono::seconds checkInterval)
    : _manifestUrl(std::move(manifestUrl))
    , _checkInterval(checkInterval) {}

QCoro::Task<bool> UpdateService::shouldCheckForUpdates() const {
    try {
        co_return !_checkedRecently();
    } catch (const std::exception &error) {
        // An unreadable time leads to a check, so a damaged preference cannot keep checks from
        // running.
        console(u"UpdateService: Error checking if update needed: "_s + errorText(error));
        co_return true;
    }
}

bool UpdateService::_checkedRecently() const {
    const PreferenceStore &preferences = PreferenceStore::instance();
    if (!preferences.contains(lastCheckKey))
        return false;
    const std::optional<QString> text = preferences.getString(lastCheckKey);
    if (!text)
        throw FormatError(u"\"last_update_check\" is not a text"_s);
    const std::optional<DateTime> lastCheck = DateTime::parse(*text);
    if (!lastCheck)
        throw FormatError(u"Invalid date format: "_s + *text);
    // With an interval of 86400 s, 86399 s since the last check counts as recent and 86400 s does
    // not; a stored time ahead of the clock gives a negative number, which is recent too.
    const qint64 secondsSince = lastCheck->toQDateTime().secsTo(QDateTime::currentDateTime());
    return secondsSince < _checkInterval.count();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdates() const {
    co_return std::nullopt;
}
