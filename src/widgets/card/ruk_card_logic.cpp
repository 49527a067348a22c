/*
 * Works out what a ticket card does on a tap, a grid update, a print or message result or a clock
 * check, and leaves the doing to the caller. Operations that change the local copy move the
 * revision and hand back effects, an order or a flag to act on. Prints and messages are round
 * trips: beginPrint and beginMessage set a guard and put a snapshot of the order into a job, and
 * the guard holds until that job comes back or another order takes the card's place. Drawing takes
 * a separate path: frame reads the copy, the settings and the clock, and frameLook turns the
 * result into colours.
 */
#include "ruk_card_logic.h"

#include "models/order_adapter.h"
#include "widgets/card/elapsed_time.h"
#include "widgets/card/shown_items.h"

#include <QDebug>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor lateRed(0xF44336);
const QColor restoredOrange(0xFFF3E0);
const QColor readyGreen(0xE8F5E9);
constexpr int borderWidth = 3;

// The items differ in count, or at one place in their ready flag, number or identifier.
bool itemsChanged(const QList<RukItem> &before, const QList<RukItem> &after) {
    // Must come first: the loop indexes both lists with the size of after.
    if (before.size() != after.size())
        return true;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const RukItem &old = before[i];
        const RukItem &now = after[i];
        if (old.isReady != now.isReady || old.itemNumber != now.itemNumber || old.id != now.id)
            return true;
    }
    return false;
}

// Takes the list by value, so the caller's order keeps its own items: Qt's implicit sharing
// detaches this copy on the first write. The index is not checked here; callers check it
// beforehand.
QList<RukItem> withItem(QList<RukItem> items, int index, const RukItem::Changes &changes) {
    items[index] = items[index].copyWith(changes);
    return items;
}

RukOrder markedReadyForPickup(const RukOrder &order, const DateTime &now) {
    // Designated initialisers must follow the order in which the fields of Changes are declared,
    // or this does not compile.
    return order.copyWith({.completedAt = now,
                           .isCompleted = true,
                           .isReadyForPickup = true,
                           .status = u"waiting_for_pickup"_s});
}

} // namespace

// The order is copied into the local copy before it is moved into the parent order; this relies on
// _currentOrder being declared first in the class. The late flag is computed in the body because
// it needs the settings.
RukCardLogic::RukCardLogic(RukOrder order, RukCardSettings settings, const DateTime &now)
    : _currentOrder(order)
    , _parentOrder(std::move(order))
    , _settings(std::move(settings)) {
    _allItemsReady = areAllItemsReady(_currentOrder.items);
    _deliveryTimePassed = isDeliveryTimePassed(now);
}

RukCardEffects RukCardLogic::creationEffects() const {
    return {.pickupAfterNextFrame = _pickupDue()};
}

RukCardEffects RukCardLogic::setParentOrder(const RukOrder &order) {
    // The previous grid order is kept for the comparison. When nothing compared differs, the local
    // copy stays, and with it changes the grid has not sent back yet, such as a printed mark.
    const RukOrder previous = std::exchange(_parentOrder, order);
    RukCardEffects effects{.redraw = true};
    if (previous.invoiceId == order.invoiceId && !itemsChanged(previous.items, order.items) &&
        previous.isReadyForPickup == order.isReadyForPickup)
        return effects;
    // Has to run before the copy is replaced, since currentOrderKey reads the copy. An update of
    // the same order keeps its guards, so a running print is not started twice.
    if (OrderAdapter::orderKey(order) != currentOrderKey()) {
        _sendingSmsItemNumbers.clear();
        _tappedItemKeys.clear();
        _printingItemKeys.clear();
    }
    _currentOrder = order;
    ++_revision;
    // Only the step from not all ready to all ready schedules a pickup. If taps on the card had
    // already made both items of a two-item order ready, the latch is true and the grid's echo
    // schedules nothing.
    const bool wasAllReady = std::exchange(_allItemsReady, areAllItemsReady(_currentOrder.items));
    effects.pickupAfterNextFrame = !wasAllReady && _pickupDue();
    return effects;
}

