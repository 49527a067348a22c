#include "orders_history_list.h"

#include "screens/settings/models/order_history_card_model.h"
#include "screens/settings/models/order_history_list_model.h"
#include "widgets/kit/motion.h"

#include <QImage>
#include <QLayout>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>

#include <algorithm>
#include <cstdint>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int cardGap = 8;
constexpr int cardSideMargin = 12;
// How far past the top a finger must pull the list.
constexpr double pullDistance = 60;

int heightAt(const QWidget *card, int width) {
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

// A card that is never shown gets no layout requests, so its layouts and their items keep the sizes of
// the line it showed before (every closed card measured as one of two subtitle lines, so cards of three
// or four were squeezed); they are dropped before it is measured.
int probedHeightAt(QWidget *probe, int width) {
    for (QWidget *child : probe->findChildren<QWidget *>())
        child->updateGeometry();
    for (QLayout *layout : probe->findChildren<QLayout *>())
        layout->invalidate();
    return heightAt(probe, width);
}

} // namespace

OrdersHistoryList::OrdersHistoryList(const OrderHistoryListModel *model, QWidget *parent)
    : QAbstractScrollArea(parent)
    , _model(model) {
    setObjectName(u"history_list"_s);
    setAccessibleName(u"היסטוריית הזמנות"_s);
    setFrameShape(QFrame::NoFrame);
    // The page's background between the cards.
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    enableTouchScrolling(this);
    // A short list can be pulled as well as a long one.
    QScroller *scroller = QScroller::scroller(viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    scroller->setScrollerProperties(properties);
    connect(model, &QAbstractItemModel::modelReset, this, &OrdersHistoryList::_reset);
    _reset();
}

OrderHistoryCard *OrdersHistoryList::_newCard() {
    auto *card = new OrderHistoryCard(viewport());
    connect(card, &OrderHistoryCard::toggleRequested, this, &OrdersHistoryList::toggleRequested);
    connect(card, &OrderHistoryCard::restoreRequested, this, &OrdersHistoryList::restoreRequested);
    connect(card, &OrderHistoryCard::jsonRequested, this, &OrdersHistoryList::jsonRequested);
    connect(card, &OrderHistoryCard::copyRequested, this, &OrdersHistoryList::copyRequested);
    _cards.append(card);
    return card;
}

void OrdersHistoryList::setOpening(const QString &orderKey, std::optional<OrderHistoryOpening> opening) {
    _openedHeights.remove(orderKey);
    if (opening)
        _openings.insert(orderKey, std::move(*opening));
    else
        _openings.remove(orderKey);
    for (OrderHistoryCard *card : std::as_const(_cards)) {
        if (card->orderKey() == orderKey)
            card->setProperty("kordalShown", false);
    }
    _rebuildTops();
    _layoutCards();
}

// Each step is a queued call of its own, so it runs in a pass of posted events of its own and the
// timers due meanwhile run between two steps. The list keeps its size meanwhile (a page of a stack that
// is not shown is not laid out): shown with its lines, it lays out its viewport and scroll bar then.
void OrdersHistoryList::prepare(QSize size) {
    _preparedSize = size;
    _preparing = true;
    QMetaObject::invokeMethod(this, &OrdersHistoryList::_prepareStep, Qt::QueuedConnection);
}

// Lines set meanwhile have been laid out with what was ready, and the cards they lacked made.
void OrdersHistoryList::_prepareStep() {
    if (!_preparing || _model->rowCount() > 0) {
        _preparing = false;
        return;
    }
    QMetaObject::invokeMethod(this, &OrdersHistoryList::_prepareStep, Qt::QueuedConnection);
    // The probe is made and polished in a turn of its own; the measure then lays out text for the first
    // time.
    if (!_probe) {
        _probeCard()->ensurePolished();
        return;
    }
    if (_closedHeights.empty()) {
        _measure();
        return;
    }
    const int pitch = *std::min_element(_closedHeights.cbegin(), _closedHeights.cend()) + cardGap;
    // Rows in view at any offset: those a screenful spans, and one cut at the top.
    const int wanted = (_preparedSize.height() + pitch - 1) / pitch + 1;
    if (_cards.size() < wanted) {
        OrderHistoryCard *card = _newCard();
        card->hide();
        _paintOffScreen(card);
    }
    _preparing = _cards.size() < wanted;
}

// A card made ahead paints a full line once, off screen, so that the first frame finds its styles (a
// style sheet keeps what it works out per widget), the card's fonts and the glyphs of both scripts and
// both icons ready.
void OrdersHistoryList::_paintOffScreen(OrderHistoryCard *card) {
    OrderHistoryRow sample;
    sample.orderId = u"0123456789"_s;
    sample.customerName = u"אבגדהוזחטיכךלמםנןסעפףצץקרשת"_s;
    sample.branchName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz"_s;
    sample.currency = u"₪"_s;
    sample.isCompleted = _cards.size() % 2 == 0;
    card->showLine(sample, std::nullopt);
    card->resize(_preparedSize.width() - 2 * cardSideMargin, _closedHeights.back());
    QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
    card->render(&image);
}

OrderHistoryCard *OrdersHistoryList::_probeCard() {
    if (!_probe) {
        _probe = new OrderHistoryCard(viewport());
        _probe->setObjectName(u"history_card_probe"_s);
        _probe->hide();
    }
    return _probe;
}

OrderHistoryCard *OrdersHistoryList::cardShowing(const QString &orderKey) const {
    for (OrderHistoryCard *card : _cards) {
        if (card->isVisible() && card->orderKey() == orderKey)
            return card;
    }
    return nullptr;
}

void OrdersHistoryList::_reset() {
    _openings.clear();
    _openedHeights.clear();
    _subtitleCounts.resize(std::size_t(_model->rowCount()));
    for (int row = 0; row < _model->rowCount(); ++row)
        _subtitleCounts[std::size_t(row)] =
            std::uint8_t(OrderHistoryCardModel::subtitleCount(_model->line(row)));
    for (OrderHistoryCard *card : std::as_const(_cards))
        card->setProperty("kordalShown", false);
    _rebuildTops();
    verticalScrollBar()->setValue(0);
    _layoutCards();
}

// The closed heights for the viewport's width, measured on a card that is never shown; the opened ones are
// measured again.
void OrdersHistoryList::_measure() {
    const int width = viewport()->width() - 2 * cardSideMargin;
    if (width == _measuredWidth)
        return;
    _measuredWidth = width;
    _openedHeights.clear();
    if (!_closedHeights.empty() && !_closedFollowWidth)
        return;
    _closedHeights.clear();
    OrderHistoryCard *const probe = _probeCard();
    // Each count measured with plain texts and with both scripts (a line mixing Hebrew and Latin letters
    // takes the taller of the two fonts' lines), the taller kept: no card is measured short of its texts.
    bool followsWidth = false;
    for (const auto &[name, branch] : {std::pair(false, false), {true, false}, {true, true}}) {
        int tallest = 0;
        for (const QString &text : {u"-"_s, u"אA1"_s}) {
            OrderHistoryRow sample;
            sample.orderId = text;
            sample.currency = text;
            sample.customerName = name ? std::optional(text) : std::nullopt;
            sample.branchName = branch ? std::optional(text) : std::nullopt;
            probe->showLine(sample, std::nullopt);
            tallest = std::max(tallest, probedHeightAt(probe, width));
            followsWidth = followsWidth || probe->hasHeightForWidth();
        }
        _closedHeights.push_back(tallest);
    }
    _closedFollowWidth = followsWidth;
}

int OrdersHistoryList::_heightOf(int row) const {
    if (!_openedHeights.isEmpty()) {
        if (const auto opened = _openedHeights.constFind(_model->line(row).id);
            opened != _openedHeights.cend())
            return *opened;
    }
    return _closedHeights[std::size_t(_subtitleCounts[std::size_t(row)] - 2)];
}

void OrdersHistoryList::_rebuildTops() {
    // No heights are needed before there are lines: the measure stays out of the turn that makes the list.
    if (_model->rowCount() > 0)
        _measure();
    for (auto opening = _openings.cbegin(); opening != _openings.cend(); ++opening) {
        if (_openedHeights.contains(opening.key()))
            continue;
        for (int row = 0; row < _model->rowCount(); ++row) {
            if (_model->line(row).id == opening.key()) {
                OrderHistoryCard *const probe = _probeCard();
                probe->showLine(_model->line(row), *opening);
                _openedHeights.insert(opening.key(), probedHeightAt(probe, _measuredWidth));
                break;
            }
        }
    }
    const int rows = _model->rowCount();
    _tops.assign(std::size_t(rows) + 1, cardGap);
    for (int row = 0; row < rows; ++row)
        _tops[std::size_t(row) + 1] = _tops[std::size_t(row)] + _heightOf(row) + cardGap;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, _tops.back() - viewport()->height()));
}

