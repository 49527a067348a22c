#pragma once

#include "database/order_history_row.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The history's quick filter: the query as it is applied (trimmed and lower-cased) and what it finds
// among the lines in memory (order number, invoice number, customer name, customer phone, branch name,
// compared lower-cased; an unset field matches nothing). The database is not asked.
class OrderHistoryFilter {
public:
    static QString normalizedQuery(const QString &text);
    // The query is a normalised one and not empty.
    static bool matches(const OrderHistoryRow &row, const QString &query);
};

// One quick filter over a list, run a slice at a time so that a long history never holds the event loop:
// each step looks at up to `count` more lines and tells whether the run has reached the end. The lines
// are shared with whoever listed them and stay unchanged meanwhile.
class OrderHistoryFilterRun {
public:
    OrderHistoryFilterRun(std::shared_ptr<const QList<OrderHistoryRow>> rows, QString query);

    [[nodiscard]] bool step(qsizetype count);
    bool done() const { return _next >= _rows->size(); }
    const QString &query() const { return _query; }
    // The places of the lines found, in list order; complete once done.
    std::vector<int> takeFound() { return std::move(_found); }

private:
    const std::shared_ptr<const QList<OrderHistoryRow>> _rows;
    const QString _query;
    qsizetype _next = 0;
    std::vector<int> _found;
};
