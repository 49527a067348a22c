#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

class ScreenSettingsService;

// The app bar's title and the news ticker's settings, as the main screen last loaded them: read one
// after the other, each with its built-in default until the first load.
struct MainScreenTitleSettings {
    QString screenTitle = QStringLiteral("מסך ראשי");
    bool showScreenTitle = true;
    QString rssFeedUrl;
    bool showRssFeed = false;

    // Fails with the first failing read's error.
    static QCoro::Task<MainScreenTitleSettings> load(std::shared_ptr<const ScreenSettingsService> settings);

    friend bool operator==(const MainScreenTitleSettings &, const MainScreenTitleSettings &) = default;
};
