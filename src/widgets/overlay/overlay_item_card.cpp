/*
 * Turns one item's inputs into a row of child widgets and repaints as little as it can when they
 * change. The constructor, setInputs and the end of the printer look-up all lead into _refresh,
 * which builds a fresh model, compares it with the one last applied and touches just the widgets
 * whose part differs. Comment, questions and ingredients share one body widget that is thrown away
 * and rebuilt as a whole. The look-up is a coroutine that may outlast the card, so it reaches the
 * card through a guarded pointer once it resumes.
 */
#include "overlay_item_card.h"

#include "utils/detach.h"
#include "widgets/card/item_widgets.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/kit/card_box.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/tap_area.h"
#include "widgets/material_colors.h"
#include "widgets/overlay/overlay_chip_row.h"
#include "widgets/overlay/overlay_comment_display.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The QRgb constructor of QColor ignores the alpha byte, so these six-digit values come out
// opaque.
const QColor lightOrange(0xFFF3E0);
const QColor chipGrey(0xEEEEEE);
const QColor itemReadyBorder(0x4CAF50);
const QColor itemOpenBorder(0xE0E0E0);
const QColor cardFill(0xFAFAFA);

// The layout belongs to the owner and goes with it. Spacing is 0 because _rebuildBody puts its own
// gap before each section.
QVBoxLayout *bareColumn(QWidget *owner) {
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Called from the initializer list, so it depends on nothing but the parent. The row starts
// without texts; _refresh sets them.
OverlayChipRow *printerChips(QWidget *parent) {
    const OverlayChipRowLead lead{.glyph = Icons::print.text(),
                                  .glyphFont = Icons::font(16),
                                  .label = u"מדפסות: "_s,
                                  .labelPixelSize = 13,
                                  .labelWeight = 600,
                                  .color = MaterialColors::orange,
                                  // Hebrew in every UI language.
                                  .labelIsolation = {BidiIsolate::Direction::rightToLeft}};
    const OverlayChipLook look{
        .color = MaterialColors::orange, .fill = lightOrange, .radius = 10, .pixelSize = 12};
    return new OverlayChipRow(look, lead, 4, parent);
}

} // namespace

