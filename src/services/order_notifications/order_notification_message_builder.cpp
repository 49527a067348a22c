/*
 * Builds two-part texts about an order's progress, a Hebrew one for several ready items and an
 * English one for a single item, both opening with the order's invoiceId. Item names are trimmed,
 * and a general phrase stands in when no name is left.
 */
#include "order_notification_message_builder.h"

#include "utils/blanks.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

QString OrderNotificationMessageBuilder::buildProgressUpdateMessage(const RukOrder &order,
                                                                    const QList<RukItem> &readyItems) const {
    QStringList names;
    for (const RukItem &item : readyItems) {
        const QString name = trimBlanks(item.name);
        // Skipping blank names keeps stray commas out: "Pita", "" and "Cola" give "Pita, Cola".
        if (!name.isEmpty())
            names.append(name);
    }
    const QString nameList = names.isEmpty() ? u"פריטים מוכנים"_s : names.join(u", "_s);
    return u"עדכון להזמנה "_s + order.invoiceId + u'\n' + u"כבר מוכן על הדלפק: "_s + nameList + u'\n' +
           u"פריטים נוספים עדיין בהכנה."_s;
}

QString OrderNotificationMessageBuilder::buildReadyItemMessage(const RukItem &item,
                                                               const RukOrder &order) const {
    const QString name = trimBlanks(item.name);
    return u"Order update "_s + order.invoiceId + u'\n' + u"Your order item is ready: "_s +
           (name.isEmpty() ? u"an item from your order"_s : name);
}
