// The main screen's layout: the app bar with the header, the settings button and the language menu;
// the body in its five states, the grid with its layers; and the two kinds of refresh.

#include "main_screen.h"

#include "controllers/main_controller.h"
#include "settings/locale_service.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "widgets/card/ruk_card.h"
#include "widgets/header_widget.h"
#include "widgets/kit/held_repaint.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/loading_stripe.h"
#include "widgets/kit/tap_area.h"
#include "widgets/orders_grid.h"
#include "widgets/overlay/focused_order_overlay.h"
#include "widgets/rss_feed.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int appBarHeight = 56;
constexpr int actionIconPixels = 24;
constexpr int languageFacePixels = 14;
constexpr int menuEntryPadding = 6;
constexpr int emptyTitlePixels = 24;
constexpr int bodyTextPixels = 18;
constexpr int spinnerWidth = 220;
constexpr int loadingBarHeight = 2;

// The menu's languages, in its order.
const QList<QLocale> &menuLocales() {
    static const QList<QLocale> locales{QLocale(QLocale::Hebrew, QLocale::Israel),
                                        QLocale(QLocale::English, QLocale::UnitedStates),
                                        QLocale(QLocale::Arabic, QLocale::SaudiArabia)};
    return locales;
}

void setPixelSize(QWidget *widget, int pixels) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

QLabel *centredLabel(const QString &name, const QString &text, int pixels, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setPixelSize(label, pixels);
    return label;
}

// The two progress-indicator states share one centred, endless bar.
QWidget *spinnerPage(const QString &name) {
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *spinner = new QProgressBar(page);
    spinner->setObjectName(name + u"_indicator"_s);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(spinnerWidth);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
}

// An empty slot takes no taps, so the grid under it stays usable until a view is placed in it.
void prepareSlot(QWidget *host, const QString &name) {
    host->setObjectName(name);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    host->hide();
}

void showSlot(QWidget *host, bool shown) {
    host->setAttribute(Qt::WA_TransparentForMouseEvents, host->layout()->isEmpty());
    host->setVisible(shown);
    if (shown)
        host->raise();
}

} // namespace

QWidget *MainScreen::_buildAppBar() {
    _header->setParent(_appBar);
    _appBar->setObjectName(u"main_app_bar"_s);
    _appBar->setProperty("kordalRole", u"app_bar"_s);
    _appBar->setAttribute(Qt::WA_StyledBackground);
    _appBar->setFixedHeight(appBarHeight);

    _settingsButton->setObjectName(u"settings_button"_s);
    _settingsButton->setToolTip(u"הגדרות"_s);
    _settingsButton->setAccessibleName(_settingsButton->toolTip());
    _settingsButton->setText(Icons::settings.text());
    _settingsButton->setFont(Icons::font(actionIconPixels));
    _settingsButton->setAutoRaise(true);
    _settingsButton->setMinimumSize(TapArea::minimumSide, TapArea::minimumSide);
    connect(_settingsButton, &QToolButton::clicked, this, &MainScreen::_openSettings);

    _languageButton->setObjectName(u"language_button"_s);
    _languageButton->setPopupMode(QToolButton::InstantPopup);
    _languageButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _languageButton->setAutoRaise(true);
    setPixelSize(_languageButton, languageFacePixels);
    _languageButton->setMinimumSize(TapArea::minimumSide, TapArea::minimumSide);
    _languageMenu->setObjectName(u"language_menu"_s);
    // Entries a finger can hit; the theme's menu look stays. A height alone is not honoured for an entry
    // without a padding of its own, and an entry styled so shows the entry under the pointer only by a
    // rule of its own.
    _languageMenu->setStyleSheet(
        u"QMenu::item { min-height: %1px; padding: %2px 24px; }\n"
        "QMenu::item:selected { background: palette(highlight); "
        "color: palette(highlighted-text); }"_s.arg(TapArea::minimumSide - 2 * menuEntryPadding)
            .arg(menuEntryPadding));
    // Exclusive, so choosing the current language again keeps its check.
    auto *entries = new QActionGroup(_languageMenu);
    for (const QLocale &locale : menuLocales()) {
        QAction *entry = _languageMenu->addAction(LocaleService::getLocaleDisplayName(locale));
        entries->addAction(entry);
        entry->setObjectName(u"language_"_s + locale.name());
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, locale] {
            detach(_chooseLocale(locale), u"MainScreen: ERROR changing the language: "_s);
        });
    }
    _languageButton->setMenu(_languageMenu);

    auto *actions = new QWidget(_appBar);
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->addWidget(_settingsButton);
    actionsLayout->addWidget(_languageButton);
    // The title is centred in the whole bar; the actions stand at its end.
    auto *layout = new QGridLayout(_appBar);
    layout->setContentsMargins(16, 0, 8, 0);
    layout->addWidget(_header, 0, 0, Qt::AlignCenter);
    layout->addWidget(actions, 0, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    return _appBar;
}

