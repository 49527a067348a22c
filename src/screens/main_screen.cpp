/*
 * Builds the home page and connects it to the running system. Signals of the source are either
 * passed on as the screen's own, or stored and followed by a rebuild. The controller's
 * notifications go to a handler of their own, attached as soon as a controller exists.
 */
#include "main_screen.h"

#include "controllers/main_controller.h"
#include "settings/locale_service.h"
#include "widgets/header_widget.h"
#include "widgets/kit/held_repaint.h"
#include "widgets/kit/loading_stripe.h"
#include "widgets/orders_grid.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

MainScreen::MainScreen(MainScreenSource &source, MainScreenCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , _source(source)
    , _callbacks(std::move(callbacks))
    , _header(new HeaderWidget)
    , _settingsButton(new QToolButton)
    , _languageButton(new QToolButton)
    , _languageMenu(new QMenu(this))
    , _appBar(new QWidget(this))
    , _emptyStatus(new QLabel)
    , _refreshButton(new QPushButton)
    , _gridScrollController(new OrdersGrid)
    , _gridLoadingBar(new LoadingStripe)
    , _tickerSlot(new QWidget)
    , _overlaySlot(new QWidget)
    , _body(new QStackedWidget(this))
    , _heldRepaint(new HeldRepaint(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildAppBar());
    layout->addWidget(_buildBody(), 1);
    // The header listens to the screen's own signal, which relays the source's clock, so a tick
    // needs no rebuild.
    connect(this, &MainScreen::currentTimeChanged, _header, &HeaderWidget::setCurrentTime);
    // Follows the build calls, so the widgets are in place before a controller notification or a
    // rebuild can reach them.
    _followController();
    _rebuild();

    connect(&source, &MainScreenSource::mainControllerStarted, this, [this] {
        _followController();
        _rebuild();
    });
    connect(&source, &MainScreenSource::dbHealthyChanged, this, &MainScreen::dbHealthyChanged);
    connect(&source, &MainScreenSource::dbHealthChecked, this, &MainScreen::_rebuild);
    connect(&source, &MainScreenSource::statusScreenActiveChanged, this, [this](bool active) {
        emit statusScreenActiveChanged(active);
        _rebuild();
    });
    connect(&source, &MainScreenSource::currentTimeChanged, this, &MainScreen::currentTimeChanged);
    connect(&source, &MainScreenSource::ordersReloadedAfterItemUpdate, this,
            &MainScreen::_onOrdersReloadedAfterItemUpdate);
    connect(&source, &MainScreenSource::titleSettingsLoaded, this, &MainScreen::_applyTitleSettings);
    connect(&source, &MainScreenSource::displaySettingsLoaded, this,
            [this](const MainScreenDisplaySettings &loaded) {
                // Applied before the rebuild, so the redraw sees the new settings.
                _applyDisplaySettings(loaded);
                _rebuild();
            });

    // The rebuild above ran with the default locale; this one follows with the loaded one.
    _loadLocale();
}

void MainScreen::changeEvent(QEvent *event) {
    // The base class still gets the event afterwards.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
        _rebuild();
    QWidget::changeEvent(event);
}

void MainScreen::_loadLocale() {
    _currentLocale = LocaleService().getLocale();
    _rebuild();
}

// The controller may be there already when the screen is made.
void MainScreen::_followController() {
    // Runs in the constructor and again when the controller starts. The unique connection keeps a
    // second call for the same controller from doubling every notification; it works with member
    // functions, not with lambdas.
    if (MainController *const controller = _source.mainController())
        connect(controller, &MainController::changed, this, &MainScreen::_onControllerChanged,
                Qt::UniqueConnection);
}

void MainScreen::_applyDisplaySettings(const MainScreenDisplaySettings &settings) {
    _displaySettings = settings;
    // Derived from the same settings in the same step, so the two stay in agreement.
    _printerConfig = settings.printerConfig();
}
