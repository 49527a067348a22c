#pragma once

#include "screens/main_screen.h"
#include "theme/app_theme.h"

#include <QCoroTask>
#include <QLocale>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;
class QTranslator;
class RunningSystem;
class ScreenSettingsService;
class ThemedHost;
class ToastHost;

// The application shell and main window: holds the UI language and the theme of the whole application,
// lays every page out right to left for Hebrew and Arabic, installs the UI text catalogue and Qt's own
// translations of its standard texts, and stacks the pages with the main screen as the only home page.
//
// It starts in Hebrew (Israel) with the hiTech theme and loads the stored language and theme at once
// after, each applied when it is read; the theme the running system reads once its settings are
// attached to the orders database then wins, so every start ends on the one stored value. A change of
// language or theme re-applies texts, direction and theme to every page; the main screen, a view over the
// running system, is built once. The running system's full-screen setting at start-up applies to this window.
// Full pages (the settings page, and the pages it opens over itself) go on the stack over the main
// screen through the navigator it is given, and taking one off shows the page under it again; the main
// screen's transient messages show in the window's toast host. Main thread only.
class KordalMainApp : public QWidget {
    Q_OBJECT

public:
    // The running system outlives the window.
    explicit KordalMainApp(RunningSystem &system, QWidget *parent = nullptr);
    ~KordalMainApp() override;

    MainScreen *mainScreen() const { return _mainScreen; }
    ToastHost *toastHost() const { return _toastHost; }
    const QLocale &currentLocale() const { return _locale; }
    AppThemeKey themeKey() const { return _themeKey; }

    // Handed to the main screen. Neither saves the choice: the main screen saves the language, the
    // settings page the theme, before they call back.
    void onLocaleChanged(const QLocale &locale);
    void onThemeChanged(AppThemeKey themeKey);

signals:
    // The user closed the window; the program's way out follows.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void _loadLocale();
    QCoro::Task<> _loadTheme();
    void _rebuild();
    void _installQtTranslations(const QLocale &locale);
    void _pushPage(QWidget *page);
    void _popPage(QWidget *page);

    // Never attached to the orders database: the preference store's copy, for the first frames only.
    const std::shared_ptr<ScreenSettingsService> _settingsService;
    bool _themeFromSystem = false;
    QLocale _locale{QLocale::Hebrew, QLocale::Israel};
    AppThemeKey _themeKey = AppThemeKey::hiTech;
    std::vector<std::unique_ptr<QTranslator>> _qtTranslators;
    QLocale::Language _translatedLanguage = QLocale::AnyLanguage;
    QStackedWidget *const _pages;
    MainScreen *const _mainScreen;
    // The page stack inside the theme's background.
    ThemedHost *const _themedHost;
    ToastHost *const _toastHost;
};
