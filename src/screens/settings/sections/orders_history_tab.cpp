/*
 * Runs the order history view: it reads orders from the repository, shows them as a list of cards
 * and carries out the actions asked for on a card. A load or an advanced search sets _isLoading,
 * awaits the repository and passes the new lines to _showLines, while typing in the quick field
 * only narrows the lines already held, through _performSearch and _filterSlice. _refresh picks the
 * visible page from _isLoading and the model's row count, so it has to follow a change to either.
 * The slow work runs in detached coroutines that can outlast the view, so after a wait they ask
 * stillShown before using its members.
 */
#include "orders_history_tab.h"

#include "database/order_repository.h"
#include "screens/settings/models/order_history_card_model.h"
#include "screens/settings/models/order_history_filter.h"
#include "screens/settings/sections/order_json_dialog.h"
#include "screens/settings/sections/orders_history_list.h"
#include "screens/settings/sections/orders_history_search_dialog.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_style.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "utils/release_off_loop.h"
#include "utils/with_timeout.h"
#include "widgets/awaitable_dialog.h"
#include "widgets/kit/icons.h"
#include "widgets/material_colors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Begins this view's console lines.
const QString historyWriter = u"_OrdersHistoryWidget"_s;
// A slice of the quick filter looks at this many lines between looks at the clock, and yields the
// event loop after a few milliseconds.
constexpr qsizetype historyFilterStep = 2048;
// Checked after a step, not during it, so a slice can run over by the length of one step.
constexpr qint64 filterSliceMilliseconds = 4;
// Also the time a failed read for a card action stays on screen.
constexpr auto historyCopiedDuration = 4s;
constexpr auto historyRestoreDuration = 3s;
// The values are indexes into _stack, so their order must match the order in which the constructor
// adds the pages.
enum HistoryPage { historyProgressPage, historyEmptyPage, historyListPage };

// The result is shared and const, so the model and a filter run can be given the same lines
// without a deep copy.
OrderHistoryListModel::Rows linesOf(const QList<Order> &orders) {
    QList<OrderHistoryRow> lines;
    lines.reserve(orders.size());
    for (const Order &order : orders)
        lines.append(OrderHistoryRow::fromOrder(order));
    return std::make_shared<const QList<OrderHistoryRow>>(std::move(lines));
}

// A view that went, or was retired and waits to go, takes no late result.
bool stillShown(const QPointer<OrdersHistoryWidget> &view) {
    // The pointer is tested first, since a destroyed view cannot be asked whether it was retired.
    return view && !view->isRetired();
}

} // namespace

