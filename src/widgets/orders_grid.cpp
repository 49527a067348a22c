#include "orders_grid.h"

#include "widgets/kit/motion.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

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
    _inputs = std::move(inputs);
    _syncCards();
    _layOut();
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

// A card whose position is gone may be inside one of its own callbacks, so it is deleted later.
void OrdersGrid::_syncCards() {
    const int count = int(_inputs.orders.size());
    for (int index = 0; index < count; ++index) {
        if (index < cardCount()) {
            _cards[size_t(index)]->setInputs(cardInputsAt(index));
            continue;
        }
        auto *card = new RukCard(cardInputsAt(index), _content);
        card->show();
        _cards.push_back(card);
    }
    while (cardCount() > count) {
        RukCard *gone = _cards.back();
        _cards.pop_back();
        gone->hide();
        gone->deleteLater();
    }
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
    for (int index = 0; index < cardCount(); ++index)
        _cards[size_t(index)]->setGeometry(_geometry.cells.at(index).toRect());
}