// Cards for the lines in view, in view: a card already showing its line stays, the others are handed
// to the lines new in view, and the rest are hidden to wait for reuse.
void OrdersHistoryList::_layoutCards() {
    const int offset = verticalScrollBar()->value();
    const int bottom = offset + viewport()->height();
    const auto first = std::upper_bound(_tops.begin(), _tops.end() - 1, offset);
    QList<int> inView;
    for (int row = std::max(0, int(first - _tops.begin()) - 1);
         row < _model->rowCount() && _tops[std::size_t(row)] < bottom; ++row)
        inView.append(row);
    QHash<QString, OrderHistoryCard *> showing;
    QList<OrderHistoryCard *> free;
    for (OrderHistoryCard *card : std::as_const(_cards)) {
        if (card->property("kordalShown").toBool())
            showing.insert(card->orderKey(), card);
        else
            free.append(card);
    }
    QList<std::pair<int, OrderHistoryCard *>> placed;
    for (const int row : std::as_const(inView))
        placed.append({row, showing.take(_model->line(row).id)});
    for (OrderHistoryCard *card : std::as_const(showing))
        free.append(card);
    for (auto &[row, card] : placed) {
        if (card)
            continue;
        card = free.isEmpty() ? _newCard() : free.takeLast();
        const OrderHistoryRow &line = _model->line(row);
        const auto opening = _openings.constFind(line.id);
        card->showLine(line, opening == _openings.cend() ? std::nullopt : std::optional(*opening));
        card->setProperty("kordalShown", true);
    }
    for (OrderHistoryCard *card : std::as_const(free)) {
        card->hide();
        card->setProperty("kordalShown", false);
    }
    for (const auto &[row, card] : std::as_const(placed)) {
        card->setGeometry(cardSideMargin, _tops[std::size_t(row)] - offset, _measuredWidth, _heightOf(row));
        card->show();
    }
}

void OrdersHistoryList::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    _rebuildTops();
    _layoutCards();
}

void OrdersHistoryList::scrollContentsBy(int, int) {
    _layoutCards();
}

// The scroller tells of its drags by scroll events: one that overshoots the top far enough arms the
// pull, and the end of that scroll fires it.
bool OrdersHistoryList::event(QEvent *event) {
    const bool handled = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::Scroll) {
        const auto *scroll = static_cast<QScrollEvent *>(event);
        if (verticalScrollBar()->value() == 0 && scroll->overshootDistance().y() <= -pullDistance)
            _pullArmed = true;
        if (scroll->scrollState() == QScrollEvent::ScrollFinished && std::exchange(_pullArmed, false))
            emit pulled();
    }
    return handled;
}
