#pragma once

#include "screens/settings/models/order_history_list_model.h"
#include "widgets/toast_host.h"

#include <QCoroTask>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class OrderHistoryFilterRun;
class OrderRepository;
class OrdersHistoryList;
class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
struct Order;
struct OrderHistoryRow;

// The order history tab: the quick filter over the listed lines, the advanced search over the whole
// orders table, refresh, and a card per line with its JSON, copy and restore. It loads the 50 newest
// orders as it is made; each load or search that ends sets the lists (the one ending last wins), and
// the quick filter is applied again only when its field changes. A search lists lines read beside the
// SQLite worker; a card reads its order when it opens, and its JSON, copy and restore read it again.
// Reads and the restore that end after the view went change nothing.
class OrdersHistoryWidget : public QWidget {
    Q_OBJECT

public:
    // `onRestored` closes the settings page with the result true.
    OrdersHistoryWidget(std::shared_ptr<OrderRepository> repository, std::function<void()> onRestored,
                        QWidget *parent = nullptr);
    ~OrdersHistoryWidget() override;

    // The view goes (its tab was left, and it is deleted later): a read or restore ending from now on
    // changes nothing and says nothing.
    void retire();
    bool isRetired() const { return _retired; }

    bool isLoading() const { return _isLoading; }
    // The quick filter last applied, trimmed and lower-cased.
    const QString &searchQuery() const { return _searchQuery; }
    const OrderHistoryListModel &model() const { return _model; }

signals:
    void transientMessageRequested(const QString &text, std::chrono::milliseconds duration,
                                   ToastHost::Variant variant = ToastHost::Variant::plain);
    // After each load or search, when its lists are set or its failure shown.
    void readEnded();
    // When a quick filter's result is shown.
    void filterApplied();
    // After each restore that was confirmed: true when it was stored.
    void restoreEnded(bool restored);

private:
    QWidget *_buildBar();
    void _fillEmpty();
    void _refresh();
    void _showLines(OrderHistoryListModel::Rows rows);
    void _stopFilter();
    void _filterSlice();

    QCoro::Task<> _loadRecentOrders();
    void _performSearch();
    QCoro::Task<> _performAdvancedSearch();
    QCoro::Task<> _toggleCard(OrderHistoryRow row);
    QCoro::Task<> _showOrderJson(OrderHistoryRow row);
    QCoro::Task<> _copyOrderJson(OrderHistoryRow row);
    QCoro::Task<> _restoreOrder(OrderHistoryRow row);
    // The order as stored now; none when it is gone or cannot be read, with the message shown.
    QCoro::Task<std::optional<Order>> _readForAction(QString orderKey);
    void _copy(const QString &json);

    const std::shared_ptr<OrderRepository> _repository;
    const std::function<void()> _onRestored;
    OrderHistoryListModel _model;
    bool _isLoading = true;
    bool _restoring = false;
    bool _retired = false;
    QString _searchQuery;
    std::unique_ptr<OrderHistoryFilterRun> _filterRun;
    QTimer _filterSlices;

    QLineEdit *const _searchField;
    QAction *const _clearAction;
    QToolButton *const _advancedButton;
    QToolButton *const _refreshButton;
    QStackedWidget *const _stack;
    QWidget *const _emptyPage;
    // Made with the empty page's icon the first time that page shows.
    QLabel *_emptyText = nullptr;
    OrdersHistoryList *const _list;
};