RukCardEffects RukCardLogic::handleItemTap(int index, bool printOnTap, const DateTime &now) {
    if (!_hasIndex(index))
        return {};
    if (!printOnTap)
        return toggleItemReady(index, now);
    // In print mode a tap never takes a ready mark back: an item already printed, tapped or
    // printing is left alone, and a ready one is just printed.
    const QString key = itemKey(_currentOrder, index);
    if (_currentOrder.items[index].rukPrinted || _tappedItemKeys.contains(key) ||
        _printingItemKeys.contains(key))
        return {};
    RukCardEffects effects;
    // Runs before beginPrint so that the job's order snapshot already holds the ready mark.
    if (!_currentOrder.items[index].isReady)
        effects = toggleItemReady(index, now);
    _tappedItemKeys.insert(key);
    effects.print = beginPrint(index, key);
    return effects;
}

RukCardEffects RukCardLogic::toggleItemReady(int index, const DateTime &now) {
    if (!_hasIndex(index))
        return {};
    const bool wasReady = _currentOrder.items[index].isReady;
    _currentOrder =
        _currentOrder.copyWith({.items = withItem(_currentOrder.items, index, {.isReady = !wasReady})});
    ++_revision;
    const bool allReady = areAllItemsReady(_currentOrder.items);
    RukCardEffects effects{.redraw = true};
    // The last open item in manual mode goes out as a pickup instead of a save. With items ready
    // and unready, tapping the second marks the order waiting_for_pickup. Unmarking an item later
    // and marking it again gives plain saves, because isReadyForPickup is already set.
    if (_isManual() && allReady && !_currentOrder.isReadyForPickup) {
        _currentOrder = markedReadyForPickup(_currentOrder, now);
        effects.pickup = _currentOrder;
    } else {
        effects.save = _currentOrder;
    }
    // Compares with the latch from before this tap, so the latch is updated only afterwards.
    // Taking a ready mark back asks for no scroll.
    if (allReady && !_allItemsReady)
        effects.scroll = RukCardScroll{RukCardScroll::Kind::deliveredButton};
    else if (!wasReady)
        effects.scroll = RukCardScroll{RukCardScroll::Kind::nextUnreadyItem, index};
    _allItemsReady = allReady;
    return effects;
}

std::optional<RukCardPrintJob> RukCardLogic::beginPrint(int index, const QString &key) {
    if (!_hasIndex(index) || _printingItemKeys.contains(key))
        return std::nullopt;
    _printingItemKeys.insert(key);
    return RukCardPrintJob{currentOrderKey(), index, key, _currentOrder, _currentOrder.items[index]};
}

RukCardEffects RukCardLogic::finishPrint(const RukCardPrintJob &job, bool printed) {
    const bool sameOrder = job.orderKey == currentOrderKey();
    // The keys are unique only within one order, so a late result must not touch the guards of the
    // order now shown. A print that returned false also frees the tapped key, and the item can be
    // tapped again.
    if (sameOrder) {
        _printingItemKeys.remove(job.key);
        if (!printed)
            _tappedItemKeys.remove(job.key);
    }
    if (!printed)
        return {};
    // The card has moved on, so the mark goes into the order snapshot of the job and is saved
    // without a redraw.
    if (!sameOrder)
        return {.save = withItemPrinted(job.order, job.index)};
    // The grid may have changed the items during the print. If item 7 was at index 1 and item 9 is
    // there now, the keys differ and nothing is marked.
    if (!_hasIndex(job.index) || itemKey(_currentOrder, job.index) != job.key)
        return {};
    // Starts from the current copy, not the job's snapshot, to keep ready marks set while the
    // label printed.
    _currentOrder = withItemPrinted(_currentOrder, job.index);
    ++_revision;
    return {.redraw = true, .save = _currentOrder};
}

// With the key still tapped, handleItemTap ignores further taps on the item in print mode, while a
// direct beginPrint is accepted again.
void RukCardLogic::failPrint(const RukCardPrintJob &job) {
    if (job.orderKey == currentOrderKey())
        _printingItemKeys.remove(job.key);
}

RukOrder RukCardLogic::withItemPrinted(const RukOrder &order, int index) {
    if (index < 0 || index >= order.items.size())
        return order;
    return order.copyWith({.items = withItem(order.items, index, {.rukPrinted = true})});
}