// Members are built in the order of their declaration, so _searchField has to be declared before
// _clearAction, and _stack before _emptyPage and _list, which take them as parents.
OrdersHistoryWidget::OrdersHistoryWidget(std::shared_ptr<OrderRepository> repository,
                                         std::function<void()> onRestored, QWidget *parent)
    : QWidget(parent)
    , _repository(std::move(repository))
    , _onRestored(std::move(onRestored))
    , _searchField(new QLineEdit(this))
    , _clearAction(new QAction(Icons::icon(Icons::close, MaterialColors::grey), u"נקה"_s, _searchField))
    , _advancedButton(
          settingsIconButton(Icons::filterList, u"חיפוש מתקדם"_s, u"history_advanced_search"_s, this, 26))
    , _refreshButton(settingsIconButton(Icons::refresh, u"רענן"_s, u"history_refresh"_s, this, 26))
    , _stack(new QStackedWidget(this))
    , _emptyPage(new QWidget(_stack))
    , _list(new OrdersHistoryList(&_model, _stack)) {
    setObjectName(u"orders_history"_s);
    // A zero interval fires once the pending events have been handled, so typing and painting get
    // their turn between two slices of the filter.
    _filterSlices.setInterval(0);
    connect(&_filterSlices, &QTimer::timeout, this, &OrdersHistoryWidget::_filterSlice);
    auto *progressHolder = new QWidget(_stack);
    auto *progress = new QProgressBar(progressHolder);
    progress->setObjectName(u"history_progress"_s);
    // An empty range makes the bar show activity without a percentage, as the length of a read is
    // not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setAccessibleName(u"טוען"_s);
    progress->setFixedWidth(240);
    (new QVBoxLayout(progressHolder))->addWidget(progress, 0, Qt::AlignCenter);
    _stack->setObjectName(u"history_body"_s);
    _stack->addWidget(progressHolder);
    _emptyPage->setObjectName(u"history_empty"_s);
    _stack->addWidget(_emptyPage);
    _stack->addWidget(_list);
    // The handlers behind these signals take the row by value. The reference a signal carries may
    // be gone once the emission ends, while the coroutine still needs the row after its waits.
    connect(_list, &OrdersHistoryList::toggleRequested, this, [this](const OrderHistoryRow &row) {
        detach(_toggleCard(row), historyWriter + u": Error opening an order: "_s);
    });
    connect(_list, &OrdersHistoryList::jsonRequested, this, [this](const OrderHistoryRow &row) {
        detach(_showOrderJson(row), historyWriter + u": Error showing JSON: "_s);
    });
    connect(_list, &OrdersHistoryList::copyRequested, this, [this](const OrderHistoryRow &row) {
        detach(_copyOrderJson(row), historyWriter + u": Error copying JSON: "_s);
    });
    connect(_list, &OrdersHistoryList::restoreRequested, this, [this](const OrderHistoryRow &row) {
        detach(_restoreOrder(row), historyWriter + u": Error restoring an order: "_s);
    });
    connect(_list, &OrdersHistoryList::pulled, this,
            [this] { detach(_loadRecentOrders(), historyWriter + u": Error loading orders: "_s); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(8);
    layout->addWidget(_buildBar());
    layout->addWidget(_stack, 1);
    _refresh();
    // A QCoro task starts running when it is called, so the read is already under way when the
    // constructor returns.
    detach(_loadRecentOrders(), historyWriter + u": Error loading orders: "_s);
    // Once the view is shown and laid out, its list readies its cards in the turns the first read leaves
    // free; a view nobody sees has no frame to keep smooth.
    QTimer::singleShot(0, this, [this] {
        // Once the read has ended the list has its lines, or there are none to wait for, and
        // preparing is pointless. The size is the stack's because the list is not the current page
        // yet and may have no real size of its own.
        if (isVisible() && _isLoading)
            _list->prepare(_stack->size());
    });
}

// Takes the view out of use without deleting it. Coroutines still waiting see the flag through
// stillShown and drop their results, and no further filter slice runs.
void OrdersHistoryWidget::retire() {
    _retired = true;
    _stopFilter();
    hide();
}

// The lines go off the event loop: a long search's take tens of milliseconds to free.
OrdersHistoryWidget::~OrdersHistoryWidget() {
    // The run goes first because it was given the model's lines. An empty list is then swapped in,
    // so that setRows hands back the old one for release.
    _stopFilter();
    releaseOffLoop(_model.setRows(std::make_shared<const QList<OrderHistoryRow>>()));
}

QWidget *OrdersHistoryWidget::_buildBar() {
    auto *bar = new QWidget(this);
    auto *label = settingsLabel(u"חיפוש מהיר"_s, 13, bar);
    // One short line: a wrapping label lays its text out as a document, the costliest piece of the turn
    // that makes the view.
    label->setWordWrap(false);
    _searchField->setObjectName(u"history_search_field"_s);
    _searchField->setAccessibleName(u"חיפוש מהיר"_s);
    _searchField->setPlaceholderText(u"מספר הזמנה, חשבונית, לקוח, טלפון..."_s);
    _searchField->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(_searchField, 15);
    auto *searchIcon =
        new QAction(Icons::icon(Icons::search, MaterialColors::grey), u"חיפוש מהיר"_s, _searchField);
    _searchField->addAction(searchIcon, QLineEdit::LeadingPosition);
    _clearAction->setObjectName(u"history_search_clear"_s);
    _searchField->addAction(_clearAction, QLineEdit::TrailingPosition);
    // clear() emits textChanged, so the button takes the same path as typing and needs no search
    // call of its own.
    connect(_clearAction, &QAction::triggered, _searchField, &QLineEdit::clear);
    // textChanged also reports changes made by code, which textEdited would not, and the clear
    // action depends on that.
    connect(_searchField, &QLineEdit::textChanged, this, &OrdersHistoryWidget::_performSearch);
    connect(_advancedButton, &QToolButton::clicked, this,
            [this] { detach(_performAdvancedSearch(), historyWriter + u": Error searching: "_s); });
    connect(_refreshButton, &QToolButton::clicked, this,
            [this] { detach(_loadRecentOrders(), historyWriter + u": Error loading orders: "_s); });
    auto *field = new QVBoxLayout;
    field->setSpacing(2);
    field->addWidget(label);
    field->addWidget(_searchField);
    // The field and the two buttons were created as children of the view; adding them to the bar's
    // layout makes them children of the bar.
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(field, 1);
    // The label above the field makes the row taller than a button, so both buttons are aligned
    // with the field at the bottom.
    row->addWidget(_advancedButton, 0, Qt::AlignBottom);
    row->addWidget(_refreshButton, 0, Qt::AlignBottom);
    return bar;
}

// Must run only once, since a second call would add another icon and text to the page. _refresh
// ensures this by testing _emptyText, which is set here.
void OrdersHistoryWidget::_fillEmpty() {
    auto *icon = new QLabel(Icons::inbox.text(), _emptyPage);
    icon->setObjectName(u"history_empty_icon"_s);
    icon->setFont(Icons::font(72));
    // The icon is a character of an icon font, which means nothing when read aloud, so it gets a
    // spoken name.
    icon->setAccessibleName(u"אין הזמנות"_s);
    icon->setStyleSheet(u"color: %1;"_s.arg(MaterialColors::grey.name()));
    _emptyText = settingsLabel({}, 16, _emptyPage);
    _emptyText->setObjectName(u"history_empty_text"_s);
    _emptyText->setStyleSheet(u"color: %1;"_s.arg(MaterialColors::grey.name()));
    auto *layout = new QVBoxLayout(_emptyPage);
    layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(_emptyText, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

// The empty page's icon and text are made when it first shows: a stack's size takes in every page, and
// their fonts and wrapped text cost the turn that makes the view milliseconds it has not got.
void OrdersHistoryWidget::_refresh() {
    // Follows the normalized query, not the raw text of the field.
    _clearAction->setVisible(!_searchQuery.isEmpty());
    // Loading takes precedence over the row count, so earlier lines stay in the model behind the
    // progress page. If 50 lines are held and a refresh fails, _isLoading turns false and the same
    // 50 show again.
    const HistoryPage page = _isLoading               ? historyProgressPage
                             : _model.rowCount() == 0 ? historyEmptyPage
                                                      : historyListPage;
    if (page == historyEmptyPage && !_emptyText)
        _fillEmpty();
    // The text is set on each call because the same page serves two cases: no orders at all, and a
    // query that found none.
    if (_emptyText)
        _emptyText->setText(_searchQuery.isEmpty() ? u"אין הזמנות"_s : u"לא נמצאו הזמנות"_s);
    _stack->setCurrentIndex(page);
}

// Both lists become the new lines; the quick filter stays in its field unapplied.
void OrdersHistoryWidget::_showLines(OrderHistoryListModel::Rows rows) {
    // A running filter works on the old lines, and its result would be wrong for the new ones, so
    // it ends before the swap.
    _stopFilter();
    releaseOffLoop(_model.setRows(std::move(rows)));
    // Cleared before _refresh, which would otherwise keep the progress page up.
    _isLoading = false;
    _refresh();
}

// Stops the timer and drops the run together, because _filterSlice uses _filterRun without testing
// it. Calling this with no filter running does nothing.
void OrdersHistoryWidget::_stopFilter() {
    _filterSlices.stop();
    _filterRun.reset();
}

QCoro::Task<> OrdersHistoryWidget::_loadRecentOrders() {
    const QPointer<OrdersHistoryWidget> self(this);
    // The coroutine holds its own share of the repository, so the read can finish even if the view
    // is destroyed meanwhile.
    const std::shared_ptr<OrderRepository> repository = _repository;
    const std::chrono::milliseconds limit = SettingsPageEnvironment::current().historyLoadTimeout;
    _isLoading = true;
    _refresh();
    console(historyWriter + u": Loading recent orders..."_s);
    try {
        QCoro::Task<QList<Order>> read = repository->getRecentOrders();
        std::optional<QList<Order>> orders = co_await withTimeout(std::move(read), limit);
        // An empty result means the limit passed. Throwing sends it down the same path as a failed
        // read, which restores the page and shows the message.
        if (!orders) {
            console(historyWriter + u": Timeout loading orders after 30 seconds"_s);
            throw KordalError(u"טעינת ההיסטוריה ארכה יותר מדי זמן. נסה שוב."_s);
        }
        // Taken now because the list is moved away before the last console line needs the count.
        const QString count = QString::number(orders->size());
        console(historyWriter + u": Loaded "_s + count + u" orders from getRecentOrders"_s);
        const bool shown = stillShown(self);
        if (shown)
            _showLines(linesOf(*orders));
        // The orders, their raw JSON trees among them, take milliseconds to free.
        releaseOffLoop(std::make_shared<QList<Order>>(std::move(*orders)));
        // Tested only after the release, so the orders are freed off the event loop even when
        // nobody is left to see them.
        if (!shown)
            co_return;
        console(historyWriter + u": State updated with "_s + count + u" orders"_s);
    } catch (const std::exception &error) {
        consoleFailure(historyWriter, u"Error loading orders: "_s, error);
        // The failure is already in the console; a view that is gone or retired gets no message
        // and no readEnded.
        if (!stillShown(self))
            co_return;
        // The model was not touched, so the lines from before the read come back, or the empty
        // page if there were none.
        _isLoading = false;
        _refresh();
        emit transientMessageRequested(u"שגיאה בטעינת הזמנות: "_s + errorText(error), 5s);
    }
    // Reached after success and failure alike, as long as the view is still shown.
    emit readEnded();
}

// Each change of the text drops the filter in progress and starts again with the new query.
void OrdersHistoryWidget::_performSearch() {
    _searchQuery = OrderHistoryFilter::normalizedQuery(_searchField->text());
    _stopFilter();
    if (_searchQuery.isEmpty()) {
        // No value means no filter, so all lines show again; an empty list of matches would
        // instead show none.
        _model.setShown(std::nullopt);
        _refresh();
        emit filterApplied();
        return;
    }
    // The run starts from the model's full lines and not from the last matches, so deleting a
    // character can bring lines back.
    _filterRun = std::make_unique<OrderHistoryFilterRun>(_model.rows(), _searchQuery);
    // The first slice runs at once, so a short list is filtered within the keystroke's own turn
    // without waiting for the timer.
    _filterSlice();
}

// One slice of the running quick filter; the next waits for the event loop's next turn.
void OrdersHistoryWidget::_filterSlice() {
    QElapsedTimer clock;
    clock.start();
    // step returns true when the lines are used up. The clock is read only after an unfinished
    // step, so each slice moves forward by at least one. At 2048 lines a step, 200 000 lines take
    // 98 steps, spread over as many slices as the time limit requires.
    while (!_filterRun->step(historyFilterStep)) {
        if (clock.elapsed() >= filterSliceMilliseconds) {
            _filterSlices.start();
            return;
        }
    }
    // The timer repeats, so it has to stop before the run is dropped; another timeout would find
    // no run to step.
    _filterSlices.stop();
    // The matches go to the model in one piece, so the list keeps its previous lines until the
    // whole filter is done.
    _model.setShown(_filterRun->takeFound());
    _filterRun.reset();
    _refresh();
    emit filterApplied();
}

QCoro::Task<> OrdersHistoryWidget::_performAdvancedSearch() {
    const QPointer<OrdersHistoryWidget> self(this);
    const std::shared_ptr<OrderRepository> repository = _repository;
    // The dialog belongs to the window and not to this view, so it can outlive the view and is
    // deleted here even when the view is gone.
    const QPointer<OrdersHistorySearchDialog> dialog(new OrdersHistorySearchDialog(window()));
    const std::optional<OrdersHistorySearch> search = co_await dialog->ask();
    if (dialog)
        dialog->deleteLater();
    // A cancelled search leaves before _isLoading is set, so the page does not change.
    if (!search || !stillShown(self))
        co_return;
    _isLoading = true;
    _refresh();
    try {
        // This query returns finished lines, so unlike the recent orders they need no conversion
        // through linesOf.
        QCoro::Task<QList<OrderHistoryRow>> read = repository->searchOrderHistory(search->toOrderSearch());
        QList<OrderHistoryRow> found = co_await std::move(read);
        auto lines = std::make_shared<const QList<OrderHistoryRow>>(std::move(found));
        // Nobody will show these lines, but a long result is still freed off the event loop.
        if (!stillShown(self)) {
            releaseOffLoop(std::move(lines));
            co_return;
        }
        _showLines(std::move(lines));
    } catch (const std::exception &error) {
        consoleFailure(historyWriter, u"Error searching orders: "_s, error);
        if (!stillShown(self))
            co_return;
        // As after a failed load, the lines held before the search become visible again.
        _isLoading = false;
        _refresh();
        emit transientMessageRequested(u"שגיאה בחיפוש: "_s + errorText(error), 4s);
    }
    emit readEnded();
}

QCoro::Task<> OrdersHistoryWidget::_toggleCard(OrderHistoryRow row) {
    const QPointer<OrdersHistoryWidget> self(this);
    const std::shared_ptr<OrderRepository> repository = _repository;
    // A card still being read counts as open, so a second tap closes it without waiting for the
    // read.
    if (_list->isOpen(row.id)) {
        _list->setOpening(row.id, std::nullopt);
        co_return;
    }
    // Opens the card at once with neither an order nor a failure, which is the state of a read in
    // progress. The second setOpening call below fills in one of the two.
    _list->setOpening(row.id, OrderHistoryOpening{});
    OrderHistoryOpening opening;
    try {
        opening.order = co_await repository->getOrderById(row.id);
        if (!opening.order)
            opening.failure = u"ההזמנה לא נמצאה"_s;
    } catch (const std::exception &error) {
        consoleFailure(historyWriter, u"Error reading order "_s + row.id + u": "_s, error);
        opening.failure = u"שגיאה בטעינת הזמנות: "_s + errorText(error);
    }
    // Closed again meanwhile: it stays closed.
    if (stillShown(self) && _list->isOpen(row.id))
        _list->setOpening(row.id, std::move(opening));
}

// Reads the stored order for a card action and reports a failure itself, so a caller given no
// order simply stops.
QCoro::Task<std::optional<Order>> OrdersHistoryWidget::_readForAction(QString orderKey) {
    const QPointer<OrdersHistoryWidget> self(this);
    const std::shared_ptr<OrderRepository> repository = _repository;
    // The text for a read that succeeds but finds nothing; an exception replaces it below.
    QString failure = u"ההזמנה לא נמצאה"_s;
    try {
        std::optional<Order> order = co_await repository->getOrderById(orderKey);
        if (order)
            co_return order;
    } catch (const std::exception &error) {
        consoleFailure(historyWriter, u"Error reading order "_s + orderKey + u": "_s, error);
        failure = u"שגיאה בטעינת הזמנות: "_s + errorText(error);
    }
    if (stillShown(self))
        emit transientMessageRequested(failure, historyCopiedDuration, ToastHost::Variant::failure);
    co_return std::nullopt;
}

void OrdersHistoryWidget::_copy(const QString &json) {
    QApplication::clipboard()->setText(json);
    emit transientMessageRequested(u"JSON הועתק ללוח"_s, historyCopiedDuration);
}

QCoro::Task<> OrdersHistoryWidget::_showOrderJson(OrderHistoryRow row) {
    const QPointer<OrdersHistoryWidget> self(this);
    const std::optional<Order> order = co_await _readForAction(row.id);
    // The view is tested again because the wait may have outlasted it, and window() below needs it
    // alive.
    if (!order || !stillShown(self))
        co_return;
    const QPointer<OrderJsonDialog> dialog(
        new OrderJsonDialog(order->orderId, OrderHistoryCardModel::jsonText(*order), window()));
    // With this view as the context, the connection ends if the view is destroyed while the dialog
    // is still open.
    connect(dialog, &OrderJsonDialog::copyRequested, this, &OrdersHistoryWidget::_copy);
    // The answer does not matter; the wait only marks when the dialog can be deleted.
    co_await openAndAwait(dialog);
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<> OrdersHistoryWidget::_copyOrderJson(OrderHistoryRow row) {
    const QPointer<OrdersHistoryWidget> self(this);
    const std::optional<Order> order = co_await _readForAction(row.id);
    // When there is no order, _readForAction has already shown the reason.
    if (order && stillShown(self))
        _copy(OrderHistoryCardModel::jsonText(*order));
}

// A restore stores a copy of the order as it is stored now and closes the page at once, without the
// page's save on leaving. One restore at a time.
QCoro::Task<> OrdersHistoryWidget::_restoreOrder(OrderHistoryRow row) {
    // exchange sets the flag and returns its former value: the first call gets false and goes on,
    // while a second one during the dialog or the save gets true and leaves.
    if (std::exchange(_restoring, true))
        co_return;
    const QPointer<OrdersHistoryWidget> self(this);
    const std::shared_ptr<OrderRepository> repository = _repository;
    const QPointer<AwaitableDialog> dialog(
        new AwaitableDialog({.title = u"שחזור הזמנה"_s,
                             .text = u"האם אתה בטוח שברצונך לשחזר את ההזמנה "_s + row.orderId +
                                     u"?\nההזמנה תוחזר כהזמנה פעילה במערכת."_s,
                             .rejectText = u"ביטול"_s,
                             .acceptText = u"שחזר"_s},
                            window()));
    dialog->setObjectName(u"history_restore_dialog"_s);
    dialog->acceptButton()->setStyleSheet(
        u"QPushButton { background: %1; color: white; border-radius: 4px; padding: 0 16px; }"_s.arg(
            MaterialColors::blue.name()));
    const bool confirmed = co_await dialog->ask();
    if (dialog)
        dialog->deleteLater();
    // Comes before the answer is looked at, because clearing _restoring writes to the view. If the
    // view is retired the flag stays set, which blocks any further restore from it.
    if (!stillShown(self))
        co_return;
    if (!confirmed) {
        _restoring = false;
        co_return;
    }
    try {
        // Read after the confirmation, so changes stored while the dialog was open are part of the
        // copy.
        const std::optional<Order> stored = co_await repository->getOrderById(row.id);
        // Thrown so that an order that has disappeared ends in the failure branch below, with its
        // message and restoreEnded(false).
        if (!stored)
            throw KordalError(u"ההזמנה לא נמצאה"_s);
        const Order restored = OrderHistoryCardModel::restoredCopy(*stored, DateTime::currentLocal());
        co_await repository->saveOrder(restored);
        // The save is complete by now and stands even if the view has gone; only the message, the
        // signal and the callback are left out.
        if (!stillShown(self))
            co_return;
        // Cleared before the signals and the callback go out, so whatever they set off finds the
        // restore finished.
        _restoring = false;
        emit transientMessageRequested(u"ההזמנה "_s + row.orderId + u" שוחזרה בהצלחה"_s,
                                       historyRestoreDuration, ToastHost::Variant::success);
        emit restoreEnded(true);
        // Calling an empty std::function throws, and the handler below would then report a stored
        // order as a failed restore. The callback runs last, so nothing here uses the view after
        // it.
        if (_onRestored)
            _onRestored();
    } catch (const std::exception &error) {
        consoleFailure(historyWriter, u"Error restoring order "_s + row.id + u": "_s, error);
        if (!stillShown(self))
            co_return;
        // Allows another attempt after a failure.
        _restoring = false;
        emit transientMessageRequested(u"שגיאה בשחזור ההזמנה: "_s + errorText(error), historyRestoreDuration,
                                       ToastHost::Variant::failure);
        emit restoreEnded(false);
    }
}
