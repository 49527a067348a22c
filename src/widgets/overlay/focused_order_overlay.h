#pragma once

#include "models/order_primary_action_state.h"
#include "models/ruk_order.h"
#include "widgets/overlay/focused_order_overlay_model.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class CardLabel;
class OrderPrimaryActionButton;
class OverlayChip;
class OverlayHeader;
class OverlayItemCard;
struct OverlayItemCardInputs;
class QFrame;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class WidgetColumn;

// What the main screen gives the enlarged ticket.
struct FocusedOrderOverlayInputs {
    RukOrder order{};
    bool showIngredients = true;
    std::function<void()> onClose{};
    std::function<void(int index)> onToggleItem{};
    std::function<QCoro::Task<>()> onDelivered{};
    std::function<OrderPrimaryActionState(const RukOrder &)> resolvePrimaryAction{};
};

// The focused ticket enlarged over the whole body of the main screen. A black layer at 70 % takes every
// press, touch and wheel turn, so nothing reaches the grid or the ticker below, and a tap on it does
// nothing; on it, centred, the white panel with the header (title, routing overview, close) and the
// scrolling body: information rows, the method chip, the items heading, one card per item of the
// ticket (none filtered out; a long ticket gets them over a few turns) and, when visible, the Delivered
// button. It keeps no state of its own: setInputs redraws it from the main screen's copy of the ticket. Item
// cards are kept by position.
class FocusedOrderOverlay : public QWidget {
    Q_OBJECT

public:
    explicit FocusedOrderOverlay(QWidget *parent = nullptr);
    ~FocusedOrderOverlay() override;

    void setInputs(FocusedOrderOverlayInputs inputs);

    // Looks up every item's printers, then, while the overlay is still shown, opens the routing
    // overview on the main window. Never fails.
    QCoro::Task<> showRoutingCodesDialog();

    const FocusedOrderOverlayModel &model() const { return _model; }
    // The cards made so far: a long ticket gets the rest a few per turn of the event loop.
    const QList<OverlayItemCard *> &itemCards() const { return _cards; }
    // The white panel's place within the overlay.
    QRect panelGeometry() const;

signals:
    // The routing overview has been opened (tests and benchmarks wait for it).
    void routingDialogOpened(QWidget *dialog);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void _applyInfoRows();
    void _applyMethod();
    void _applyItems();
    OverlayItemCardInputs _cardInputs(int index) const;
    // Makes up to `count` more cards, then queues the rest for later turns until every item has one.
    void _addCards(int count);
    // One turn's share of the queued cards.
    void _addLateCards();
    void _addCard();
    void _queueLateCards();
    void _applyPrimary();
    void _placePanel();

    FocusedOrderOverlayInputs _inputs;
    FocusedOrderOverlayModel _model;
    bool _applied = false;
    // A second press while the look-ups run opens no second overview.
    bool _routingLookupRunning = false;

    QWidget *const _panel;
    OverlayHeader *const _header;
    QScrollArea *const _scroll;
    QWidget *const _body;
    QVBoxLayout *const _bodyColumn;
    QWidget *const _infoRows;
    QWidget *const _methodRow;
    CardLabel *const _itemsHeading;
    WidgetColumn *const _items;
    QWidget *const _primaryRow;
    OrderPrimaryActionButton *const _primary;
    QTimer *const _moreCards;
    OverlayChip *_methodChip = nullptr;
    QList<OverlayItemCard *> _cards;
};
