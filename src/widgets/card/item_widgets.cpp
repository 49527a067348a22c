/*
 * Turns a list of item models into a column of boxed rows and keeps those widgets in step with
 * later lists. ItemsList::apply reuses rows by position, gives each its share of the gaps and
 * passes the model on; ItemWidget::apply compares it with the one it holds and refreshes what
 * differs, the header in place and the body by rebuilding it. Taps and message requests travel the
 * other way and gain the item's index in ItemWidget. The blink value is pulled through nested
 * callbacks, so repaintPulsing() only has to ask for repaints.
 */
#include "item_widgets.h"

#include "widgets/card/card_text_lines.h"
#include "widgets/card/order_header.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/new_widget_layout.h"
#include "widgets/kit/rich_run_text.h"
#include "widgets/kit/tap_area.h"
#include "widgets/pixel_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor printedGreen(0x4CAF50);
const QColor readyBorder(0x4CAF50);
const QColor readyFill(0xE8F5E9);
const QColor openBorder(0x9E9E9E);
// Inside the box, around its lines.
constexpr int boxPaddingX = 8;
constexpr int boxPaddingY = 6;
// Between two boxes; each row takes half of it.
constexpr int blockGap = 6;

QVBoxLayout *tightColumn(QWidget *owner, int top = 0) {
    auto *column = layoutOfNewWidget<QVBoxLayout>(owner);
    column->setContentsMargins(0, top, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

ReadyItemSmsButton::ReadyItemSmsButton(QWidget *parent)
    : CardIconButton(parent) {
    setObjectName(u"card_item_sms"_s);
    setIconSize(20);
    // The callback looks at _model and _blink each time it runs, so neither apply() nor
    // setBlinkSource() has to install it again. Without a blink source the value counts as 0.0.
    setOpacitySource([this] { return _model.opacity(_blink ? _blink() : 0.0); });
}

void ReadyItemSmsButton::apply(const SmsButtonModel &model) {
    _model = model;
    setGlyph(model.icon);
    setColor(model.color);
    setToolTip(model.tooltip);
    setEnabled(model.enabled);
    update();
}

void ReadyItemSmsButton::setBlinkSource(std::function<double()> blink) {
    _blink = std::move(blink);
}

ItemHeader::ItemHeader(QWidget *parent)
    : QWidget(parent)
    , _name(new RichRunText(this))
    , _price(new CardLabel(this))
    , _row(layoutOfNewWidget<QHBoxLayout>(this)) {
    setObjectName(u"card_item_header"_s);
    _name->setObjectName(u"card_item_name"_s);
    _price->setObjectName(u"card_item_price"_s);
    _price->setWordWrap(false);
    // A name keeps the direction of its own language, with the number and quantity in its order
    // ("7. Falafel plate x1" in a Hebrew card); a price keeps its sign and shekel sign where written.
    _name->setIsolation({BidiIsolate::Direction::fromContent});
    _price->setIsolation({BidiIsolate::Direction::leftToRight});
    // Mouse events pass through the name as if it were not there, so the text does not take a
    // press meant for the item.
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(6);
    _row->addWidget(_name, 1);
    _row->addWidget(_price, 0, Qt::AlignTop);
}

// Kept as well as passed on: the button may not exist yet, and apply() hands it the stored source
// when it makes it.
void ItemHeader::setBlinkSource(std::function<double()> blink) {
    _blink = std::move(blink);
    if (_sms)
        _sms->setBlinkSource(_blink);
}

void ItemHeader::apply(const ItemHeaderModel &model) {
    _name->setPixelSize(model.pixelSize);
    _name->setRuns(model.name);
    // Most lines are not printed yet: the mark (a label with a sheet of its own) is made when first shown.
    if (model.printedMark && !_printed) {
        _printed = new QLabel(Icons::print.text(), this);
        _printed->setObjectName(u"card_item_printed"_s);
        _printed->setStyleSheet(u"color: %1;"_s.arg(printedGreen.name()));
        // Index 1 is right after the name whether or not the message button exists. If the button
        // came first, name, button, price becomes name, mark, button, price, the same order as
        // when the mark comes first.
        _row->insertWidget(1, _printed, 0, Qt::AlignTop);
    }
    if (_printed) {
        _printed->setFont(Icons::font(model.pixelSize));
        _printed->setToolTip(model.printedTooltip);
        _printed->setAccessibleName(model.printedTooltip);
        _printed->setVisible(model.printedMark);
    }
    // Only a ready line of a customer with a phone has the message button: it is made when first shown.
    if (model.sms && !_sms) {
        _sms = new ReadyItemSmsButton(this);
        _sms->setBlinkSource(_blink);
        // Inserted at the price's current index, the button lands just before the price: at index
        // 1 without a printed mark, at index 2 with one.
        _row->insertWidget(_row->indexOf(_price), _sms, 0, Qt::AlignTop);
        connect(_sms, &QAbstractButton::clicked, this, &ItemHeader::messageRequested);
        polishLikeItsSiblings(_sms);
    }
    if (_sms) {
        _sms->setVisible(model.sms.has_value());
        if (model.sms)
            _sms->apply(*model.sms);
    }
    _price->apply(model.price);
}

namespace {

// An answer and, at the line's end, its price.
CardTextRow answerRow(const AnswerLineModel &answer) {
    CardTextRow row{.text = {answer.text, answer.color, answer.pixelSize}};
    if (!answer.price.isEmpty())
        row.price = CardTextLine{answer.price, answer.color, answer.pixelSize};
    return row;
}

QList<CardTextRow> answerRows(const QList<AnswerLineModel> &answers) {
    QList<CardTextRow> rows;
    for (const AnswerLineModel &answer : answers)
        rows.append(answerRow(answer));
    return rows;
}

// One question: its title in the question's colour and its chosen answers.
QList<CardTextRow> questionRows(const QuestionBlockModel &question) {
    // The question's name gives the line its direction: a Hebrew title keeps its colon at its end in the
    // English UI too.
    QList<CardTextRow> rows{{.text = {question.title, question.color, question.titlePixelSize, 600},
                             .isolation = {BidiIsolate::Direction::fromContent}}};
    rows.append(answerRows(question.answers));
    return rows;
}

CardTextLines *questionLines(const QuestionBlockModel &question, QWidget *parent) {
    auto *lines = new CardTextLines(questionRows(question), 2, parent);
    lines->setObjectName(u"card_question"_s);
    return lines;
}

// The ingredients label and the included ingredients.
CardTextLines *ingredientLines(const IngredientsModel &model, QWidget *parent) {
    // One row more than there are ingredients: three of them give four rows, with the label in row
    // 0. With none, the label stands alone.
    QList<CardTextRow> rows(model.lines.size() + 1);
    rows[0].text = model.label;
    for (qsizetype i = 0; i < model.lines.size(); ++i)
        rows[i + 1].text = model.lines[i];
    auto *lines = new CardTextLines(std::move(rows), 4, parent);
    lines->setObjectName(u"card_item_ingredients"_s);
    return lines;
}

} // namespace

ItemQuestions::ItemQuestions(const QList<QuestionBlockModel> &questions, QWidget *parent)
    : QWidget(parent) {
    setObjectName(u"card_item_questions"_s);
    QVBoxLayout *column = tightColumn(this, 4);
    for (const QuestionBlockModel &question : questions)
        column->addWidget(questionLines(question, this));
}

// One part of a painted comment in the comment's column: what a widget of a preferred size showing it
// asked the column for (its hint no smaller than its minimum, its height for a width) and where the
// column put it.
class CommentPartItem : public QLayoutItem {
public:
    using Part = std::variant<RunTextLayout, CardTextColumn>;

    // The host is held by reference and read when measuring and painting, so it must outlive the
    // item. The column that owns the items belongs to that same host.
    CommentPartItem(Part part, const QWidget &host)
        : _part(std::move(part))
        , _host(host) {}

    QString texts() const {
        const auto *text = std::get_if<RunTextLayout>(&_part);
        return text ? text->plainText() : std::get<CardTextColumn>(_part).texts();
    }

    QSize sizeHint() const override {
        // Both kinds of part answer the same call, so one generic visitor serves them. A hint of
        // 40 by 20 with a minimum of 60 by 16 gives 60 by 20.
        const QSize hint = std::visit([this](const auto &part) { return part.sizeHint(_host); }, _part);
        return hint.expandedTo(minimumSize());
    }
    QSize minimumSize() const override {
        const auto *text = std::get_if<RunTextLayout>(&_part);
        return text ? text->minimumSizeHint() : std::get<CardTextColumn>(_part).minimumSizeHint(_host);
    }
    QSize maximumSize() const override { return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return std::visit([this, width](const auto &part) { return part.heightForWidth(_host, width); },
                          _part);
    }
    bool isEmpty() const override { return false; }
    // Only remembers the place; nothing is moved, as there is no child widget. paint() draws into
    // this rectangle, so the layout must have run before it.
    void setGeometry(const QRect &rect) override { _rect = rect; }
    QRect geometry() const override { return _rect; }

    void paint(QPainter &painter) const {
        std::visit([&](const auto &part) { part.paint(painter, _host, _rect); }, _part);
    }
    // A new font for the texts, or a new direction or palette of the host's.
    void changed(QEvent::Type type, const QFont &textFont) {
        // A run text holds its own font and needs the new one; on the other changes it is only
        // told to forget. A column of rows is given no font here and is left alone on a palette
        // change.
        if (auto *text = std::get_if<RunTextLayout>(&_part)) {
            if (type == QEvent::FontChange)
                text->setFont(textFont);
            else
                text->forget();
        } else if (type != QEvent::PaletteChange) {
            std::get<CardTextColumn>(_part).forget();
        }
    }

private:
    Part _part;
    const QWidget &_host;
    QRect _rect;
};

ItemCommentWithQuestions::ItemCommentWithQuestions(const CommentViewModel &model, QWidget *parent)
    : QWidget(parent)
    , _pixelSize(toPixelSize(model.pixelSize)) {
    setObjectName(u"card_item_comment"_s);
    QVBoxLayout *column = tightColumn(this, 4);
    const QFont partFont = _partFont();
    const auto add = [&](CommentPartItem::Part part) {
        // addItem() makes the column the owner; _parts keeps plain pointers to the same items, in
        // the same order, for painting and for font changes.
        _parts.push_back(new CommentPartItem(std::move(part), *this));
        column->addItem(_parts.back());
    };
    if (!model.asList) {
        add(RunTextLayout(model.paragraph, partFont));
    } else {
        for (const CommentPartModel &part : model.parts) {
            add(RunTextLayout(part.runs, partFont));
            if (!part.answers.isEmpty())
                add(CardTextColumn(answerRows(part.answers), 0));
        }
        if (!model.unmatched.isEmpty()) {
            column->addSpacing(6);
            for (const QuestionBlockModel &question : model.unmatched)
                add(CardTextColumn(questionRows(question), 2));
        }
    }
    QStringList texts;
    for (const CommentPartItem *part : _parts)
        texts.append(part->texts());
    setAccessibleName(texts.join(u'\n'));
}

QFont ItemCommentWithQuestions::_partFont() const {
    // Starting from the widget's current font lets a changed family or weight through, while the
    // size stays the comment's own.
    QFont sized = font();
    sized.setPixelSize(_pixelSize);
    return sized;
}

void ItemCommentWithQuestions::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    for (const CommentPartItem *part : _parts)
        part->paint(painter);
}

void ItemCommentWithQuestions::changeEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::LayoutDirectionChange ||
        type == QEvent::PaletteChange) {
        // Parts first, then the layout: these items are not widgets, so a change in them does not
        // reach the column by itself. invalidate() discards its cached sizes, updateGeometry()
        // tells the parent's layout and update() redraws the text.
        for (CommentPartItem *part : _parts)
            part->changed(type, _partFont());
        layout()->invalidate();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

ItemWidget::ItemWidget(QWidget *parent)
    : QWidget(parent)
    , _header(new ItemHeader(this))
    , _column(layoutOfNewWidget<QVBoxLayout>(this)) {
    _column->setContentsMargins(boxPaddingX, boxPaddingY, boxPaddingX, boxPaddingY);
    _column->setSpacing(0);
    _column->addWidget(_header);
    setCursor(Qt::PointingHandCursor);
    // The index is read when the signal fires, not now: the row is reused for other items, and
    // _model then holds the current one.
    connect(TapArea::install(this), &TapArea::tapped, this, [this] { emit tapped(_model.index); });
    connect(_header, &ItemHeader::messageRequested, this, [this] { emit messageRequested(_model.index); });
}

void ItemWidget::apply(const ItemLineModel &model) {
    // _applied is needed because a first model may equal the default one, and the row would then
    // never be filled in. The comparisons below need the previous _model, so it is overwritten
    // only after the parts are refreshed.
    if (_applied && model == _model)
        return;
    const bool bodyChanged = !_applied || model.body != _model.body;
    if (!_applied || model.index != _model.index)
        setObjectName(u"card_item_%1"_s.arg(model.index));
    if (!_applied || model.header != _model.header) {
        _header->apply(model.header);
        // The block is named as the item is.
        setAccessibleName(_header->name()->plainText());
    }
    if (bodyChanged)
        _rebuildBody(model.body);
    const bool repaint = !_applied || model.ready != _model.ready;
    _model = model;
    _applied = true;
    if (repaint)
        update();
}

void ItemWidget::_rebuildBody(const ItemBodyModel &body) {
    // Deleting the old body also takes it out of _column, so the new one is appended right below
    // the header. On the first call _body is null and the delete does nothing.
    delete _body;
    _body = new QWidget(this);
    QVBoxLayout *column = tightColumn(_body);
    // The mandatory and optional question blocks are built only without a comment; the comment
    // widget can bring questions of its own. Ingredients come last in either case.
    if (body.comment) {
        column->addWidget(new ItemCommentWithQuestions(*body.comment, _body));
    } else {
        if (!body.mandatory.isEmpty())
            column->addWidget(new ItemQuestions(body.mandatory, _body));
        if (!body.optional.isEmpty())
            column->addWidget(new ItemQuestions(body.optional, _body));
    }
    if (body.ingredients)
        column->addWidget(ingredientLines(*body.ingredients, _body));
    _column->addWidget(_body);
}

void ItemWidget::setRowShares(int above, int below) {
    if (above == _shareAbove && below == _shareBelow)
        return;
    _shareAbove = above;
    _shareBelow = below;
    // The shares are added to the padding so the lines stay inside the box: shares of 3 and 3 give
    // margins of 9 and 9, boxRect() cuts 3 from each end, and the padding of 6 remains.
    _column->setContentsMargins(boxPaddingX, boxPaddingY + above, boxPaddingX, boxPaddingY + below);
    update();
}

QRect ItemWidget::boxRect() const {
    return rect().adjusted(0, _shareAbove, 0, -_shareBelow);
}

void ItemWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = _model.ready ? 2 : 1;
    // A pen is centred on its path, so the path moves in by half the pen's width to keep the
    // border inside the box: 1 pixel for a ready item, half a pixel otherwise.
    const QRectF box = QRectF(boxRect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(_model.ready ? readyBorder : openBorder, width));
    painter.setBrush(_model.ready ? QBrush(readyFill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, 4, 4);
}

ItemsList::ItemsList(QWidget *parent)
    : QWidget(parent)
    , _column(tightColumn(this)) {
    setObjectName(u"card_items"_s);
}

void ItemsList::apply(const QList<ItemLineModel> &items) {
    // Surplus rows go from the end, so the remaining ones keep their place and take whatever item
    // is now at that position. A pointer got earlier from itemWidget() does not outlive its row.
    while (_items.size() > items.size())
        delete _items.takeLast();
    while (_items.size() < items.size()) {
        auto *item = new ItemWidget(this);
        // The row asks through the list, so a source set before or after the row was made reaches
        // it.
        item->header()->setBlinkSource([this] { return _blink ? _blink() : 0.0; });
        connect(item, &ItemWidget::tapped, this, &ItemsList::itemTapped);
        connect(item, &ItemWidget::messageRequested, this, &ItemsList::itemMessageRequested);
        _column->addWidget(item);
        _items.append(item);
    }
    // The gap between two boxes belongs half to each row: a tap there lands on the nearer item.
    const qsizetype last = items.size() - 1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // With three items the shares are 0 and 3, 3 and 3, 3 and 0; a single item gets none. The
        // subtraction keeps the two halves adding up to blockGap if it is odd: 7 would give 4
        // below one box and 3 above the next.
        _items[i]->setRowShares(i > 0 ? blockGap / 2 : 0, i < last ? blockGap - blockGap / 2 : 0);
        _items[i]->apply(items[i]);
    }
}

void ItemsList::setBlinkSource(std::function<double()> blink) {
    _blink = std::move(blink);
}

void ItemsList::repaintPulsing() {
    for (ItemWidget *item : std::as_const(_items)) {
        // A model with sms means the button exists, because the header made it while applying that
        // model, so smsButton() is not null here.
        const std::optional<SmsButtonModel> &sms = item->model().header.sms;
        if (sms && sms->pulses)
            item->header()->smsButton()->update();
    }
}

ItemWidget *ItemsList::itemWidget(int index) const {
    for (ItemWidget *item : _items) {
        if (item->model().index == index)
            return item;
    }
    return nullptr;
}
