#include "orders_grid.h"

#include "models/order_adapter.h"
#include "widgets/kit/motion.h"

#include <QEvent>
#include <QHash>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>

#include <deque>

using namespace Qt::Literals::StringLiterals;

OrdersGrid::OrdersGrid(QWidget *parent)
    : QScrollArea(parent)
    , _content(new QWidget) {
    setObjectName(u"orders_grid"_s);
    _content->setObjectName(u"orders_grid_content"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(_content);
    enableTouchScrolling(this);
}

OrdersGrid::~OrdersGrid() = default;

void OrdersGrid::setInputs(OrdersGridInputs inputs) {
    const QList<RukOrder> before = std::exchange(_inputs, std::move(inputs)).orders;
    _syncCards(before);
    _layOut();
    emit refreshed();
}

RukCardInputs OrdersGrid::cardInputsAt(int index) const {
    return {.order = _inputs.orders.at(index),
            .callbacks = _inputs.callbacks,
            .settings = _inputs.cardSettings,
            .printSingleItemOnTap = _inputs.printSingleItemOnTap};
}

void OrdersGrid::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    _layOut();
}

void OrdersGrid::changeEvent(QEvent *event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        _layOut();
}

// Cards follow their tickets: a ticket still shown keeps its card, moved to its new cell and shown from
// its top when the cell changed; a card whose ticket has gone takes a new one (and builds its content
// anew), else a card is made. So an order arriving or leaving builds one card, not every card behind it.
// A card left over may be inside one of its own callbacks, so it is deleted later.
void OrdersGrid::_syncCards(const QList<RukOrder> &before) {
    QHash<QString, RukCard *> byTicket;
    for (int index = 0; index < cardCount(); ++index)
        byTicket.insert(OrderAdapter::orderKey(before.at(index)), _cards[size_t(index)]);
    const int count = int(_inputs.orders.size());
    std::vector<RukCard *> cards(size_t(count), nullptr);
    QSet<RukCard *> kept;
    for (int index = 0; index < count; ++index) {
        RukCard *const card = byTicket.take(OrderAdapter::orderKey(_inputs.orders.at(index)));
        if (card) {
            cards[size_t(index)] = card;
            kept.insert(card);
        }
    }
    std::deque<RukCard *> free;
    for (RukCard *card : _cards) {
        if (!kept.contains(card))
            free.push_back(card);
    }
    for (int index = 0; index < count; ++index) {
        RukCard *&card = cards[size_t(index)];
        if (!card && !free.empty()) {
            card = free.front();
            free.pop_front();
        }
        if (!card) {
            card = new RukCard(cardInputsAt(index), _content);
            card->show();
            continue;
        }
        card->setInputs(cardInputsAt(index));
        if (index >= cardCount() || _cards[size_t(index)] != card)
            card->scrollArea()->verticalScrollBar()->setValue(0);
    }
    for (RukCard *gone : free) {
        gone->hide();
        gone->deleteLater();
    }
    _cards = std::move(cards);
}

void OrdersGrid::_layOut() {
    const QWidget *const shell = window();
    _geometry = OrdersGridGeometry::compute({.windowWidth = double(shell->width()),
                                             .gridWidth = double(viewport()->width()),
                                             .columns = _inputs.columns,
                                             .rowHeight = _inputs.rowHeight,
                                             .flexibleRukSize = _inputs.flexibleRukSize,
                                             .alwaysShowFullRuk = _inputs.alwaysShowFullRuk,
                                             .count = cardCount(),
                                             .direction = layoutDirection()});
    _content->resize(viewport()->width(), int(std::ceil(_geometry.contentHeight)));
    // Every card the same whole size (rounding each cell's corners gave some a pixel more), so a card
    // that moves to another cell keeps its size and its laid-out text.
    for (int index = 0; index < cardCount(); ++index) {
        const QRectF &cell = _geometry.cells.at(index);
        _cards[size_t(index)]->setGeometry(
            QRect(qRound(cell.x()), qRound(cell.y()), qRound(cell.width()), qRound(cell.height())));
    }
}
