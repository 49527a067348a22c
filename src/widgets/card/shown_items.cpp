#include "shown_items.h"

#include "models/ruk_order.h"
#include "widgets/card/ruk_card_settings.h"

QList<int> shownItemIndices(const RukOrder &order, const RukCardSettings &settings) {
    QList<int> shown;
    shown.reserve(order.items.size());
    for (int i = 0; i < order.items.size(); ++i) {
        const RukItem &item = order.items[i];
        // A NaN total fails ">= 0" too.
        if (settings.hideNegativePriceItems && !(item.totalPrice() >= 0))
            continue;
        if (settings.hiddenItemNames.contains(item.name))
            continue;
        shown.append(i);
    }
    return shown;
}
