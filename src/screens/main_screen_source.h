#pragma once

#include "screens/main_screen_display_settings.h"
#include "screens/main_screen_title_settings.h"

#include <QDateTime>
#include <QObject>

#include <memory>

class DisplaySettingsService;
class MainController;
class ScreenSettingsService;

// What the main screen shows of the running system, and when it changes: the main controller once
// start-up has made it, the database health and status-screen flags, the clock, the settings start-up
// read for the screen, and the two settings services the screen reads again after the settings page.
// The screen reads it at every rebuild; it outlives the screen. Main thread only.
class MainScreenSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // None until start-up has made it.
    virtual MainController *mainController() const = 0;
    virtual bool isDbHealthy() const = 0;
    virtual bool isStatusScreenActive() const = 0;
    virtual const QDateTime &currentTime() const = 0;
    // Attached to the orders database once start-up has opened it.
    virtual std::shared_ptr<const DisplaySettingsService> displaySettingsService() const = 0;
    virtual std::shared_ptr<const ScreenSettingsService> screenSettingsService() const = 0;

signals:
    // The main controller was made; its first load follows.
    void mainControllerStarted();
    // After every health check, changed or not; dbHealthyChanged comes first when the value changed.
    void dbHealthChecked();
    void dbHealthyChanged(bool healthy);
    void statusScreenActiveChanged(bool active);
    void currentTimeChanged(const QDateTime &time);
    // The orders were reloaded after the HTTP server updated an item.
    void ordersReloadedAfterItemUpdate();
    // Start-up read the settings the screen shows; a failed read sends nothing.
    void titleSettingsLoaded(const MainScreenTitleSettings &settings);
    void displaySettingsLoaded(const MainScreenDisplaySettings &settings);
};