QWidget *MainScreen::_buildBody() {
    _body->setObjectName(u"main_screen_body"_s);
    _body->addWidget(spinnerPage(u"body_no_controller"_s));
    _body->addWidget(spinnerPage(u"body_loading"_s));
    _body->addWidget(_buildEmptyPage());
    _body->addWidget(centredLabel(u"body_conversion_error"_s, u"שגיאה בהמרת הזמנות. בדוק את הלוגים."_s,
                                  bodyTextPixels, nullptr));
    _body->addWidget(_buildGridLayers());
    return _body;
}

QWidget *MainScreen::_buildEmptyPage() {
    auto *page = new QWidget;
    page->setObjectName(u"body_empty"_s);
    _emptyStatus->setParent(page);
    _emptyStatus->setObjectName(u"body_db_status"_s);
    _emptyStatus->setTextFormat(Qt::RichText);
    setPixelSize(_emptyStatus, bodyTextPixels);
    _refreshButton->setParent(page);
    _refreshButton->setObjectName(u"body_refresh_button"_s);
    _refreshButton->setText(u"רענן"_s);
    setPixelSize(_refreshButton, bodyTextPixels);
    _refreshButton->setMinimumSize(TapArea::minimumSide, TapArea::minimumSide);
    connect(_refreshButton, &QPushButton::clicked, this, [this] {
        if (MainController *const controller = _source.mainController())
            detach(controller->loadOrders(), u"MainScreen: ERROR reloading orders: "_s);
    });
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(centredLabel(u"body_empty_text"_s, u"אין הזמנות כרגע"_s, emptyTitlePixels, page), 0,
                      Qt::AlignHCenter);
    layout->addWidget(_emptyStatus, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(_refreshButton, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

// Bottom first: the grid, the 2 px loading bar at the top edge, the ticker across the bottom edge and
// the enlarged ticket over everything.
QWidget *MainScreen::_buildGridLayers() {
    auto *layers = new QWidget;
    layers->setObjectName(u"body_grid"_s);
    _gridLoadingBar->setObjectName(u"grid_loading_bar"_s);
    _gridLoadingBar->setFixedHeight(loadingBarHeight);
    prepareSlot(_tickerSlot, u"ticker_slot"_s);
    prepareSlot(_overlaySlot, u"overlay_slot"_s);
    auto *layout = new QGridLayout(layers);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_gridScrollController, 0, 0);
    layout->addWidget(_gridLoadingBar, 0, 0, Qt::AlignTop);
    layout->addWidget(_tickerSlot, 0, 0, Qt::AlignBottom);
    layout->addWidget(_overlaySlot, 0, 0);
    return layers;
}

QList<RukOrder> MainScreen::_displayOrders() {
    const MainController *const controller = _source.mainController();
    return controller ? _displayOrderMemo.of(controller->orders()) : QList<RukOrder>();
}

// The direction comes from the shell, which lays the whole page stack out for the chosen language.
void MainScreen::_rebuild() {
    const QList<RukOrder> shown = _displayOrders();
    _refreshAppBar(shown);
    _refreshBody(shown);
}

// A reload that starts changes no ticket: the grid keeps its cards and only the loading bar shows. The
// grid is refreshed once, when the reload has read, and repainted in the next turn.
void MainScreen::_onControllerChanged() {
    const MainController *const controller = _source.mainController();
    if (controller && controller->isLoading() && _bodyState == MainScreenBody::State::grid) {
        _gridLoadingBar->setVisible(true);
        return;
    }
    _heldRepaint->holdNext();
    _refreshBody(_displayOrders());
}

// The body already shows the reload (its end refreshed it); the counters follow.
void MainScreen::_onOrdersReloadedAfterItemUpdate() {
    _refreshAppBar(_shownOrders);
}

void MainScreen::_refreshAppBar(const QList<RukOrder> &shown) {
    HeaderModel model{
        .title = _screenTitle, .isDbHealthy = isDbHealthy(), .isStatusScreenActive = isStatusScreenActive()};
    const MainController *const controller = _source.mainController();
    model.countTickets(controller && !controller->isLoading(), shown);
    _header->apply(model);
    _header->setCurrentTime(currentTime());
    _header->setVisible(_showScreenTitle);
    _refreshLanguageMenu();
}

void MainScreen::_refreshLanguageMenu() {
    _languageButton->setText(LocaleService::getLocaleDisplayName(_currentLocale));
    const QList<QAction *> entries = _languageMenu->actions();
    for (qsizetype index = 0; index < entries.size(); ++index)
        entries.at(index)->setChecked(menuLocales().at(index) == _currentLocale);
}

void MainScreen::_refreshBody(const QList<RukOrder> &shown) {
    _shownOrders = shown;
    const MainController *const controller = _source.mainController();
    const bool loading = controller && controller->isLoading();
    const qsizetype held = controller ? controller->orders().size() : 0;
    _bodyState = MainScreenBody::decide(controller != nullptr, loading, held, shown.size());
    _body->setCurrentIndex(int(_bodyState));
    _refreshEmptyStatus();
    const bool grid = _bodyState == MainScreenBody::State::grid;
    if (grid)
        _refreshGrid(shown);
    _gridLoadingBar->setVisible(grid && loading);
    _refreshTicker(grid && _showRssFeed && !_rssFeedUrl.isEmpty());
    _refreshOverlay(grid && _focusedOrder.has_value());
}

// A rebuild hands the ticker its settings; only a change of them reloads the feed.
void MainScreen::_refreshTicker(bool shown) {
    if (!shown) {
        delete _rssFeed;
    } else if (_rssFeed) {
        _rssFeed->setFeed(_rssFeedUrl, _showRssFeed);
    } else {
        _rssFeed = new RssFeed(_rssFeedUrl, _showRssFeed, _tickerSlot);
        _rssFeed->setObjectName(u"rss_feed"_s);
        _tickerSlot->layout()->addWidget(_rssFeed);
    }
    showSlot(_tickerSlot, shown);
}

void MainScreen::_refreshOverlay(bool shown) {
    if (!shown) {
        // The close and Delivered buttons clear the focus from inside the overlay's own handlers.
        if (_focusedOrderOverlay) {
            _focusedOrderOverlay->hide();
            _focusedOrderOverlay->deleteLater();
            _focusedOrderOverlay.clear();
        }
        showSlot(_overlaySlot, false);
        return;
    }
    if (!_focusedOrderOverlay) {
        _focusedOrderOverlay = new FocusedOrderOverlay(_overlaySlot);
        _focusedOrderOverlay->setObjectName(u"focused_order_overlay"_s);
        _overlaySlot->layout()->addWidget(_focusedOrderOverlay);
    }
    _focusedOrderOverlay->setInputs(
        {.order = *_focusedOrder,
         .showIngredients = _displaySettings.showIngredients,
         .onClose = [this] { _closeFocusedOrder(); },
         .onToggleItem = [this](int index) { _toggleFocusedItem(index); },
         .onDelivered = [this] { return _deliverFocusedOrder(); },
         .resolvePrimaryAction = [this](const RukOrder &order) { return _resolvePrimaryAction(order); }});
    showSlot(_overlaySlot, true);
}

void MainScreen::_refreshEmptyStatus() {
    const bool healthy = isDbHealthy();
    const QString state = healthy ? u"✅ תקין"_s : u"❌ לא תקין"_s;
    _emptyStatus->setText(u"SQLite Status: <b style=\"color: %1\">%2</b>"_s.arg(
        HeaderWidget::healthColour(healthy).name(), state));
}

void MainScreen::_refreshGrid(const QList<RukOrder> &shown) {
    const MainScreenDisplaySettings &settings = _displaySettings;
    _gridScrollController->setInputs(
        {.orders = shown,
         .columns = settings.gridColumns,
         .rowHeight = settings.rowHeight,
         .flexibleRukSize = settings.flexibleRukSize,
         .alwaysShowFullRuk = settings.alwaysShowFullRuk,
         .allowCloseOrderWithoutReadyItems = settings.allowCloseOrderWithoutReadyItems,
         .cardSettings = settings.cardSettings(),
         .callbacks = _cardCallbacks(),
         .printSingleItemOnTap = isPrintOnTap()});
}

// A language that cannot be stored is not switched to.
QCoro::Task<> MainScreen::_chooseLocale(QLocale locale) {
    const QPointer<MainScreen> self(this);
    try {
        LocaleService service;
        co_await service.setLocale(locale);
    } catch (const std::exception &error) {
        console(u"MainScreen: ERROR saving the language: "_s + errorText(error));
        co_return;
    }
    if (!self)
        co_return;
    _currentLocale = locale;
    _rebuild();
    if (_callbacks.onLocaleChanged)
        _callbacks.onLocaleChanged(locale);
}
