/*
 * Shows one order in a white panel over a darkened screen. setInputs() builds a display model from
 * the order, compares it with the last one and rebuilds the parts that differ, while item cards
 * are reused by position. Cards beyond the first batch come from a timer that is started again
 * until every item has one, so _cards can be shorter than the order's items for a while. The
 * overlay itself paints the panel's background, under child widgets left transparent. User actions
 * go out through the callbacks in _inputs, except the routing dialog, which a coroutine opens.
 */
#include "focused_order_overlay.h"

#include "l10n/app_localizations.h"
#include "services/routing/item_printer_names.h"
#include "utils/detach.h"
#include "widgets/card/localization_helper.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/motion.h"
#include "widgets/kit/widget_column.h"
#include "widgets/order_primary_action_button.h"
#include "widgets/overlay/overlay_chip.h"
#include "widgets/overlay/overlay_header.h"
#include "widgets/overlay/overlay_item_card.h"
#include "widgets/overlay/routing_overview_dialog.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor dimmed(0, 0, 0, 178);
const QColor panelFill(Qt::white);
const QColor headerBand(0xE3F2FD);
const QColor panelText(0x212121);
constexpr int panelRadius = 16;
constexpr int panelMargin = 20;
constexpr int shadowSpread = 14;
// A long ticket opens with the cards of about one panel and makes the rest in later turns of the event
// loop, each turn as many as fit in 1.5 ms (at least one), so it paints at once and no turn holds the loop
// for long, however slow the machine. The paint of what a turn changed follows in the same turn of the
// loop (3 to 4 ms), so the budget is kept well under half a frame.
constexpr int cardsAtOnce = 6;
constexpr std::chrono::nanoseconds lateCardsTurnBudget = std::chrono::microseconds(1500);

QFrame *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: #E0E0E0; border: none;"_s);
    return line;
}

QWidget *infoRow(const OverlayInfoRow &row, QWidget *parent) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(u"overlay_info_"_s + row.key);
    auto *label = new CardLabel(widget);
    // One fixed width for every label, so the values of all rows start at the same place.
    label->setFixedWidth(90);
    label->apply({row.label, {}, 16, 700});
    auto *value = new CardLabel(widget);
    value->setObjectName(u"overlay_info_value"_s);
    value->apply({row.value, {}, 16});
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(label, 0, Qt::AlignTop);
    layout->addWidget(value, 1);
    return widget;
}

