/*
 * Finds the history lines that contain a query, a slice at a time. The query is normalised once,
 * then each step compares it with the rows' ready lower-cased texts and records the places of the
 * matches.
 */
#include "order_history_filter.h"

#include "utils/blanks.h"

#include <algorithm>

namespace {

bool holdsQuery(const std::optional<QString> &text, const QString &query) {
    return text && text->contains(query);
}

} // namespace

QString OrderHistoryFilter::normalizedQuery(const QString &text) {
    return trimBlanks(text).toLower();
}

// Expects a normalised query: one with capitals would match nothing, and an empty one would match
// every row.
bool OrderHistoryFilter::matches(const OrderHistoryRow &row, const QString &query) {
    const OrderHistoryRow::Lowered &lowered = row.lowered;
    return lowered.orderId.contains(query) || lowered.invoiceId.contains(query) ||
           holdsQuery(lowered.customerName, query) || holdsQuery(lowered.customerPhone, query) ||
           holdsQuery(lowered.branchName, query);
}

OrderHistoryFilterRun::OrderHistoryFilterRun(std::shared_ptr<const QList<OrderHistoryRow>> rows,
                                             QString query)
    : _rows(std::move(rows))
    , _query(std::move(query)) {}

bool OrderHistoryFilterRun::step(qsizetype count) {
    // Clamped to the list's end: with 1000 lines, 900 seen and a count of 200, it stops at 1000.
    const qsizetype end = std::min(_rows->size(), _next + count);
    for (; _next < end; ++_next) {
        if (OrderHistoryFilter::matches((*_rows)[_next], _query))
            _found.push_back(int(_next));
    }
    return done();
}
