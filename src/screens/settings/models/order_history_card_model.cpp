/*
 * Builds the texts of an order history card in two stages. The collapsed card comes from the light
 * history row alone, while the opened part, its item lines and the JSON text need the full order.
 * The functions share no state and return new values, and restoredCopy likewise builds a new order
 * instead of changing the one passed. Amounts on both parts go through one helper, so they read
 * alike.
 */
#include "order_history_card_model.h"

#include "models/order.h"
#include "utils/formatters.h"
#include "utils/json_helpers.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString historyMoney(double amount, const QString &currency) {
    return QString::number(amount, 'f', 2) + u' ' + currency;
}

} // namespace

QDebug operator<<(QDebug debug, const OrderHistoryInfoRow &row) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OrderHistoryInfoRow(" << row.label << ", " << row.value << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const OrderHistoryItemLine &line) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OrderHistoryItemLine(" << line.text << ", " << line.price << ')';
    return debug;
}

// The time and the amount are always there, the customer and the branch only when set.
// subtitleCount counts these lines without building them, so a line added or made conditional here
// must be changed there too, or a list laid out by that count would no longer fit its cards.
OrderHistoryCardModel OrderHistoryCardModel::fromRow(const OrderHistoryRow &row) {
    OrderHistoryCardModel card{.completed = row.isCompleted, .title = u"הזמנה "_s + row.orderId};
    card.subtitleLines.append(Formatters::formatDateTimeTwoDigitHour(row.createdAt));
    if (row.customerName)
        card.subtitleLines.append(u"לקוח: "_s + *row.customerName);
    if (row.branchName)
        card.subtitleLines.append(u"סניף: "_s + *row.branchName);
    card.subtitleLines.append(u"סכום: "_s + historyMoney(row.amount, row.currency));
    return card;
}

QList<OrderHistoryInfoRow> OrderHistoryCardModel::infoRows(const Order &order) {
    QList<OrderHistoryInfoRow> rows;
    const auto always = [&rows](const QString &label, const QString &value) { rows.append({label, value}); };
    // Skips an unset field altogether, whereas a row added by the other helper appears even when
    // its value is empty.
    const auto whenSet = [&rows](const QString &label, const std::optional<QString> &value) {
        if (value)
            rows.append({label, *value});
    };
    always(u"מספר הזמנה"_s, order.orderId);
    always(u"מספר חשבונית"_s, order.invoiceId);
    whenSet(u"Malvo ID"_s, order.malvoId);
    whenSet(u"שם לקוח"_s, order.customerName);
    whenSet(u"טלפון"_s, order.customerPhone);
    whenSet(u"סניף"_s, order.branchName);
    whenSet(u"קופה"_s, order.posName);
    always(u"סכום"_s, historyMoney(order.amount, order.currency));
    always(u"שיטת משלוח"_s, order.method);
    always(u"סטטוס"_s, order.status);
    always(u"הושלם"_s, order.isCompleted ? u"כן"_s : u"לא"_s);
    if (order.completedAt)
        always(u"הושלם ב"_s, Formatters::formatDateTimeTwoDigitHour(*order.completedAt));
    return rows;
}

QString OrderHistoryCardModel::itemsTitle(const Order &order) {
    return u"פריטים ("_s + QString::number(order.items.size()) + u"):"_s;
}

QList<OrderHistoryItemLine> OrderHistoryCardModel::itemLines(const Order &order) {
    QList<OrderHistoryItemLine> lines;
    // The price shown is for the whole line, not for one piece: 2 pieces at 24.5 show "49.00" and
    // the currency. The currency is taken from the order.
    for (const OrderItem &item : order.items)
        lines.append({QString::number(item.quantity) + u"x "_s + item.name,
                      historyMoney(item.price * double(item.quantity), order.currency)});
    return lines;
}

QString OrderHistoryCardModel::jsonText(const Order &order) {
    return dumpJsonText(order.toJson(), 2);
}

Order OrderHistoryCardModel::restoredCopy(const Order &order, const DateTime &now) {
    // A copy of the list: changing the items in the loop detaches it, so the caller's order keeps
    // its own readiness marks.
    QList<OrderItem> items = order.items;
    for (OrderItem &item : items)
        item = item.copyWith({.isReady = false});
    // Only the named fields are replaced. The same moment is used for creation and change, so the
    // two are equal in the restored order.
    return order.copyWith({.createdAt = now,
                           .isCompleted = false,
                           .isRestored = true,
                           .items = std::move(items),
                           .status = u"preparing"_s,
                           .updatedAt = now});
}