// Deletes the widgets at once, so the old rows are gone before new ones are added. A spacer has no
// widget, and deleting null does nothing. The widgets inside a nested layout would not be deleted.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// Builds the frame that lasts as long as the overlay: the panel holds the header and the scroll
// area, whose body stacks the info rows, method chip, items and primary button. The info rows, the
// chip and the cards are made later, from setInputs().
FocusedOrderOverlay::FocusedOrderOverlay(QWidget *parent)
    : QWidget(parent)
    , _panel(new QWidget(this))
    , _header(new OverlayHeader(_panel))
    , _scroll(new QScrollArea(_panel))
    , _body(new QWidget)
    , _bodyColumn(new QVBoxLayout(_body))
    , _infoRows(new QWidget(_body))
    , _methodRow(new QWidget(_body))
    , _itemsHeading(new CardLabel(_body))
    , _items(new WidgetColumn(12, _body))
    , _primaryRow(new QWidget(_body))
    , _primary(new OrderPrimaryActionButton(_primaryRow))
    , _moreCards(new QTimer(this)) {
    setObjectName(u"focused_order_overlay"_s);
    // Presses, touches (reaching widgets as mouse events) and wheel turns that nothing inside took stop
    // here instead of travelling on to the screen below.
    setAttribute(Qt::WA_NoMousePropagation);
    _panel->setObjectName(u"overlay_panel"_s);
    _body->setObjectName(u"overlay_body"_s);
    _infoRows->setObjectName(u"overlay_info_rows"_s);
    _methodRow->setObjectName(u"overlay_method"_s);
    _itemsHeading->setObjectName(u"overlay_items_heading"_s);
    _items->setObjectName(u"overlay_items"_s);
    _primaryRow->setObjectName(u"overlay_primary_row"_s);
    _primary->setButtonKey(u"overlay_primary_button"_s);
    _primary->setFontSize(18);

    // The panel is white whatever the theme, so its text is dark.
    QPalette colours = _panel->palette();
    colours.setColor(QPalette::WindowText, panelText);
    colours.setColor(QPalette::Text, panelText);
    _panel->setPalette(colours);

    auto *infoColumn = new QVBoxLayout(_infoRows);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(4);
    auto *methodLayout = new QHBoxLayout(_methodRow);
    methodLayout->setContentsMargins(0, 12, 0, 0);
    // The chip is inserted before this stretch, which takes the spare width and leaves the chip at
    // the leading edge.
    methodLayout->addStretch(1);
    auto *primaryColumn = new QVBoxLayout(_primaryRow);
    primaryColumn->setContentsMargins(0, 24, 0, 0);
    primaryColumn->setSpacing(12);
    primaryColumn->addWidget(divider(_primaryRow));
    primaryColumn->addWidget(_primary);
    _primaryRow->hide();

    _bodyColumn->setContentsMargins(panelMargin, panelMargin, panelMargin, panelMargin);
    _bodyColumn->setSpacing(0);
    _bodyColumn->addWidget(_infoRows);
    _bodyColumn->addWidget(_methodRow);
    _bodyColumn->addSpacing(12);
    _bodyColumn->addWidget(divider(_body));
    _bodyColumn->addSpacing(12);
    _bodyColumn->addWidget(_itemsHeading);
    _bodyColumn->addSpacing(12);
    _bodyColumn->addWidget(_items);
    _bodyColumn->addWidget(_primaryRow);
    // Takes the spare height when the ticket is shorter than the viewport, so the content stays at
    // the top.
    _bodyColumn->addStretch(1);

    _scroll->setObjectName(u"overlay_scroll"_s);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selector covers the scroll area, its viewport and the body. They must let the white
    // through, because paintEvent() draws it on the overlay, beneath them.
    _scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    _scroll->viewport()->setAutoFillBackground(false);
    _body->setAutoFillBackground(false);
    // The body was made without a parent; from here the scroll area owns it.
    _scroll->setWidget(_body);
    enableTouchScrolling(_scroll);

    auto *panelColumn = new QVBoxLayout(_panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    panelColumn->addWidget(_header);
    panelColumn->addWidget(_scroll, 1);

    connect(_header, &OverlayHeader::closeRequested, this, [this] {
        // After the press has ended: closing may take the overlay away with its buttons.
        QMetaObject::invokeMethod(
            this,
            [close = _inputs.onClose] {
                // This is the callback as it was when the request came, so a setInputs() in
                // between does not change it, and it stays alive while it runs even if it deletes
                // the overlay. If the overlay is deleted first, the queued call is dropped.
                if (close)
                    close();
            },
            Qt::QueuedConnection);
    });
    connect(_header, &OverlayHeader::routingRequested, this, [this] {
        detach(showRoutingCodesDialog(), u"FocusedOrderOverlay: Error showing routing codes: "_s);
    });
    // A timer rather than a queued call: the loop runs it once the cards before have been laid out and
    // painted, and lets other timers run in between.
    _moreCards->setSingleShot(true);
    _moreCards->setInterval(0);
    connect(_moreCards, &QTimer::timeout, this, &FocusedOrderOverlay::_addLateCards);
    _primary->setOnPressed([this] {
        // The copy keeps the function alive through the call, even if the call leads to
        // setInputs() and replaces _inputs.
        if (const auto delivered = _inputs.onDelivered)
            detach(delivered(), u"FocusedOrderOverlay: Error marking the order delivered: "_s);
    });
}

FocusedOrderOverlay::~FocusedOrderOverlay() = default;

// The first call applies every part without comparing, because a new model may equal the default
// one while the widgets are still empty. Later calls touch a part only when its model changed.
// _inputs and _model are both replaced before any part is applied, since the apply methods read
// them instead of taking arguments.
void FocusedOrderOverlay::setInputs(FocusedOrderOverlayInputs inputs) {
    _inputs = std::move(inputs);
    const OrderPrimaryActionState primary = _inputs.resolvePrimaryAction
                                                ? _inputs.resolvePrimaryAction(_inputs.order)
                                                : OrderPrimaryActionState{};
    FocusedOrderOverlayModel model =
        FocusedOrderOverlayModel::build(_inputs.order, primary, LocalizationHelper().catalogue());
    const bool first = !_applied;
    const FocusedOrderOverlayModel previous = std::exchange(_model, std::move(model));
    _applied = true;
    if (first || _model.title != previous.title)
        _header->setInvoiceTitle(_model.title);
    if (first || _model.infoRows != previous.infoRows)
        _applyInfoRows();
    if (first || _model.method != previous.method)
        _applyMethod();
    if (first || _model.itemsHeading != previous.itemsHeading)
        _itemsHeading->apply({_model.itemsHeading, {}, 20, 700});
    // Runs on every call: a card is given its item, the ingredients flag and the ticket key, and
    // none of these is compared here.
    _applyItems();
    if (first || _model.primary != previous.primary)
        _applyPrimary();
}

void FocusedOrderOverlay::_applyInfoRows() {
    QLayout *column = _infoRows->layout();
    clearLayout(column);
    for (const OverlayInfoRow &row : _model.infoRows)
        column->addWidget(infoRow(row, _infoRows));
    // An order without info rows hides the whole block instead of leaving an empty one.
    _infoRows->setVisible(!_model.infoRows.isEmpty());
}

void FocusedOrderOverlay::_applyMethod() {
    // The pointer is cleared along with the delete, so the early return below leaves no dangling
    // chip. On the first call it is null, and the delete does nothing.
    delete std::exchange(_methodChip, nullptr);
    _methodRow->setVisible(_model.method.has_value());
    if (!_model.method)
        return;
    const OverlayMethodChip &method = *_model.method;
    QColor fill = method.color;
    // Only the fill is thinned to a fifth; the border and the text colour use the full one.
    fill.setAlphaF(0.2f);
    _methodChip = new OverlayChip(method.text,
                                  {.color = method.color,
                                   .fill = fill,
                                   .border = method.color,
                                   .borderWidth = 1.5,
                                   .radius = 8,
                                   .pixelSize = 14,
                                   .weight = 700,
                                   .icon = method.icon,
                                   .iconSize = 18},
                                  _methodRow);
    _methodChip->setObjectName(u"overlay_method_chip"_s);
    static_cast<QHBoxLayout *>(_methodRow->layout())->insertWidget(0, _methodChip);
}

// Fits the cards to the order by position. Surplus cards go first, because _cardInputs() indexes
// the order's items and would run past their end. Going from 10 cards to 4 items deletes 6 and
// refreshes 4; going from 4 cards to 20 items refreshes 4, adds 6 at once and leaves 10 to the
// timer.
void FocusedOrderOverlay::_applyItems() {
    while (_cards.size() > _inputs.order.items.size())
        delete _cards.takeLast();
    for (int i = 0; i < _cards.size(); ++i)
        _cards[i]->setInputs(_cardInputs(i));
    _addCards(cardsAtOnce);
}

// The index must be below the number of items. The ticket key comes from _model, so the model has
// to be the one for the current order.
OverlayItemCardInputs FocusedOrderOverlay::_cardInputs(int index) const {
    return {_inputs.order.items[index], index, _inputs.showIngredients, _model.ticketKey};
}

void FocusedOrderOverlay::_addCards(int count) {
    // The count is how many to add, not the total: with 18 cards, 20 items and a count of 6, the
    // limit is 20 and two are made.
    const int wanted = qMin(int(_inputs.order.items.size()), int(_cards.size()) + count);
    while (_cards.size() < wanted)
        _addCard();
    _queueLateCards();
}

// The clock is read after each card, so every turn with work left makes at least one and the
// ticket gets finished. The size is compared with the order as it is now: if setInputs() shortened
// it since the timer was started, nothing is added.
void FocusedOrderOverlay::_addLateCards() {
    QElapsedTimer turn;
    turn.start();
    while (_cards.size() < _inputs.order.items.size()) {
        _addCard();
        if (std::chrono::nanoseconds(turn.nsecsElapsed()) >= lateCardsTurnBudget)
            break;
    }
    _queueLateCards();
}

// The new card's index is the number of cards before it, so it must join _cards only after its
// inputs are made. The column and _cards are appended to in step and keep the same order.
void FocusedOrderOverlay::_addCard() {
    auto *added = new OverlayItemCard(_cardInputs(int(_cards.size())), _items);
    connect(added, &OverlayItemCard::tapped, this, [this](int index) {
        // Looks the callback up at the time of the tap, so a card made earlier uses the newest
        // one. The copy outlives a replacement of _inputs during the call.
        if (const auto toggle = _inputs.onToggleItem)
            toggle(index);
    });
    _items->append(added);
    _cards.append(added);
}

// The timer is single-shot, so each turn has to ask for the next one here. A timer already waiting
// is left alone, and once every item has its card nothing is started.
void FocusedOrderOverlay::_queueLateCards() {
    if (_cards.size() < _inputs.order.items.size() && !_moreCards->isActive())
        _moreCards->start();
}

void FocusedOrderOverlay::_applyPrimary() {
    _primary->setState(_model.primary);
    // Visible and enabled are separate: a visible action that is not enabled shows its row with a
    // grey button.
    _primaryRow->setVisible(_model.primary.visible);
}

// Looks up the routing of the order's items, then opens the dialog with the result. The overlay
// may be deleted or given other inputs while the coroutine waits, so it works on its own copy of
// the items and must not touch a member after the wait until the guarded pointer has been checked.
// A second request during a running lookup returns at once, so quick taps open one dialog.
QCoro::Task<> FocusedOrderOverlay::showRoutingCodesDialog() {
    if (_routingLookupRunning)
        co_return;
    _routingLookupRunning = true;
    const QPointer<FocusedOrderOverlay> self(this);
    const QList<RukItem> items = _inputs.order.items;
    const QList<RoutingOverviewEntry> entries = co_await lookUpRoutingOverview(items);
    if (!self)
        co_return;
    // Cleared before the visibility check, so an overlay hidden during the lookup can start
    // another one when it is shown again.
    self->_routingLookupRunning = false;
    if (!self->isVisible())
        co_return;
    // On the main window, so closing the overlay meanwhile leaves the dialog whole.
    auto *dialog = new RoutingOverviewDialog(entries, self->window());
    // open() does not wait for the dialog to close, so the signal goes out while it is up.
    dialog->open();
    emit self->routingDialogOpened(dialog);
}

// Centres the panel at 90 by 85 percent of the window, but keeps a margin of 20 inside the
// overlay. When both are 1920 × 1080, the panel is 1728 × 918 at (96, 81). At a width of 300 the
// margin decides: 260 instead of 270.
QRect FocusedOrderOverlay::panelGeometry() const {
    const QSize screen = window()->size();
    const QSize bounds = size() - QSize(2 * panelMargin, 2 * panelMargin);
    const QSize panel(qMin(qRound(screen.width() * 0.9), bounds.width()),
                      qMin(qRound(screen.height() * 0.85), bounds.height()));
    return QRect(QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2), panel);
}

