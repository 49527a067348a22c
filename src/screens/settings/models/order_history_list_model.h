#pragma once

#include "database/order_history_row.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

// What the history list shows: the lines of the last finished load or search (shared, never copied)
// and, when a quick filter is applied, the places of the lines it found. One row per line shown; the
// display role is the card's title, the id role the order key.
class OrderHistoryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1 };
    using Rows = std::shared_ptr<const QList<OrderHistoryRow>>;

    explicit OrderHistoryListModel(QObject *parent = nullptr);

    // Shows all of the new lines; gives the ones replaced, so the caller can let them go where it likes.
    [[nodiscard]] Rows setRows(Rows rows);
    // Shows only the lines at those places (all of them for none).
    void setShown(std::optional<std::vector<int>> places);

    const Rows &rows() const { return _rows; }
    const OrderHistoryRow &line(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Rows _rows = std::make_shared<const QList<OrderHistoryRow>>();
    std::optional<std::vector<int>> _shown;
};
