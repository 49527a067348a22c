#pragma once

#include "models/order_primary_action_state.h"
#include "models/ruk_order.h"
#include "printer/printer_config.h"
#include "screens/main_screen_body.h"
#include "screens/main_screen_display_settings.h"
#include "screens/main_screen_source.h"
#include "screens/main_screen_title_settings.h"
#include "screens/page_navigator.h"
#include "theme/app_theme.h"
#include "widgets/toast_host.h"

#include <QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class FocusedOrderOverlay;
class HeaderWidget;
class HeldRepaint;
class LoadingStripe;
class MainController;
class OrdersGrid;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RssFeed;
struct RukCardCallbacks;

// What the application shell hands the main screen: run after the user picks a language in the app
// bar, handed on to the settings page for a chosen theme, and the navigator the settings page is opened
// through (without one the settings button does nothing).
struct MainScreenCallbacks {
    std::function<void(const QLocale &)> onLocaleChanged{};
    std::function<void(AppThemeKey)> onThemeChanged{};
    PageNavigator navigator{};
};

// The label-printing actions the ticket grid hands to its cards; each is empty while its condition
// fails. Both run on the event loop and never throw: every outcome becomes a transient message of the
// screen. onPrintItem answers whether the label went to the printer.
struct LabelPrintCallbacks {
    std::function<QCoro::Task<>(RukOrder)> onPrintOrderLabels{};
    std::function<QCoro::Task<bool>(RukOrder, RukItem)> onPrintItem{};
};

// The application's home page, a view over the running system (MainScreenSource): it shows the main
// controller's orders, the database health and status-screen flags and the clock, and holds the display
// settings that drive the tickets, those start-up read and those read again after the settings page.
// When it is created it loads the UI language.
//
// It shows an app bar (the header while the title is shown, the settings button and the language menu)
// over a body in one of five states (MainScreenBody). Two kinds of refresh: a rebuild redraws the app
// bar, with freshly counted tickets, and the body; it runs at start, when the controller is made, on
// every health check, on a status change, on a locale change, after a settings load, after an item
// update and when the enlarged ticket is set or cleared. A notification of the main controller
// refreshes the body only, so the header's counters follow the rebuilds. Main thread only.
class MainScreen : public QWidget {
    Q_OBJECT

public:
    // The source outlives the screen.
    explicit MainScreen(MainScreenSource &source, MainScreenCallbacks callbacks = {},
                        QWidget *parent = nullptr);

    // What the views show.
    const QLocale &currentLocale() const { return _currentLocale; }
    const QDateTime &currentTime() const { return _source.currentTime(); }
    bool isDbHealthy() const { return _source.isDbHealthy(); }
    bool isStatusScreenActive() const { return _source.isStatusScreenActive(); }
    const MainScreenDisplaySettings &displaySettings() const { return _displaySettings; }
    // None until the display settings were first loaded.
    const std::optional<PrinterConfig> &printerConfig() const { return _printerConfig; }
    MainScreenBody::State bodyState() const { return _bodyState; }
    // The copy of the ticket shown enlarged; reloads of the controller do not change it.
    const std::optional<RukOrder> &focusedOrder() const { return _focusedOrder; }
    const QString &screenTitle() const { return _screenTitle; }
    bool showScreenTitle() const { return _showScreenTitle; }
    const QString &rssFeedUrl() const { return _rssFeedUrl; }
    bool showRssFeed() const { return _showRssFeed; }

    // Label printing: the printer is enabled and its loaded configuration is valid; print on tap also
    // needs "print_single_ruk_on_item_tap". The callbacks are made afresh at every call from the
    // settings of the last load, and each print uses a new printing service over a copy of the
    // configuration of that moment.
    bool isLabelPrinterUsable() const;
    bool isPrintOnTap() const;
    LabelPrintCallbacks labelPrintCallbacks();

signals:
    void currentTimeChanged(const QDateTime &time);
    void dbHealthyChanged(bool healthy);
    void statusScreenActiveChanged(bool active);
    // A short message for the main window's toast host, shown for the given time.
    void transientMessageRequested(const QString &text, std::chrono::milliseconds duration,
                                   ToastHost::Variant variant = ToastHost::Variant::plain);
    // One that carries an action (the settings page's).
    void transientActionRequested(const QString &text, std::chrono::milliseconds duration,
                                  const ToastHost::Action &action);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _loadLocale();
    void _followController();
    void _applyDisplaySettings(const MainScreenDisplaySettings &settings);
    void _rebuild();

