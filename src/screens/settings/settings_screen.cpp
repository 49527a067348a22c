/*
 * Runs the settings page: an app bar, a row of tabs and the stacked bodies that belong to them.
 * The working copies of the settings live in _held; edits from the tabs replace them there, and
 * _refresh() pushes them back out to the tabs, so the widgets follow the copies and not one
 * another. Saving, deleting logs and starting the services are launched through detach(), so the
 * handlers return without waiting for them. Ways out of the page meet in finish(), which reports a
 * result once.
 */
#include "settings_screen.h"

#include "screens/settings/sections/general_tab.h"
#include "screens/settings/sections/integrations_sub_tab.h"
#include "screens/settings/sections/language_filters_tab.h"
#include "screens/settings/sections/legal_section.h"
#include "screens/settings/sections/logs_tab.h"
#include "screens/settings/sections/orders_history_tab.h"
#include "screens/settings/sections/printer_section.h"
#include "screens/settings/sections/technician_tab.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_screen_services.h"
#include "screens/settings/settings_style.h"
#include "utils/detach.h"
#include "widgets/kit/icons.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int pageTitlePixels = 20;
constexpr int barHeight = 64;
// A fling: at least this far across, and mostly across.
constexpr int flingDistance = 120;

// The application-wide filter also sees objects that are not widgets, for which the cast gives
// null. The equality test is needed because isAncestorOf() does not count a widget as its own
// ancestor.
bool isInside(const QObject *object, const QWidget *ancestor) {
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && (widget == ancestor || ancestor->isAncestorOf(widget));
}

} // namespace

// _services has to be initialised before _logsTab, which takes its logs from it, and the stacks
// before the widgets created inside them.
SettingsScreen::SettingsScreen(SettingsChanged onSettingsChanged, ThemeChanged onThemeChanged,
                               QWidget *parent)
    : QWidget(parent)
    , _onSettingsChanged(std::move(onSettingsChanged))
    , _onThemeChanged(std::move(onThemeChanged))
    , _services(std::make_shared<Services>())
    , _appBar(new QWidget(this))
    , _back(SettingsHelpers::buildBackButton(u"settings_back"_s, _appBar))
    , _title(new QLabel(u"הגדרות"_s, _appBar))
    , _save(SettingsHelpers::buildIconButton(Icons::save, u"שמור"_s, u"settings_save"_s, _appBar))
    , _deleteLogsButton(
          SettingsHelpers::buildIconButton(Icons::trash, u"מחק לוגים"_s, u"settings_delete_logs"_s, _appBar))
    , _tabs(new QTabBar(this))
    , _body(new QStackedWidget(this))
    , _progress(SettingsHelpers::buildBusyIndicator(u"settings_progress"_s, _body))
    , _tabBodies(new QStackedWidget(_body))
    , _generalTab(new SettingsTab(_tabBodies))
    , _historyTab(new QStackedWidget(_tabBodies))
    , _legalTab(new LegalSection(_tabBodies))
    , _logsTab(new LogsTab(_services->logs, _tabBodies))
    , _filtersTab(new LanguageFiltersTab(_tabBodies)) {
    setObjectName(u"settings_screen"_s);
    // The page reads right to left whatever the UI language.
    setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildAppBar());
    layout->addWidget(_buildBody(), 1);
    // Installed on the application because a press goes to the innermost child under the pointer,
    // which a filter on this widget alone would not see.
    qApp->installEventFilter(this);
    // Puts the page in a consistent first state before the services start, so there is something
    // to show while they load.
    _refresh();
    detach(_initializeServices(), u"SettingsScreen: Error initializing services: "_s);
}

SettingsScreen::~SettingsScreen() = default;

QWidget *SettingsScreen::_buildAppBar() {
    _appBar->setObjectName(u"settings_app_bar"_s);
    _appBar->setProperty("kordalRole", u"app_bar"_s);
    _appBar->setAttribute(Qt::WA_StyledBackground);
    _appBar->setFixedHeight(barHeight);
    connect(_back, &QToolButton::clicked, this, &SettingsScreen::requestBack);
    _title->setObjectName(u"settings_title"_s);
    setSettingsFont(_title, pageTitlePixels, true);
    connect(_save, &QToolButton::clicked, this,
            [this] { detach(_saveFromButton(), u"SettingsScreen: Error saving settings: "_s); });
    connect(_deleteLogsButton, &QToolButton::clicked, this,
            [this] { detach(_deleteLogs(), u"SettingsScreen: Error deleting logs: "_s); });

    auto *bar = new QHBoxLayout(_appBar);
    bar->setContentsMargins(8, 0, 16, 0);
    bar->addWidget(_back);
    // The stretch goes to the title, which pushes the action buttons to the far end whichever of
    // them is visible.
    bar->addWidget(_title, 1);
    bar->addWidget(_save);
    bar->addWidget(_deleteLogsButton);
    return _appBar;
}

