/*
 * Lays out the fixed widget tree of a card's body and keeps it in step with the last applied
 * model. RukCardContent::apply compares each part with the copy it kept, hands on what differs,
 * and hides an optional part that the model leaves empty. Clicks in the header, the items and the
 * primary button leave as signals. The blink value travels apart from the model: it is stored here
 * and the items list fetches it through a callback.
 */
#include "ruk_card_content.h"

#include "widgets/card/item_widgets.h"
#include "widgets/card/order_header.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/new_widget_layout.h"
#include "widgets/order_primary_action_button.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The gap above a part is a margin inside it, so a hidden part takes its gap along and the outer
// column needs no spacing.
QVBoxLayout *sectionColumn(QWidget *section, int gapAbove) {
    auto *column = layoutOfNewWidget<QVBoxLayout>(section);
    column->setContentsMargins(0, gapAbove, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

OrderTimeDisplay::OrderTimeDisplay(QWidget *parent)
    : QWidget(parent)
    , _line(new CardLabel(this)) {
    setObjectName(u"card_order_time"_s);
    // Hebrew in every UI language.
    _line->setIsolation({BidiIsolate::Direction::rightToLeft});
    sectionColumn(this, 4)->addWidget(_line);
}

void OrderTimeDisplay::apply(const CardTextLine &line) {
    _line->apply(line);
}

OrderSummary::OrderSummary(QWidget *parent)
    : QWidget(parent)
    , _amount(new CardLabel(this))
    , _rounding(new CardLabel(this)) {
    setObjectName(u"card_summary"_s);
    _amount->setObjectName(u"card_amount"_s);
    _rounding->setObjectName(u"card_rounding"_s);
    // "-0.30" keeps its minus before the digits in a right-to-left line.
    _rounding->setIsolation({BidiIsolate::Direction::line, true});
    QVBoxLayout *column = sectionColumn(this, 8);
    column->addWidget(_amount);
    column->addWidget(_rounding);
}

// An absent line is hidden with its old text still in it, so the text is only replaced when there
// is a new one.
void OrderSummary::apply(const OrderSummaryModel &model) {
    _amount->setVisible(model.amount.has_value());
    if (model.amount)
        _amount->apply(*model.amount);
    _rounding->setVisible(model.rounding.has_value());
    if (model.rounding)
        _rounding->apply(*model.rounding);
}

// _primaryBox is the parent of _primary, so it must stay declared before it in the class: members
// are initialised in declaration order.
RukCardContent::RukCardContent(QWidget *parent)
    : QWidget(parent)
    , _header(new OrderHeader(this))
    , _orderTime(new OrderTimeDisplay(this))
    , _items(new ItemsList(this))
    , _summary(new OrderSummary(this))
    , _primaryBox(new QWidget(this))
    , _primary(new OrderPrimaryActionButton(_primaryBox)) {
    setObjectName(u"card_content"_s);
    _primary->setButtonKey(u"card_primary_button"_s);
    sectionColumn(_primaryBox, 8)->addWidget(_primary);
    auto *itemsSection = new QWidget(this);
    sectionColumn(itemsSection, 8)->addWidget(_items);
    auto *column = layoutOfNewWidget<QVBoxLayout>(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    column->addWidget(_orderTime);
    column->addWidget(itemsSection);
    column->addWidget(_summary);
    column->addWidget(_primaryBox);
    // Takes up the spare height, so the parts stay packed at the top of a tall card.
    column->addStretch(1);
    _orderTime->hide();
    _summary->hide();
    _primaryBox->hide();
    _items->setBlinkSource([this] { return _blink; });
    connect(_header, &OrderHeader::enlargeRequested, this, &RukCardContent::enlargeRequested);
    connect(_header, &OrderHeader::printAllRequested, this, &RukCardContent::printAllRequested);
    connect(_header, &OrderHeader::editPhoneRequested, this, &RukCardContent::editPhoneRequested);
    connect(_items, &ItemsList::itemTapped, this, &RukCardContent::itemTapped);
    connect(_items, &ItemsList::itemMessageRequested, this, &RukCardContent::itemMessageRequested);
    _primary->setOnPressed([this] { emit primaryPressed(); });
}

void RukCardContent::apply(const RukCardContentModel &model) {
    if (_applied && model == _model)
        return;
    // The labels hold nothing before the first apply, yet a part may already equal the default
    // _model; first forces each part through once.
    const bool first = !_applied;
    if (first || model.header != _model.header)
        _header->apply(model.header);
    if (first || model.orderTime != _model.orderTime) {
        if (model.orderTime)
            _orderTime->apply(*model.orderTime);
        setPartVisible(_orderTime, model.orderTime.has_value());
    }
    if (first || model.items != _model.items)
        _items->apply(model.items);
    if (first || model.summary != _model.summary) {
        if (model.summary)
            _summary->apply(*model.summary);
        setPartVisible(_summary, model.summary.has_value());
    }
    if (first || model.primary != _model.primary) {
        if (model.primary) {
            _primary->setState(model.primary->state);
            _primary->setFontSize(model.primary->fontSize);
            // 16 pixels above and below the label.
            _primary->setMinimumHeight(QFontMetrics(_primary->font()).height() + 32);
        }
        setPartVisible(_primaryBox, model.primary.has_value());
    }
    // Stored last, because the comparisons above need the previous model.
    _model = model;
    _applied = true;
}

void RukCardContent::setBlinkValue(double blink) {
    if (blink == _blink)
        return;
    _blink = blink;
    _items->repaintPulsing();
}

ItemWidget *RukCardContent::itemWidget(int index) const {
    return _items->itemWidget(index);
}