std::optional<RukCardMessageJob> RukCardLogic::beginMessage(int index) {
    if (!_hasIndex(index))
        return std::nullopt;
    const std::optional<qint64> number = _currentOrder.items[index].itemNumber;
    if (!number || _sendingSmsItemNumbers.contains(*number))
        return std::nullopt;
    // The guard and the pending status are set before the job is built, so the job's order already
    // carries "pending".
    _sendingSmsItemNumbers.insert(*number);
    ++_revision;
    _currentOrder = _currentOrder.copyWith(
        {.items = withItem(_currentOrder.items, index, {.customerSmsStatus = u"pending"_s})});
    return RukCardMessageJob{currentOrderKey(), _currentOrder, *number};
}

void RukCardLogic::finishMessage(const RukCardMessageJob &job) {
    // The revision moves only if the number was really in the guard; a repeated or outdated result
    // causes no rebuild.
    if (job.orderKey == currentOrderKey() && _sendingSmsItemNumbers.remove(job.itemNumber))
        ++_revision;
}

// Checks everything again because the order or its items may have changed between scheduling and
// the next frame.
std::optional<RukOrder> RukCardLogic::takeScheduledPickup(const QString &orderKey) const {
    if (orderKey != currentOrderKey() || !_pickupDue())
        return std::nullopt;
    return _currentOrder;
}

bool RukCardLogic::replaceCurrentOrder(const RukOrder &order) {
    if (OrderAdapter::orderKey(order) != currentOrderKey())
        return false;
    _currentOrder = order;
    ++_revision;
    return true;
}

bool RukCardLogic::dropLocalCopy(const QString &orderKey) {
    if (orderKey != currentOrderKey())
        return false;
    _currentOrder = _parentOrder;
    // The latch has to follow the restored items, or the next tap would be compared with the state
    // that was dropped.
    _allItemsReady = areAllItemsReady(_currentOrder.items);
    ++_revision;
    return true;
}

RukOrder RukCardLogic::applyPhoneNumber(const RukOrder &updated) {
    if (OrderAdapter::orderKey(updated) != currentOrderKey())
        return updated;
    // Only the phone fields that updated carries are taken over, so ready marks made while the
    // dialog was open survive.
    RukOrder::Changes phones;
    if (updated.customerPhone)
        phones.customerPhone = updated.customerPhone;
    if (updated.phoneIndexed)
        phones.phoneIndexed = updated.phoneIndexed;
    _currentOrder = _currentOrder.copyWith(phones);
    ++_revision;
    return _currentOrder;
}

bool RukCardLogic::updateDeliveryTimePassed(const DateTime &now) {
    const bool late = isDeliveryTimePassed(now);
    // std::exchange stores the new value and returns the old one, so the result is true in both
    // directions, on becoming late and on ceasing to be.
    return std::exchange(_deliveryTimePassed, late) != late;
}

RukCardFrame RukCardLogic::frame(
    const DateTime &now,
    const std::function<OrderPrimaryActionState(const RukOrder &)> &resolvePrimaryAction) const {
    RukCardFrame frame;
    frame.shownItems = shownItemIndices(_currentOrder, _settings);
    // The empty check is needed because std::all_of is true for an empty range, which would paint
    // a card without shown items as ready.
    frame.allShownReady = !frame.shownItems.isEmpty() &&
                          std::all_of(frame.shownItems.cbegin(), frame.shownItems.cend(),
                                      [this](int index) { return _currentOrder.items[index].isReady; });
    // Calling an empty std::function throws, so without a resolver the default state stays.
    if (resolvePrimaryAction)
        frame.primaryAction = resolvePrimaryAction(_currentOrder);
    frame.blink = shouldBlink(now);
    frame.late = isDeliveryTimePassed(now);
    return frame;
}

RukCardFrameLook RukCardLogic::frameLook(const RukCardFrame &frame, bool restored, double blinkValue) {
    RukCardFrameLook look;
    if (frame.blink || frame.late) {
        look.border = lateRed;
        // Blinking varies only the border's opacity: a blink value of 0.5 gives a half-transparent
        // red. A card that is late but not blinking keeps the solid red.
        if (frame.blink)
            look.border.setAlphaF(float(qBound(0.0, blinkValue, 1.0)));
        look.borderWidth = borderWidth;
    }
    // The restored fill wins over the ready fill when both apply.
    if (restored)
        look.fill = restoredOrange;
    else if (frame.allShownReady)
        look.fill = readyGreen;
    return look;
}