// The order of the tabs and of the widgets added to _tabBodies must stay the same, because a tab's
// index is used directly as the index of its body: legal terms at 1, logs at 2, history at 3. The
// constants compared with currentTab() follow that order too, so a new tab has to be added in all
// these places.
QWidget *SettingsScreen::_buildBody() {
    _tabs->setObjectName(u"settings_tabs"_s);
    _tabs->setExpanding(true);
    _tabs->setDrawBase(false);
    _tabs->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(_tabs, 16);
    for (const QString &title :
         {u"הגדרות"_s, u"תנאי שימוש"_s, u"לוגים"_s, u"היסטוריית הזמנות"_s, u"שפות וסינונים"_s})
        _tabs->addTab(title);
    const int gear = _tabs->addTab(Icons::icon(Icons::settings, palette().color(QPalette::WindowText)), {});
    // This tab shows an icon without text, so the tooltip and the accessible name are what tell
    // the user its purpose.
    _tabs->setTabToolTip(gear, u"הגדרות טכנאי"_s);
    _tabs->setAccessibleTabName(gear, u"הגדרות טכנאי"_s);
    // Connected after the tabs are added: QTabBar makes the first one current and signals it,
    // which would otherwise run this handler before the bodies exist.
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
        _tabBodies->setCurrentIndex(index);
        _refreshActions();
        _showHistory();
    });

    auto *progressPage = new QWidget(_body);
    auto *progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(_progress, 0, Qt::AlignCenter);

    _generalTab->setObjectName(u"settings_general_tab"_s);
    connect(_generalTab, &SettingsTab::copiesEdited, this, &SettingsScreen::_storeEdit);
    connect(_generalTab, &SettingsTab::themePicked, this, &SettingsScreen::_pickTheme);
    connect(_generalTab, &SettingsTab::copyRequested, this, &SettingsScreen::_copyToClipboard);
    connect(
        _logsTab, &LogsTab::messageRequested, this,
        [this](const QString &text, std::chrono::milliseconds duration) { _showMessage(text, duration); });
    connect(_filtersTab, &LanguageFiltersTab::copiesEdited, this, &SettingsScreen::_storeEdit);
    _historyTab->setObjectName(u"settings_history_tab"_s);
    // The stack's resting page: it is seen on the history tab until _showHistory() has a widget to
    // put in front of it, and again after that widget is deleted.
    auto *historyHolder = new QWidget(_historyTab);
    auto *historyLayout = new QVBoxLayout(historyHolder);
    historyLayout->addWidget(
        SettingsHelpers::buildBusyIndicator(u"settings_history_progress"_s, historyHolder), 0,
        Qt::AlignCenter);
    _historyTab->addWidget(historyHolder);

    _tabBodies->setObjectName(u"settings_tab_bodies"_s);
    _tabBodies->addWidget(_generalTab);
    _tabBodies->addWidget(_legalTab);
    _tabBodies->addWidget(_logsTab);
    _tabBodies->addWidget(_historyTab);
    _tabBodies->addWidget(_filtersTab);
    _technicianTab = _buildTechnicianTab();
    _tabBodies->addWidget(_technicianTab);

    _body->setObjectName(u"settings_body"_s);
    // _refresh() picks these by number: the busy page is 0 and the tab bodies are 1.
    _body->addWidget(progressPage);
    _body->addWidget(_tabBodies);

    auto *holder = new QWidget(this);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_tabs);
    layout->addWidget(_body, 1);
    return holder;
}

int SettingsScreen::currentTab() const {
    return _tabs->currentIndex();
}

void SettingsScreen::finish(std::optional<bool> result) {
    if (_finished)
        return;
    // Set before the signal, so a slot that calls back into finish() or requestBack() finds the
    // page already finished and no second result goes out.
    _finished = true;
    emit finished(result);
}

// Does nothing once the page has finished or while _leaving is set. While the deadline in
// _leaveAgainUntil still runs, going back finishes at once without another attempt to save; in
// other cases the page goes through _saveSettingsOnClose() first.
void SettingsScreen::requestBack() {
    if (_finished || _leaving)
        return;
    if (_leaveAgainUntil && !_leaveAgainUntil->hasExpired()) {
        finish();
        return;
    }
    detach(_saveSettingsOnClose(), u"SettingsScreen: Error leaving: "_s);
}

// Brings the whole page in line with the current members. It is called after each change of the
// held copies shown here, so a setting that appears on more than one tab reads the same on them.
void SettingsScreen::_refresh() {
    _body->setCurrentIndex(_loading ? 0 : 1);
    _generalTab->apply(_held.copies, _localAddress, _publicAddress);
    _filtersTab->apply(_held.copies);
    _technicianTab->apply({_technicianLock, _held.copies, _fields, _updateSectionView()});
    // The sub-tabs are looked up anew on each refresh, as either may be null; their views are then
    // skipped.
    if (IntegrationsSubTab *integrations = _technicianTab->integrations())
        integrations->printerSection()->apply(_printerSectionView());
    if (SmsSubTab *sms = _technicianTab->sms())
        sms->apply(_smsSubTabView());
    _refreshActions();
    _showHistory();
}

