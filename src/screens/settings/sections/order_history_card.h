#pragma once

#include "database/order_history_row.h"
#include "models/order.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// What an opened card knows of its order: read, still being read (neither), or why it cannot be shown
// (gone since it was listed, or the read failed).
struct OrderHistoryOpening {
    std::optional<Order> order{};
    QString failure{};
};

// One card of the order history, shown for a line and reused for another as the list scrolls: the
// status icon, "הזמנה " and the key, the subtitle lines and three icon buttons; opened, the order's
// rows and items. A tap on the card (not a drag) asks to open or close it.
class OrderHistoryCard : public QWidget {
    Q_OBJECT

public:
    explicit OrderHistoryCard(QWidget *parent = nullptr);

    // Shows the line, closed, or opened with what is known of its order.
    void showLine(const OrderHistoryRow &row, const std::optional<OrderHistoryOpening> &opening);
    const QString &orderKey() const { return _row.id; }
    const OrderHistoryRow &line() const { return _row; }

signals:
    void toggleRequested(const OrderHistoryRow &row);
    void restoreRequested(const OrderHistoryRow &row);
    void jsonRequested(const OrderHistoryRow &row);
    void copyRequested(const OrderHistoryRow &row);

private:
    QWidget *_buildHeader();
    void _showOpening(const OrderHistoryOpening &opening);
    void _newContent();

    OrderHistoryRow _row;
    QWidget *const _header;
    QLabel *const _icon;
    QLabel *const _title;
    QList<QLabel *> _subtitles;
    QToolButton *const _restore;
    QToolButton *const _json;
    QToolButton *const _copy;
    QWidget *const _details;
    QWidget *_content = nullptr;
    QVBoxLayout *_detailsLayout = nullptr;
};