// The panel is in no layout, so it has to be placed by hand whenever the overlay's size changes.
void FocusedOrderOverlay::_placePanel() {
    _panel->setGeometry(panelGeometry());
}

void FocusedOrderOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placePanel();
}

void FocusedOrderOverlay::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect panel = _panel->geometry();
    const QRect band(panel.topLeft(), QSize(panel.width(), _header->height()));
    // Inside the panel, clear of its rounded corners, all is white under the band. Most repaints lie there
    // (cards added, printer names arriving), and the dark layer and the shadow blended under the white
    // would not show.
    const QRegion plain = QRegion(panel.adjusted(panelRadius, 0, -panelRadius, 0)) |
                          QRegion(panel.adjusted(0, panelRadius, 0, -panelRadius));
    // The first pass needs no blending or antialiasing: opaque fills over whole pixels, limited to
    // what the event asks for.
    painter.setClipRegion(event->region() & plain);
    painter.fillRect(panel, panelFill);
    painter.fillRect(band, headerBand);
    const QRegion around = event->region() - plain;
    if (around.isEmpty())
        return;
    // Replaces the first clip, so the second pass cannot darken the part that is already finished.
    painter.setClipRegion(around);
    painter.fillRect(rect(), dimmed);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow: rings of falling strength around the panel, a little lower than it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 6));
    // The rings overlap, so the shadow is strongest beside the panel, where up to 14 layers of
    // alpha 6 add up to about 28 percent black, and fades to a single layer at the rim. Shifted
    // down by 4, it reaches 10 pixels above the panel and 18 below.
    for (int ring = shadowSpread; ring > 0; --ring) {
        const QRectF shadow = QRectF(panel).adjusted(-ring, -ring + 4, ring, ring + 4);
        painter.drawRoundedRect(shadow, panelRadius + ring, panelRadius + ring);
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(panel), panelRadius, panelRadius);
    painter.fillPath(outline, panelFill);
    // Intersecting keeps the clip to the outer region and adds the rounded outline, so the band
    // follows the panel's top corners.
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.fillRect(band, headerBand);
}

// The dark layer takes every press, release, move and wheel turn that reaches it and does nothing.
void FocusedOrderOverlay::mousePressEvent(QMouseEvent *event) {
    event->accept();
}

void FocusedOrderOverlay::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
}

// The second press of a double click arrives here instead of in mousePressEvent(), so it has to be
// taken as well.
void FocusedOrderOverlay::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
}

void FocusedOrderOverlay::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
}

void FocusedOrderOverlay::wheelEvent(QWheelEvent *event) {
    event->accept();
}
