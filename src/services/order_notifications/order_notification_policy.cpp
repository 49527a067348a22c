/*
 * Compares the preparation items that are ready now with the item numbers kept in the order's
 * stored text. The difference between the two sets tells whether a progress message has news, and
 * their union becomes the next stored text. Nothing is kept between calls, so an answer depends
 * only on the order passed in.
 */
#include "order_notification_policy.h"

#include "models/order_customer_notification_mode.h"
#include "utils/blanks.h"

#include <QStringView>

#include <algorithm>
#include <iterator>

namespace {

bool isReady(const RukItem &item) {
    return item.isReady;
}

} // namespace

bool OrderNotificationPolicy::hasPreparationItems(const RukOrder &order) const {
    return !order.preparationItems().isEmpty();
}

bool OrderNotificationPolicy::isFullyReady(const RukOrder &order) const {
    const QList<RukItem> preparation = order.preparationItems();
    return !preparation.isEmpty() && std::all_of(preparation.begin(), preparation.end(), isReady);
}

QList<RukItem> OrderNotificationPolicy::getReadyPreparationItems(const RukOrder &order) const {
    QList<RukItem> ready = order.preparationItems();
    ready.removeIf([](const RukItem &item) { return !item.isReady; });
    return ready;
}

ItemNumberSet OrderNotificationPolicy::getReadyPreparationItemNumbers(const RukOrder &order) const {
    ItemNumberSet numbers;
    for (const RukItem &item : getReadyPreparationItems(order)) {
        // An item without a number becomes 0 and is dropped by the check below, so it can be ready
        // and still never count as newly ready.
        const qint64 number = item.itemNumber.value_or(0);
        if (number > 0)
            numbers.insert(number);
    }
    return numbers;
}

ItemNumberSet OrderNotificationPolicy::getProgressNotifiedItemNumbers(const RukOrder &order) const {
    ItemNumberSet numbers;
    if (!order.progressReadyItemNumbers)
        return numbers;
    for (const QStringView piece : QStringView(*order.progressReadyItemNumbers).split(u',')) {
        bool parsed = false;
        // The text "3, x,5" gives 3 and 5; `parsed` tells a real 0 from a piece that is no number.
        const qint64 number = trimBlanks(piece).toLongLong(&parsed);
        if (parsed)
            numbers.insert(number);
    }
    return numbers;
}

ItemNumberSet OrderNotificationPolicy::getNewlyReadyItemNumbers(const RukOrder &order) const {
    const ItemNumberSet ready = getReadyPreparationItemNumbers(order);
    const ItemNumberSet notified = getProgressNotifiedItemNumbers(order);
    ItemNumberSet newlyReady;
    // Both ranges must be in ascending order, which std::set guarantees. Ready 2, 5 and 7 against
    // announced 2 and 5 leaves 7.
    std::set_difference(ready.begin(), ready.end(), notified.begin(), notified.end(),
                        std::inserter(newlyReady, newlyReady.end()));
    return newlyReady;
}

bool OrderNotificationPolicy::canSendProgressUpdate(const RukOrder &order) const {
    if (!OrderCustomerNotificationMode::isInProgress(order.customerNotificationMode))
        return false;
    const QList<RukItem> preparation = order.preparationItems();
    if (preparation.isEmpty())
        return false;
    if (std::all_of(preparation.begin(), preparation.end(), isReady))
        return false;
    if (std::none_of(preparation.begin(), preparation.end(), isReady))
        return false;
    return !getNewlyReadyItemNumbers(order).empty();
}

QString OrderNotificationPolicy::buildUpdatedProgressReadyItemNumbers(const RukOrder &order) const {
    ItemNumberSet all = getProgressNotifiedItemNumbers(order);
    // Announced numbers stay even when their item is no longer ready. Stored "2,9" with 5 and 9
    // ready becomes "2,5,9".
    all.merge(getReadyPreparationItemNumbers(order));
    QStringList texts;
    for (const qint64 number : all)
        texts.append(QString::number(number));
    return texts.join(u',');
}
