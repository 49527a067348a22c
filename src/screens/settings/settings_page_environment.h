#pragma once

#include "printer/network_scanner.h"
#include "services/update/update_service.h"
#include "utils/folder_opener.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// What the settings page takes from its surroundings: the public IP-echo service (empty skips the
// look-up) and its time limit, the limits of the settings load and of the history's load, where the
// machine's local address comes from, the network client of the look-up, what the page's update
// service is given and what shows a folder in the file manager. One process-wide object on the main
// thread; the test main and the screenshot runner clear the echo address and the folder opener.
struct SettingsPageEnvironment {
    // Answers an HTTPS GET with the caller's public address as plain text.
    QUrl ipEchoUrl;
    std::chrono::milliseconds ipEchoTimeout{std::chrono::seconds(5)};
    std::chrono::milliseconds loadTimeout{std::chrono::seconds(30)};
    // The order history's own limit on a load of the recent orders.
    std::chrono::milliseconds historyLoadTimeout{std::chrono::seconds(30)};
    std::function<QCoro::Task<std::optional<QString>>()> localAddress;
    // The printer scan's probe of one host; none probes for real.
    NetworkScanner::Prober printerProber;
    // A new client for each look-up, owned by the caller; TLS is verified by it.
    std::function<QNetworkAccessManager *()> createNetworkAccess;
    UpdateServiceOptions updateOptions{};
    // Shows the translation files' export folder; none shows nothing.
    FolderOpener folderOpener;

    static SettingsPageEnvironment production();
    // Main thread.
    static SettingsPageEnvironment &current();
    // Puts the environment in place and gives the one it replaced.
    static SettingsPageEnvironment exchange(SettingsPageEnvironment replacement);
};
