#pragma once

#include "models/ruk_order.h"
#include "widgets/card/ruk_card.h"
#include "widgets/card/ruk_card_settings.h"
#include "widgets/orders_grid_geometry.h"

#include <QList>
#include <QScrollArea>

#include <vector>

// Everything the main screen hands the grid at a refresh. The column count, row height and layout
// flags are the grid's own; `allowCloseOrderWithoutReadyItems` is kept but reaches no card (the main
// screen applies it in its primary-action resolver). Every card gets the same callbacks, settings and
// print-on-tap flag with the ticket at its position.
struct OrdersGridInputs {
    QList<RukOrder> orders{};
    int columns = 2;
    double rowHeight = OrdersGridGeometry::defaultRowHeight;
    bool flexibleRukSize = false;
    bool alwaysShowFullRuk = false;
    bool allowCloseOrderWithoutReadyItems = false;
    RukCardSettings cardSettings{};
    RukCardCallbacks callbacks{};
    bool printSingleItemOnTap = false;
};

// The active tickets as cards in a vertically scrolling grid (OrdersGridGeometry gives the cells). Built
// once with the main screen, so its scroll offset survives every refresh. Cards follow their tickets: a
// refresh hands a ticket still shown its own card (in its new cell), gives the cards of tickets that
// have gone the new tickets, adds cards when there are more tickets and drops the cards left over.
//
// The cell maths uses the window's width, so the scroll area shows no scroll bar that would take width
// from the last column; the wheel still scrolls, and a finger drag scrolls without tapping a card.
class OrdersGrid : public QScrollArea {
    Q_OBJECT

public:
    explicit OrdersGrid(QWidget *parent = nullptr);
    ~OrdersGrid() override;

    void setInputs(OrdersGridInputs inputs);

    const OrdersGridInputs &inputs() const { return _inputs; }
    // What the card at that position was given at the last refresh.
    RukCardInputs cardInputsAt(int index) const;
    int cardCount() const { return int(_cards.size()); }
    RukCard *cardAt(int index) const { return _cards.at(size_t(index)); }
    const OrdersGridGeometry &geometry() const { return _geometry; }

signals:
    // A refresh has handed every card its ticket.
    void refreshed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _syncCards(const QList<RukOrder> &before);
    void _layOut();

    OrdersGridInputs _inputs;
    OrdersGridGeometry _geometry;
    QWidget *const _content;
    std::vector<RukCard *> _cards;
};
