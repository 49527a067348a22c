/*
 * Keeps one replaceable set of the settings page's outside dependencies. current() creates it with
 * the production values on first use, and exchange() swaps in another set and hands back the old
 * one, which the caller can keep to restore it later.
 */
#include "settings_page_environment.h"

#include "printer/network_scanner.h"
#include "utils/thread_checks.h"

#include <QNetworkAccessManager>

#include <utility>

using namespace Qt::Literals::StringLiterals;

// Members not assigned here keep the defaults of the struct, such as the 5 s and 30 s limits and
// the empty printer probe.
SettingsPageEnvironment SettingsPageEnvironment::production() {
    SettingsPageEnvironment environment;
    environment.ipEchoUrl = QUrl(u"https://api.ipify.org"_s);
    environment.localAddress = NetworkScanner::getLocalIp;
    environment.createNetworkAccess = [] { return new QNetworkAccessManager; };
    environment.folderOpener = openFolder;
    return environment;
}

SettingsPageEnvironment &SettingsPageEnvironment::current() {
    // The object has no lock, so its use is confined to one thread; the assertion checks this in
    // builds with assertions on.
    Q_ASSERT(onMainThread());
    static SettingsPageEnvironment environment = production();
    return environment;
}

SettingsPageEnvironment SettingsPageEnvironment::exchange(SettingsPageEnvironment replacement) {
    return std::exchange(current(), std::move(replacement));
}
