/*
 * Shows one history line in a fixed set of header widgets and, when the card is opened, the
 * order's details in a part built anew. The constructor makes the header once; showLine then fills
 * it for whichever line the card is given and replaces the opened part. The card does not open or
 * close itself: a tap or a button emits a signal with the current line, and the card changes when
 * its user calls showLine again.
 */
#include "order_history_card.h"

#include "screens/settings/models/order_history_card_model.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tap_area.h"
#include "widgets/material_colors.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int cardTitlePixels = 16;
constexpr int cardTextPixels = 14;
constexpr int cardIconPixels = 28;
// Serves both as the fixed width of an info label and as the least width of its grid column, so
// the values line up.
constexpr int cardLabelColumn = 120;
// A card shows at most four subtitle lines: the time, the customer, the branch and the amount.
constexpr int cardSubtitleLines = 4;

// The default colour is an invalid QColor, which leaves the button without a style sheet of its
// own.
QToolButton *historyCardButton(const IconGlyph &icon, const QString &tooltip, const QString &name,
                               QWidget *parent, const QColor &color = {}) {
    QToolButton *button = settingsIconButton(icon, tooltip, name, parent);
    if (color.isValid())
        button->setStyleSheet(u"color: %1;"_s.arg(color.name()));
    return button;
}

// Numbers, codes and Latin texts begin at the line's start like the Hebrew ones, not at their own
// direction's start.
QLabel *startAligned(QLabel *label) {
    // The side is worked out from the label's direction at this call, and AlignAbsolute keeps Qt
    // from mirroring it again. The label therefore needs its parent, from which it inherits the
    // direction, beforehand.
    const Qt::Alignment start = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(Qt::AlignAbsolute | start | Qt::AlignVCenter);
    return label;
}

QLabel *selectableLabel(QLabel *label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return startAligned(label);
}

} // namespace

// _header comes first in the class because the icon, the title and the buttons are created as its
// children.
OrderHistoryCard::OrderHistoryCard(QWidget *parent)
    : QWidget(parent)
    , _header(new QWidget(this))
    , _icon(new QLabel(_header))
    , _title(settingsLabel({}, cardTitlePixels, _header, true))
    , _restore(historyCardButton(Icons::restore, u"שחזר הזמנה"_s, u"history_card_restore"_s, _header,
                                 MaterialColors::blue))
    , _json(historyCardButton(Icons::code, u"הצג JSON"_s, u"history_card_json"_s, _header))
    , _copy(historyCardButton(Icons::contentCopy, u"העתק JSON"_s, u"history_card_copy"_s, _header))
    , _details(new QWidget(this)) {
    setObjectName(u"history_card"_s);
    setProperty("kordalRole", u"card"_s);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    _details->setObjectName(u"history_card_details"_s);
    (new QVBoxLayout(_details))->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(_buildHeader());
    layout->addWidget(_details);
    _details->hide();
    // The handlers read _row when they run, not when they are connected, so a reused card reports
    // the line it shows at that moment.
    connect(_restore, &QToolButton::clicked, this, [this] { emit restoreRequested(_row); });
    connect(_json, &QToolButton::clicked, this, [this] { emit jsonRequested(_row); });
    connect(_copy, &QToolButton::clicked, this, [this] { emit copyRequested(_row); });
    // Installed on the header alone, apart from the opened part with its selectable texts.
    connect(TapArea::install(_header), &TapArea::tapped, this, [this] { emit toggleRequested(_row); });
}

// Called once, from the constructor. The labels start empty and showLine fills them; calling this
// again would append further subtitle labels.
QWidget *OrderHistoryCard::_buildHeader() {
    _header->setObjectName(u"history_card_header"_s);
    _header->setMinimumHeight(settingsTouchTarget);
    _icon->setObjectName(u"history_card_icon"_s);
    _icon->setFont(Icons::font(cardIconPixels));
    _title->setObjectName(u"history_card_title"_s);
    _title->setWordWrap(false);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_title);
    for (int line = 0; line < cardSubtitleLines; ++line) {
        QLabel *subtitle = startAligned(settingsLabel({}, cardTextPixels, _header));
        subtitle->setObjectName(u"history_card_subtitle_%1"_s.arg(line));
        // One line each, so a closed card's height follows from how many it shows.
        subtitle->setWordWrap(false);
        _subtitles.append(subtitle);
        texts->addWidget(subtitle);
    }
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(_restore, 0, Qt::AlignVCenter);
    row->addWidget(_json, 0, Qt::AlignVCenter);
    row->addWidget(_copy, 0, Qt::AlignVCenter);
    return _header;
}

