/*
 * Shows the top of an order card as a column of rows with a ready badge beside it, where a row
 * without a model takes no space. OrderHeader::apply hands the optional models to applyPart(),
 * which refreshes a part only if its model differs from the stored one and then shows or hides it;
 * the stored model is replaced at the end, as the comparisons need the old one. Button clicks
 * climb the other way, signal to signal, from the rows to the header.
 */
#include "order_header.h"

#include "widgets/kit/card_box.h"
#include "widgets/kit/card_icon_button.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/new_widget_layout.h"
#include "widgets/kit/tap_area.h"
#include "widgets/material_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor printBlueGrey(0x607D8B);
const QColor sourceBlue(0x1976D2);

QSpacerItem *gap(int width) {
    return new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// A spacer has no visibility of its own, so a hidden gap is one of width 0. changeSize() does not
// tell the layout, hence the invalidate(); an unchanged width returns early and causes no new
// layout.
void setGap(QSpacerItem *spacer, bool shown, int width, QLayout *layout) {
    const int wanted = shown ? width : 0;
    if (spacer->sizeHint().width() == wanted)
        return;
    spacer->changeSize(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->invalidate();
}

// Works on a copy of the label's own font, so the family and other traits stay. The font is set
// only if it differs, which spares a font change on refreshes that bring only new text.
void styleElided(ElidedLabel *label, const CardTextLine &line) {
    QFont styled = label->font();
    styled.setPixelSize(line.pixelSize);
    styled.setWeight(QFont::Weight(line.weight));
    if (styled != label->font())
        label->setFont(styled);
    setTextColour(label, line.color);
    label->setText(line.text);
}

// The glyph stays its size; the button around it is large enough for a finger.
void fitForFinger(CardIconButton *button) {
    button->setMinimumSize(TapArea::minimumSide, TapArea::minimumSide);
}

// The top margin that keeps a row apart from the row above it.
void setGapAbove(QWidget *row, bool gapAbove) {
    // This is the widget's own margin, which adds to that of its layout, so the zero layout
    // margins in CustomerInfo do not cancel it. Setting it also puts the other three sides at 0.
    const int top = gapAbove ? 2 : 0;
    if (row->contentsMargins().top() != top)
        row->setContentsMargins(0, top, 0, 0);
}

} // namespace

// Making a widget visible activates its layout at once, even when the parent is not on screen. For
// a hidden part under such a parent the layout is disabled during the call, so that work waits
// until the parent is shown. It must be enabled again afterwards, or the part would not be laid
// out at all. The part needs a parent.
void setPartVisible(QWidget *part, bool visible) {
    QLayout *layout = part->layout();
    const bool later = visible && layout && part->isHidden() && !part->parentWidget()->isVisible();
    if (later)
        layout->setEnabled(false);
    part->setVisible(visible);
    if (later)
        layout->setEnabled(true);
}

// Polishing a parent also polishes the children it has at that moment. A child made later would
// wait for its own show, and until then its font and sizes could lack the style sheet's values. If
// the parent is not polished yet, nothing is done here, as its own pass will include the child.
void polishLikeItsSiblings(QWidget *part) {
    if (part->parentWidget()->testAttribute(Qt::WA_WState_Polished))
        part->ensurePolished();
}

OrderIdRow::OrderIdRow(QWidget *parent)
    : QWidget(parent)
    , _enlarge(new CardIconButton(this))
    , _printGap(gap(4))
    , _print(new CardIconButton(this))
    , _number(new ElidedLabel(this))
    , _sourceGap(gap(6))
    , _activeGap(gap(8))
    , _activeTime(new ElidedLabel(this)) {
    setObjectName(u"card_order_id_row"_s);
    _enlarge->setObjectName(u"card_enlarge_button"_s);
    _print->setObjectName(u"card_print_button"_s);
    _number->setObjectName(u"card_invoice_id"_s);
    _activeTime->setObjectName(u"card_active_time"_s);
    // The active time is Hebrew in every UI language: its own right-to-left isolate keeps "14דק 56שנ"
    // each number beside its unit in a left-to-right row too.
    _activeTime->setIsolation({BidiIsolate::Direction::rightToLeft});
    _enlarge->setGlyph(Icons::zoomIn);
    _enlarge->setIconSize(28);
    _print->setGlyph(Icons::print);
    _print->setIconSize(26);
    _print->setColor(printBlueGrey);
    fitForFinger(_enlarge);
    fitForFinger(_print);
    auto *row = layoutOfNewWidget<QHBoxLayout>(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_enlarge);
    row->addItem(_printGap);
    row->addWidget(_print);
    row->addSpacing(8);
    row->addWidget(_number, 0, Qt::AlignVCenter);
    row->addItem(_sourceGap);
    row->addItem(_activeGap);
    row->addWidget(_activeTime, 0, Qt::AlignVCenter);
    // The closing stretch takes the spare width, so the parts stay together at the leading edge.
    row->addStretch(1);
    connect(_enlarge, &QAbstractButton::clicked, this, &OrderIdRow::enlargeRequested);
    connect(_print, &QAbstractButton::clicked, this, &OrderIdRow::printAllRequested);
}

void OrderIdRow::apply(const OrderIdRowModel &model) {
    _enlarge->setToolTip(model.enlargeTooltip);
    _print->setToolTip(model.printTooltip);
    _print->setVisible(model.showPrint);
    // Without the print button its gap closes too, and only the fixed 8 before the number remains.
    setGap(_printGap, model.showPrint, 4, layout());
    styleElided(_number, model.number);
    // Most orders come from elsewhere: the mark (a label with a sheet of its own) is made when first shown.
    if (model.showSourceMark && !_sourceMark) {
        _sourceMark = new QLabel(Icons::phoneAndroid.text(), this);
        _sourceMark->setObjectName(u"card_source_mark"_s);
        _sourceMark->setFont(Icons::font(16));
        _sourceMark->setStyleSheet(u"color: %1;"_s.arg(sourceBlue.name()));
        auto *row = static_cast<QHBoxLayout *>(layout());
        // Placed right after its own gap and before the active time's, so the order of number,
        // gap, mark, gap and time holds however late the mark is made. The cast relies on the
        // QHBoxLayout set in the constructor.
        row->insertWidget(row->indexOf(_sourceGap) + 1, _sourceMark, 0, Qt::AlignVCenter);
    }
    if (_sourceMark)
        _sourceMark->setVisible(model.showSourceMark);
    setGap(_sourceGap, model.showSourceMark, 6, layout());
    _activeTime->setVisible(model.activeTime.has_value());
    setGap(_activeGap, model.activeTime.has_value(), 8, layout());
    if (model.activeTime)
        styleElided(_activeTime, *model.activeTime);
}

PhoneNumberRow::PhoneNumberRow(QWidget *parent)
    : QWidget(parent)
    , _edit(new CardIconButton(this))
    , _label(new CardLabel(this))
    , _number(new CardLabel(this)) {
    setObjectName(u"card_phone_row"_s);
    _edit->setObjectName(u"card_edit_phone_button"_s);
    _label->setObjectName(u"card_phone_label"_s);
    _number->setObjectName(u"card_phone_number"_s);
    _edit->setGlyph(Icons::addCircleOutline);
    _edit->setIconSize(20);
    fitForFinger(_edit);
    _label->setWordWrap(false);
    // A leading "+" or a dash stays with the digits in a right-to-left row.
    _number->setIsolation({BidiIsolate::Direction::leftToRight});
    auto *row = layoutOfNewWidget<QHBoxLayout>(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_edit);
    row->addSpacing(4);
    row->addWidget(_label);
    row->addSpacing(8);
    row->addWidget(_number, 1);
    connect(_edit, &QAbstractButton::clicked, this, &PhoneNumberRow::editPhoneRequested);
}

void PhoneNumberRow::apply(const CustomerRowsModel &model) {
    _edit->setToolTip(model.editTooltip);
    // The button follows the label's colour; an invalid QColor, one that was never set, gives grey
    // instead.
    _edit->setColor(model.phoneLabel.color.isValid() ? model.phoneLabel.color : MaterialColors::grey);
    _label->apply(model.phoneLabel);
    _number->apply(model.phoneNumber);
}

CustomerInfo::CustomerInfo(QWidget *parent)
    : QWidget(parent)
    , _name(new CardLabel(this))
    , _phone(new PhoneNumberRow(this)) {
    setObjectName(u"card_customer"_s);
    _name->setObjectName(u"card_customer_name"_s);
    auto *column = layoutOfNewWidget<QVBoxLayout>(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_name);
    column->addWidget(_phone);
}

void CustomerInfo::apply(const CustomerRowsModel &model) {
    setGapAbove(this, model.gapAbove);
    _name->apply(model.name);
    _phone->apply(model);
}

MethodDisplay::MethodDisplay(QWidget *parent)
    : QWidget(parent)
    , _box(new CardBox(this))
    , _icon(new QLabel(this))
    , _label(new CardLabel(this)) {
    setObjectName(u"card_method"_s);
    _label->setObjectName(u"card_method_label"_s);
    _label->setWordWrap(false);
    // Both were made as children of this widget and move into the box, so that they are laid out
    // and painted inside it.
    _icon->setParent(_box);
    _label->setParent(_box);
    _box->row()->addWidget(_icon);
    _box->row()->addWidget(_label);
    auto *column = layoutOfNewWidget<QVBoxLayout>(this);
    column->setContentsMargins(0, 4, 0, 0);
    // The alignment lets the box keep its own width instead of stretching across the card.
    column->addWidget(_box, 0, Qt::AlignLeading);
}

void MethodDisplay::apply(const MethodBoxModel &model) {
    QColor fill = model.color;
    // An alpha of 51 out of 255 is 20 per cent, a light tint behind the border, icon and label,
    // which take the model's colour. Only this copy is changed.
    fill.setAlpha(51);
    _box->setLook(fill, 8, model.color, 1.5);
    _icon->setFont(Icons::font(16));
    _icon->setText(model.icon.text());
    _icon->setStyleSheet(u"color: %1;"_s.arg(model.color.name()));
    _label->apply({model.label, model.color, model.pixelSize, 700});
}

ReadyBadge::ReadyBadge(QWidget *parent)
    : QWidget(parent)
    , _box(new CardBox(this))
    , _label(new CardLabel(_box)) {
    _label->setWordWrap(false);
    _box->row()->addWidget(_label);
    auto *column = layoutOfNewWidget<QVBoxLayout>(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_box, 0, Qt::AlignLeading | Qt::AlignTop);
}

void ReadyBadge::apply(const CardBadgeModel &model) {
    _box->setLook(model.fill, model.radius);
    _label->apply({model.text, Qt::white, model.pixelSize, 700});
}

QString ReadyBadge::text() const {
    return _label->plainText();
}

OrderHeader::OrderHeader(QWidget *parent)
    : QWidget(parent)
    , _restored(new ReadyBadge(this))
    , _orderIdRow(new OrderIdRow(this))
    , _terminal(new CardLabel(this))
    , _branch(new CardLabel(this))
    , _cashier(new CardLabel(this))
    , _customer(new CustomerInfo(this))
    , _method(new MethodDisplay(this))
    , _ready(new ReadyBadge(this)) {
    setObjectName(u"card_header"_s);
    _restored->setObjectName(u"card_restored_badge"_s);
    _terminal->setObjectName(u"card_terminal"_s);
    _branch->setObjectName(u"card_branch"_s);
    _cashier->setObjectName(u"card_cashier"_s);
    _ready->setObjectName(u"card_ready_badge"_s);
    _restored->setContentsMargins(0, 0, 0, 8);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order here is the order down the card. Each part starts hidden and takes no space until
    // apply() finds a model for it.
    for (QWidget *part : std::initializer_list<QWidget *>{_restored, _orderIdRow, _terminal, _branch,
                                                          _cashier, _customer, _method}) {
        column->addWidget(part);
        part->hide();
    }
    auto *row = layoutOfNewWidget<QHBoxLayout>(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addLayout(column, 1);
    row->addWidget(_ready, 0, Qt::AlignTop);
    _ready->hide();
    connect(_orderIdRow, &OrderIdRow::enlargeRequested, this, &OrderHeader::enlargeRequested);
    connect(_orderIdRow, &OrderIdRow::printAllRequested, this, &OrderHeader::printAllRequested);
    connect(_customer->phoneRow(), &PhoneNumberRow::editPhoneRequested, this,
            &OrderHeader::editPhoneRequested);
}

namespace {

// Shows the part when the model has it, refreshing it only when its model changed.
template<typename Widget, typename Model, typename Apply>
void applyPart(Widget *widget, const std::optional<Model> &wanted, const std::optional<Model> &shown,
               bool first, Apply apply) {
    // A part coming back after being absent counts as changed, since a value never equals an empty
    // optional. `first` forces the refresh while nothing has been applied yet. The content is set
    // before the part is shown, so it does not appear with old values.
    if (wanted && (first || wanted != shown))
        apply(widget, *wanted);
    setPartVisible(widget, wanted.has_value());
}

void applyInfoRow(CardLabel *label, const HeaderInfoRowModel &row) {
    setGapAbove(label, row.gapAbove);
    label->apply(row.line);
}

} // namespace

void OrderHeader::apply(const RukCardHeaderModel &model) {
    // Before the first call _model holds only defaults, so being equal to it would not mean that
    // anything has been shown.
    const bool first = !_applied;
    if (!first && model == _model)
        return;
    applyPart(_restored, model.restored, _model.restored, first,
              [](ReadyBadge *badge, const CardBadgeModel &m) { badge->apply(m); });
    applyPart(_orderIdRow, model.orderIdRow, _model.orderIdRow, first,
              [](OrderIdRow *row, const OrderIdRowModel &m) { row->apply(m); });
    applyPart(_terminal, model.terminal, _model.terminal, first, applyInfoRow);
    applyPart(_branch, model.branch, _model.branch, first, applyInfoRow);
    applyPart(_cashier, model.cashier, _model.cashier, first, applyInfoRow);
    applyPart(_customer, model.customer, _model.customer, first,
              [](CustomerInfo *info, const CustomerRowsModel &m) { info->apply(m); });
    applyPart(_method, model.method, _model.method, first,
              [](MethodDisplay *method, const MethodBoxModel &m) { method->apply(m); });
    applyPart(_ready, model.ready, _model.ready, first,
              [](ReadyBadge *badge, const CardBadgeModel &m) { badge->apply(m); });
    _model = model;
    _applied = true;
}
