/*
 * Builds a history line from a full order, prepares its lower-cased search texts and prints it for
 * debugging.
 */
#include "order_history_row.h"

#include "models/order.h"

namespace {

// An unset text stays unset and an empty one stays empty.
std::optional<QString> lowered(const std::optional<QString> &text) {
    return text ? std::optional(text->toLower()) : std::nullopt;
}

// The quotes tell a customer really named none, shown as "none", from an unset field, shown bare.
QString shown(const std::optional<QString> &text) {
    return text ? u'"' + *text + u'"' : QStringLiteral("none");
}

} // namespace

OrderHistoryRow OrderHistoryRow::fromOrder(const Order &order) {
    OrderHistoryRow row{.id = order.id,
                        .orderId = order.orderId,
                        .invoiceId = order.invoiceId,
                        .customerName = order.customerName,
                        .customerPhone = order.customerPhone,
                        .branchName = order.branchName,
                        .amount = order.amount,
                        .currency = order.currency,
                        .isCompleted = order.isCompleted,
                        .createdAt = order.createdAt};
    // Runs after the texts are set, since it reads them from the row itself; a later change to one
    // of them needs another call.
    row.lowerTexts();
    return row;
}

void OrderHistoryRow::lowerTexts() {
    // QString::toLower shares the text when nothing changes, as with most order numbers.
    lowered = {.orderId = orderId.toLower(),
               .invoiceId = invoiceId.toLower(),
               .customerName = ::lowered(customerName),
               .customerPhone = ::lowered(customerPhone),
               .branchName = ::lowered(branchName)};
}

QDebug operator<<(QDebug debug, const OrderHistoryRow &row) {
    // Puts the caller's stream settings back on return, as nospace() below changes them.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OrderHistoryRow(" << row.id << ", " << row.orderId << ", " << row.invoiceId << ", "
                    << shown(row.customerName) << ", " << shown(row.customerPhone) << ", "
                    << shown(row.branchName) << ", " << row.amount << ' ' << row.currency << ", completed "
                    << row.isCompleted << ", " << row.createdAt.toIsoString() << ')';
    return debug;
}
