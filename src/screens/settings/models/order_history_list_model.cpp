/*
 * Serves the history lines to a view, either all of them or those at a given set of places. Both
 * setters reset the model, so views read it afresh.
 */
#include "order_history_list_model.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

OrderHistoryListModel::OrderHistoryListModel(QObject *parent)
    : QAbstractListModel(parent) {}

OrderHistoryListModel::Rows OrderHistoryListModel::setRows(Rows rows) {
    beginResetModel();
    Rows replaced = std::exchange(_rows, std::move(rows));
    // The places index into the replaced lines, so they are dropped within the same reset; a
    // filter must be applied again after new lines arrive.
    _shown.reset();
    endResetModel();
    return replaced;
}

void OrderHistoryListModel::setShown(std::optional<std::vector<int>> places) {
    beginResetModel();
    _shown = std::move(places);
    endResetModel();
}

const OrderHistoryRow &OrderHistoryListModel::line(int row) const {
    return (*_rows)[_shown ? (*_shown)[std::size_t(row)] : row];
}

int OrderHistoryListModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    return _shown ? int(_shown->size()) : int(_rows->size());
}

QVariant OrderHistoryListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const OrderHistoryRow &shown = line(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString(u"הזמנה "_s + shown.orderId);
    case idRole:
        return shown.id;
    default:
        return {};
    }
}