// Members are initialised in the order the class declares them: _readyBadge has to stay declared
// before _readyText, which takes it as its parent.
OverlayItemCard::OverlayItemCard(OverlayItemCardInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
    , _column(new QVBoxLayout(this))
    , _name(new CardLabel(this))
    , _printerChips(printerChips(this))
    , _readyBadge(new CardBox(this))
    , _readyText(new CardLabel(_readyBadge))
    , _price(new CardLabel(this)) {
    setObjectName(u"overlay_item_%1"_s.arg(_inputs.index));
    setCursor(Qt::PointingHandCursor);
    // The index is read when the tap comes, not when the connection is made, so a card that got
    // new inputs reports its new position.
    connect(TapArea::install(this), &TapArea::tapped, this, [this] { emit tapped(_inputs.index); });
    _name->setObjectName(u"overlay_item_name"_s);
    _printerChips->setObjectName(u"overlay_item_printers"_s);
    _readyBadge->setObjectName(u"overlay_item_ready"_s);
    _price->setObjectName(u"overlay_item_price"_s);
    // "מחיר: " and its amount are Hebrew in every UI language, the amount read as written.
    _price->setIsolation({BidiIsolate::Direction::rightToLeft, true});

    _readyBadge->row()->setContentsMargins(12, 4, 12, 4);
    _readyBadge->row()->addWidget(_readyText);
    _readyText->setWordWrap(false);

    auto *start = new QVBoxLayout;
    start->setSpacing(0);
    start->addWidget(_name);
    start->addWidget(_printerChips);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // The name side takes the spare width, while the badge stays at the top at its own height when
    // a long name wraps.
    top->addLayout(start, 1);
    top->addWidget(_readyBadge, 0, Qt::AlignTop);
    _column->setContentsMargins(14, 12, 14, 12);
    _column->setSpacing(0);
    // The column holds the top row at 0, the gap at 1 and the price at 2. _rebuildBody inserts the
    // body at 1, which pushes the gap down so that it separates body and price.
    _column->addLayout(top);
    _column->addSpacing(8);
    _column->addWidget(_price);

    // Runs after the column is filled, since the body's insert position counts on the top row
    // being there. This first pass shows the item without printers; the load adds them later.
    _refresh();
    detach(_loadPrinterNames(), u"OverlayItemCard: Error loading printer names: "_s);
}

void OverlayItemCard::setInputs(OverlayItemCardInputs inputs) {
    // Compared before the move below empties the argument. The index is no part of the model, so
    // _refresh would not notice that it changed.
    if (inputs.index != _inputs.index)
        setObjectName(u"overlay_item_%1"_s.arg(inputs.index));
    _inputs = std::move(inputs);
    _refresh();
}

QCoro::Task<> OverlayItemCard::_loadPrinterNames() {
    // A load that is running or done is not repeated.
    if (_printers || _loading)
        co_return;
    _loading = true;
    // The card can be deleted while the look-up is awaited. After the co_await, members are
    // reached through self, and only once it has been tested.
    const QPointer<OverlayItemCard> self(this);
    // Copies held in the coroutine's frame: setInputs may replace _inputs during the wait without
    // changing what this look-up was asked for.
    const QString ticketKey = _inputs.ticketKey;
    const QString itemId = _inputs.item.id;
    ItemPrinters found;
    try {
        found = co_await lookUpItemPrinters(ticketKey, itemId);
    } catch (const std::exception &) {
        // The look-up answers its own failures; anything else shows no printers.
        found = {};
    }
    if (!self)
        co_return;
    // Set even when nothing was found, so an empty result also counts as loaded.
    self->_printers = std::move(found);
    self->_loading = false;
    self->_refresh();
    // Emitted last: listeners see the loaded state and the refreshed widgets, and nothing here
    // touches the card after they have run.
    emit self->printersLoaded();
}

void OverlayItemCard::_refresh() {
    // The comment display's service lives for one build, the card's for the card's life; both read
    // the one shared cache.
    ItemTranslationService commentService;
    const QStringList names = _printers ? _printers->printerNames : QStringList();
    OverlayItemCardModel model =
        OverlayItemCardModel::build(_inputs.item, _inputs.showIngredients, names,
                                    RukCardTranslators(_translation), RukCardTranslators(commentService));
    // Without _applied, a model equal to the default one would be skipped on the first pass and
    // the widgets would never be set up.
    if (_applied && model == _model)
        return;
    // The comparisons below need the old _model, so they come before the new one is moved in. What
    // must happen after the move is kept in bodyChanged and repaint.
    const bool first = !_applied;
    if (first || model.name != _model.name) {
        _name->apply(model.name);
        setAccessibleName(model.name.text);
    }
    if (first || model.printerNames != _model.printerNames)
        _printerChips->setTexts(model.printerNames);
    if (first || model.readyBadge != _model.readyBadge || model.readyColor != _model.readyColor) {
        _readyBadge->setLook(model.readyBadge.fill, model.readyBadge.radius);
        _readyText->apply({model.readyBadge.text, model.readyColor, model.readyBadge.pixelSize, 700});
    }
    const bool bodyChanged = first || model.comment != _model.comment ||
                             model.questions != _model.questions || model.ingredients != _model.ingredients;
    // Of the model, paintEvent reads just the ready flag; other changes are drawn by the child
    // widgets themselves.
    const bool repaint = first || model.ready != _model.ready;
    if (first || model.price != _model.price)
        _price->apply(model.price);
    // Stored before _rebuildBody, which reads its content from _model. The rebuild in turn
    // precedes the loop over the children, so that the new body's widgets are covered too.
    _model = std::move(model);
    _applied = true;
    if (bodyChanged)
        _rebuildBody();
    // The whole card is the tap area: presses land on the card itself, whichever line is under them,
    // also when a touch scroller replays them to the widget at the point.
    for (QWidget *part : findChildren<QWidget *>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (repaint)
        update();
}

void OverlayItemCard::_rebuildBody() {
    // Null on the first pass, which delete accepts. Later, deleting the old body takes its
    // children along and removes it from the column, so position 1 is free again.
    delete _body;
    _body = new QWidget(this);
    QVBoxLayout *column = bareColumn(_body);
    // The comment display brings the questions with it, so the separate question list appears only
    // when there is no comment.
    if (_model.comment) {
        column->addSpacing(8);
        column->addWidget(new OverlayCommentDisplay(*_model.comment, _body));
    } else if (!_model.questions.isEmpty()) {
        column->addSpacing(8);
        column->addWidget(new ItemQuestions(_model.questions, _body));
    }
    if (!_model.ingredients.isEmpty()) {
        column->addSpacing(8);
        const OverlayChipLook look{.color = QColor(0x424242), .fill = chipGrey, .radius = 8, .pixelSize = 11};
        auto *ingredients = new OverlayChipRow(look, std::nullopt, 0, _body);
        ingredients->setTexts(_model.ingredients);
        ingredients->setObjectName(u"overlay_item_ingredients"_s);
        column->addWidget(ingredients);
    }
    // Between the top row and the price line.
    _column->insertWidget(1, _body);
}

void OverlayItemCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool ready = _model.ready;
    const double width = ready ? 2 : 1;
    // A pen is centred on the outline, so half its width would fall outside the widget and be cut
    // off. For a ready card of 300 x 100 the width is 2 and the box becomes 298 x 98, starting at
    // (1, 1).
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(ready ? itemReadyBorder : itemOpenBorder, width));
    painter.setBrush(cardFill);
    painter.drawRoundedRect(box, 12, 12);
}