// Everything that depends on the line has to be set on each call, since the card may have shown
// another line before. _row is replaced first, so the signals and orderKey() match the new texts.
void OrderHistoryCard::showLine(const OrderHistoryRow &row,
                                const std::optional<OrderHistoryOpening> &opening) {
    _row = row;
    const OrderHistoryCardModel card = OrderHistoryCardModel::fromRow(row);
    _icon->setText((card.completed ? Icons::checkCircle : Icons::pending).text());
    _icon->setStyleSheet(
        u"color: %1;"_s.arg((card.completed ? MaterialColors::green : MaterialColors::orange).name()));
    _icon->setAccessibleName(card.completed ? u"הושלם"_s : u"ממתין"_s);
    _title->setText(card.title);
    // With two subtitle lines, labels 0 and 1 are shown and 2 and 3 hidden. For those, value() is
    // past the end of the list and gives an empty string, which also clears the previous line's
    // text. A fifth line would have no label and would not appear.
    for (int line = 0; line < _subtitles.size(); ++line) {
        _subtitles[line]->setVisible(line < card.subtitleLines.size());
        _subtitles[line]->setText(card.subtitleLines.value(line));
    }
    _header->setAccessibleName(card.title);
    // A closed card holds no opened part; an opened one gets a new one.
    delete std::exchange(_content, nullptr);
    if (opening)
        _showOpening(*opening);
    // Hidden when closed, so the empty part takes no room in the card's layout.
    _details->setVisible(opening.has_value());
}

// The opened part stands in a holder of its own, which takes its rows and layouts with it when it goes.
void OrderHistoryCard::_newContent() {
    // _detailsLayout belongs to this holder and is valid only as long as it is. Each opened part
    // therefore starts here, after showLine has deleted the previous holder.
    _content = new QWidget(_details);
    _detailsLayout = new QVBoxLayout(_content);
    _detailsLayout->setContentsMargins(0, 4, 0, 0);
    _detailsLayout->setSpacing(4);
    _details->layout()->addWidget(_content);
}

// Three cases: an order shows its rows and items, a failure without an order shows its text, and
// neither shows the loading text. An order takes precedence over a failure text.
void OrderHistoryCard::_showOpening(const OrderHistoryOpening &opening) {
    _newContent();
    if (!opening.order) {
        _detailsLayout->addWidget(settingsLabel(opening.failure.isEmpty() ? u"טוען..."_s : opening.failure,
                                                cardTextPixels, _content));
        return;
    }
    const Order &order = *opening.order;
    // Made without a parent and owned by _detailsLayout once added. The labels are children of
    // _content, so deleting that removes both.
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(4);
    rows->setColumnMinimumWidth(0, cardLabelColumn);
    rows->setColumnStretch(1, 1);
    int place = 0;
    for (const OrderHistoryInfoRow &info : OrderHistoryCardModel::infoRows(order)) {
        QLabel *label = settingsLabel(info.label + u':', cardTextPixels, _content, true);
        label->setFixedWidth(cardLabelColumn);
        // Keeps the label level with the top of its row when the value beside it is taller.
        rows->addWidget(label, place, 0, Qt::AlignTop);
        rows->addWidget(selectableLabel(settingsLabel(info.value, cardTextPixels, _content)), place, 1);
        ++place;
    }
    _detailsLayout->addLayout(rows);
    auto *divider = new QFrame(_content);
    divider->setFrameShape(QFrame::HLine);
    _detailsLayout->addWidget(divider);
    _detailsLayout->addWidget(
        settingsLabel(OrderHistoryCardModel::itemsTitle(order), cardTextPixels, _content, true));
    for (const OrderHistoryItemLine &line : OrderHistoryCardModel::itemLines(order)) {
        auto *itemRow = new QHBoxLayout;
        // The text takes the spare width, which pushes the price to the end of the row at its
        // natural width.
        itemRow->addWidget(selectableLabel(settingsLabel(line.text, cardTextPixels, _content)), 1);
        itemRow->addWidget(selectableLabel(settingsLabel(line.price, cardTextPixels, _content)));
        _detailsLayout->addLayout(itemRow);
    }
}
