/*
 * Cleans the search form's texts, turns the filled form into the repository's search and prints it
 * for debugging; toOrderSearch hands the texts on as they are and only widens the chosen days into
 * instants.
 */
#include "orders_history_search.h"

#include "utils/blanks.h"
#include "utils/date_time.h"

std::optional<QString> OrdersHistorySearch::given(const QString &text) {
    const QString trimmed = trimBlanks(text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

OrderSearch OrdersHistorySearch::toOrderSearch() const {
    const auto at = [](const std::optional<QDate> &day, qint64 microsecondOfDay) {
        return day ? DateTime::fromParts(*day, microsecondOfDay, false) : std::nullopt;
    };
    return {.branchName = branchName,
            .customerName = customerName,
            .customerPhone = customerPhone,
            .fromDate = at(fromDate, 0),
            .invoiceId = invoiceId,
            .orderId = orderId,
            .toDate = at(toDate, DateTime::microsecondsPerDay - 1)};
}

QDebug operator<<(QDebug debug, const OrdersHistorySearch &search) {
    const QDebugStateSaver saver(debug);
    // An absent text prints as empty and an absent day as an invalid date, so each value keeps its
    // place in the output.
    const auto text = [](const std::optional<QString> &given) { return given.value_or(QString()); };
    debug.nospace() << "OrdersHistorySearch(" << text(search.orderId) << ", " << text(search.invoiceId)
                    << ", " << text(search.customerName) << ", " << text(search.customerPhone) << ", "
                    << text(search.branchName) << ", " << search.fromDate.value_or(QDate()) << ", "
                    << search.toDate.value_or(QDate()) << ')';
    return debug;
}