    // The layout (main_screen_layout.cpp).
    QWidget *_buildAppBar();
    QWidget *_buildBody();
    QWidget *_buildEmptyPage();
    QWidget *_buildGridLayers();
    QList<RukOrder> _displayOrders();
    void _refreshAppBar(const QList<RukOrder> &shown);
    void _refreshLanguageMenu();
    void _refreshBody(const QList<RukOrder> &shown);
    void _refreshEmptyStatus();
    void _refreshGrid(const QList<RukOrder> &shown);
    void _refreshTicker(bool shown);
    void _refreshOverlay(bool shown);
    void _onControllerChanged();
    void _onOrdersReloadedAfterItemUpdate();
    QCoro::Task<> _chooseLocale(QLocale locale);

    // What the cards and the enlarged ticket hand back (main_screen_callbacks.cpp).
    RukCardCallbacks _cardCallbacks();
    bool _preserveExistingCreatedAt() const;
    QCoro::Task<> _handleRukOrderUpdated(RukOrder order);
    QCoro::Task<> _handleReadyForPickup(RukOrder order);
    QCoro::Task<> _handleDelivered(RukOrder order);
    QCoro::Task<> _handleReadyItemCustomerNotification(RukOrder order, qint64 itemNumber);
    OrderPrimaryActionState _resolvePrimaryAction(const RukOrder &order) const;
    void _showEnlarged(const RukOrder &order);
    void _closeFocusedOrder();
    // An index outside the focused copy's items is ignored: the copy may have changed since.
    void _toggleFocusedItem(int index);
    QCoro::Task<> _saveFocusedOrder(RukOrder order);
    void _showStoredFocusedOrder(const QString &orderKey);
    QCoro::Task<> _deliverFocusedOrder();

    // The settings page (main_screen_settings_page.cpp).
    void _openSettings();
    QCoro::Task<> _onSettingsChanged();
    QCoro::Task<> _afterSettingsClosed(std::optional<bool> result);
    // The display settings and the title and ticker settings read afresh, then applied together.
    QCoro::Task<> _reloadSettings();
    void _applyTitleSettings(const MainScreenTitleSettings &settings);

    friend struct MainScreenTestAccess;

    MainScreenSource &_source;
    const MainScreenCallbacks _callbacks;
    QLocale _currentLocale{QLocale::Hebrew, QLocale::Israel};

    std::optional<PrinterConfig> _printerConfig;
    MainScreenDisplaySettings _displaySettings;
    QString _screenTitle = MainScreenTitleSettings().screenTitle;
    bool _showScreenTitle = true;
    QString _rssFeedUrl;
    bool _showRssFeed = false;
    std::optional<RukOrder> _focusedOrder;
    MainScreenBody::State _bodyState = MainScreenBody::State::noController;
    // The tickets of the last body refresh: the controller's list as it stands until its next reload.
    QList<RukOrder> _shownOrders;
    DisplayOrders _displayOrderMemo;

    HeaderWidget *const _header;
    QToolButton *const _settingsButton;
    QToolButton *const _languageButton;
    QMenu *const _languageMenu;
    QWidget *const _appBar;
    QLabel *const _emptyStatus;
    QPushButton *const _refreshButton;
    // The grid's one scroll area, made with the screen, so its offset survives every rebuild.
    OrdersGrid *const _gridScrollController;
    LoadingStripe *const _gridLoadingBar;
    // Where the news ticker and the enlarged ticket are placed; shown only in the grid state.
    QWidget *const _tickerSlot;
    QWidget *const _overlaySlot;
    // Made when its slot shows and destroyed when it hides, so a ticker shown again loads at once.
    QPointer<RssFeed> _rssFeed;
    QPointer<FocusedOrderOverlay> _focusedOrderOverlay;
    QStackedWidget *const _body;
    // A reload's refresh and its repaint run as two turns of the event loop.
    HeldRepaint *const _heldRepaint;
};