std::optional<int> RukCardLogic::scrollTarget(const RukCardScroll &scroll) const {
    if (scroll.kind == RukCardScroll::Kind::nextUnreadyItem) {
        const QList<RukItem> &items = _currentOrder.items;
        const auto unready = [&](int from, int to) -> std::optional<int> {
            // The bounds are clamped because the order may have lost items between the tap and the
            // scroll.
            for (int index = qMax(from, 0); index < qMin(to, int(items.size())); ++index) {
                if (!items[index].isReady)
                    return index;
            }
            return std::nullopt;
        };
        // After the tapped item first, then from the top up to it.
        if (const std::optional<int> next = unready(scroll.fromIndex + 1, int(items.size())))
            return next;
        // With four items, item 1 tapped and only item 0 unready, the first search covers 2 to 3
        // and finds nothing, and this one returns 0. The tapped item itself is in neither range.
        if (const std::optional<int> next = unready(0, scroll.fromIndex))
            return next;
    }
    if (areAllItemsReady(_currentOrder.items))
        return -1;
    return std::nullopt;
}

bool RukCardLogic::areAllItemsReady(const QList<RukItem> &items) {
    return !items.isEmpty() &&
           std::all_of(items.cbegin(), items.cend(), [](const RukItem &item) { return item.isReady; });
}

bool RukCardLogic::isDeliveryTimePassed(const DateTime &now) const {
    return _isLate(_currentOrder.addedAt, now);
}

bool RukCardLogic::shouldBlink(const DateTime &now) const {
    const RukOrder &order = _currentOrder;
    const QString status = order.status.value_or(QString());
    // Delivered overrides the other signs of waiting, so a delivered order does not blink even
    // with isReadyForPickup still set.
    const bool delivered = status == u"delivered"_s;
    const bool waiting =
        order.isReadyForPickup || status == u"waiting_for_pickup"_s || (order.isCompleted && !delivered);
    return waiting && !delivered && order.completedAt && _isLate(order.completedAt, now);
}

QString RukCardLogic::itemKey(const RukOrder &order, int index) {
    const std::optional<qint64> number =
        index >= 0 && index < order.items.size() ? order.items[index].itemNumber : std::nullopt;
    // The "i" keeps the two kinds of key apart: item number 2 gives "2", an item without a number
    // at index 2 gives "i2". The latter follows the position, not the item.
    return number ? QString::number(*number) : u"i"_s + QString::number(index);
}

QString RukCardLogic::currentOrderKey() const {
    return OrderAdapter::orderKey(_currentOrder);
}

bool RukCardLogic::_isManual() const {
    return _settings.statusMode == u"manual"_s;
}

bool RukCardLogic::_pickupDue() const {
    // Reads the latch rather than the items, which is why setParentOrder refreshes it before
    // asking.
    return _isManual() && _allItemsReady && !_currentOrder.isReadyForPickup;
}

// Longer than the limit since the time, in microseconds: exactly the limit is not late. 64-bit
// throughout: any int of minutes fits.
bool RukCardLogic::_isLate(const std::optional<DateTime> &since, const DateTime &now) const {
    if (!since)
        return false;
    // A limit of 30 minutes becomes 1,800,000,000 microseconds; one microsecond more is late.
    const std::chrono::microseconds limit = std::chrono::minutes(qint64(_settings.maxDeliveryWaitMinutes));
    return microsecondsBetween(*since, now) > limit;
}

bool RukCardLogic::_hasIndex(int index) const {
    return index >= 0 && index < _currentOrder.items.size();
}

QDebug operator<<(QDebug debug, const RukCardScroll &scroll) {
    // Restores the stream's spacing on return, so nospace does not leak into the caller's output.
    QDebugStateSaver saver(debug);
    debug.nospace() << "RukCardScroll("
                    << (scroll.kind == RukCardScroll::Kind::deliveredButton ? "deliveredButton"
                                                                            : "nextUnreadyItem")
                    << ", from " << scroll.fromIndex << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const RukCardFrame &frame) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "RukCardFrame(shown " << frame.shownItems << ", allShownReady " << frame.allShownReady
                    << ", primary " << frame.primaryAction << ", blink " << frame.blink << ", late "
                    << frame.late << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const RukCardFrameLook &look) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "RukCardFrameLook(border " << look.border << " width " << look.borderWidth
                    << ", fill ";
    if (look.fill)
        debug << *look.fill;
    else
        debug << "theme";
    debug << ')';
    return debug;
}