// The history goes later, not at once: the tab may change inside an event delivered to one of its cards.
void SettingsScreen::_showHistory() {
    // The tab alone is not enough: without an orders service the busy page stays, and a later
    // _refresh() tries again.
    const bool shown = currentTab() == historyTab && _services->orders;
    // A non-null _history means the list is already there, so repeated calls change nothing unless
    // the wanted state differs. That makes it fine to call from both a tab change and a refresh.
    if (shown == (_history != nullptr))
        return;
    if (!shown) {
        _history->retire();
        // The member is cleared before the deferred deletion, so code that runs in between sees no
        // history, and a quick return to the tab creates a new widget.
        std::exchange(_history, nullptr)->deleteLater();
        return;
    }
    // The callback lets the history end the whole page with the result true.
    _history = new OrdersHistoryWidget(
        _services->orders, [this] { finish(true); }, _historyTab);
    connect(_history, &OrdersHistoryWidget::transientMessageRequested, this,
            &SettingsScreen::transientMessageRequested);
    _historyTab->addWidget(_history);
    _historyTab->setCurrentWidget(_history);
}

// The save action on the general, filters and technician tabs, and only once a load has succeeded;
// delete logs on the logs tab.
void SettingsScreen::_refreshActions() {
    const int tab = currentTab();
    _save->setVisible(tab == generalTab || tab == filtersTab || tab == technicianTab);
    _save->setEnabled(_loaded);
    _deleteLogsButton->setVisible(tab == logsTab);
}

void SettingsScreen::_showMessage(const QString &text, std::chrono::milliseconds duration,
                                  ToastHost::Variant variant) {
    emit transientMessageRequested(text, duration, variant);
}

// Replaces the copies as a whole, so the sender must have started from the current ones or it
// would undo edits made elsewhere.
void SettingsScreen::_keepForNextSave(const SettingsCopies &copies) {
    _held.copies = copies;
    _refresh();
}

void SettingsScreen::_keepAndSave(const SettingsCopies &copies) {
    // The copies are in place before the save is started.
    _keepForNextSave(copies);
    detach(_saveSettings(), u"SettingsScreen: Error saving settings: "_s);
}

void SettingsScreen::_storeEdit(const SettingsCopies &copies, SettingsWrite write) {
    if (write == SettingsWrite::atOnce)
        _keepAndSave(copies);
    else
        _keepForNextSave(copies);
}

// Applied at once; stored by the next save.
void SettingsScreen::_pickTheme(AppThemeKey key) {
    _held.copies.appTheme = key;
    _refresh();
    // The callback is optional. It runs after the refresh, so the page already shows the new
    // choice when the receiver reacts.
    if (_onThemeChanged)
        _onThemeChanged(key);
}

void SettingsScreen::_copyToClipboard(const QString &text, const QString &message) {
    // Nothing to copy leaves the clipboard as it was and shows no message.
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    _showMessage(message);
}

void SettingsScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        SettingsHelpers::pointBackArrow(_back);
}

void SettingsScreen::keyPressEvent(QKeyEvent *event) {
    // Returning without the base class keeps the event accepted, so it does not travel on to the
    // parent, which might act on the same key. Android's back button arrives as Key_Back.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        requestBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A fling across the tab bodies goes to the neighbouring tab; a drag that starts on a slider moves the
// slider only.
bool SettingsScreen::eventFilter(QObject *watched, QEvent *event) {
    // A scroll bar is a QAbstractSlider too, so dragging one does not change the tab either.
    // Global positions are stored because press and release may reach different widgets, whose
    // local coordinates could not be compared.
    if (event->type() == QEvent::MouseButtonPress && isInside(watched, _tabBodies) &&
        !qobject_cast<QAbstractSlider *>(watched)) {
        _flingStart = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease && _flingStart) {
        const QPoint moved = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - *_flingStart;
        // Cleared on the first release seen: an ignored event is offered to the parent widgets as
        // well, and each of those deliveries passes through here, which could otherwise turn
        // several tabs at once.
        _flingStart.reset();
        // A move of 130 across and 50 down counts, as 130 exceeds 100; with 70 down it does not,
        // as 140 is more. This leaves slanted scrolling to the lists.
        if (std::abs(moved.x()) >= flingDistance && std::abs(moved.x()) > 2 * std::abs(moved.y())) {
            // The next tab lies towards the reading direction's end: a fling against it brings it in.
            const bool towardsStart = (moved.x() > 0) == (layoutDirection() == Qt::LeftToRight);
            // On this right-to-left page a move of +150 is not towards the start, so the step is
            // +1 and the next tab comes in from the left.
            _flingTo(towardsStart ? -1 : 1);
        }
    }
    // The base class returns false, so the event still reaches its widget; the filter only
    // watches.
    return QWidget::eventFilter(watched, event);
}

void SettingsScreen::_flingTo(int step) {
    // There is no wrapping round: a step of -1 from the first tab gives -1 and is ignored.
    // Changing the tab bar's index is enough, since its signal switches the body, the actions and
    // the history.
    const int target = currentTab() + step;
    if (target >= 0 && target < tabCount)
        _tabs->setCurrentIndex(target);
}
