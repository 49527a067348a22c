/*
 * Builds a modal dialog that lists items with the printers each one goes to. Everything is laid
 * out once in the constructor from the given entries, which are not kept, so a changed routing
 * needs a new dialog. A fixed title row and a close button frame a scroll area, whose content is
 * one card per entry, or a single note when there are no entries.
 */
#include "routing_overview_dialog.h"

#include "widgets/card/ruk_card_content_model.h"
#include "widgets/kit/card_box.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/flow_layout.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/motion.h"
#include "widgets/material_colors.h"
#include "widgets/overlay/overlay_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the colour by value, so the shared constant passed in keeps its own opacity.
QColor tinted(QColor color, float alpha) {
    color.setAlphaF(alpha);
    return color;
}

// One item: its name, the badge with the count of its printers, then their chips or the note that
// it has none.
QWidget *entryCard(const RoutingOverviewEntry &entry, int index, QWidget *parent) {
    auto *card = new QWidget(parent);
    card->setObjectName(u"routing_dialog_item_%1"_s.arg(index));
    // Has the plain widget draw the background and border that its style sheet describes.
    card->setAttribute(Qt::WA_StyledBackground);
    // The rule selects the card by its object name, for example #routing_dialog_item_0. Without
    // the selector the border would be passed on to the labels inside. The name must therefore be
    // set before the sheet is made and not change afterwards.
    card->setStyleSheet(u"#%1 { background: #FAFAFA; border: 1px solid #E0E0E0; border-radius: 8px; }"_s.arg(
        card->objectName()));
    auto *name = new CardLabel(card);
    name->setObjectName(u"routing_dialog_item_name"_s);
    name->apply({entry.itemName, {}, 16, 700});
    // Decides three things together: the badge's colour, its text, and whether chips or the note
    // follow below.
    const bool hasPrinters = !entry.printerNames.isEmpty();
    const QColor badgeColor = hasPrinters ? MaterialColors::green : MaterialColors::grey;
    // Three printers give "3 מדפסות"; the count is the length of the list, so a name that occurs
    // twice counts twice.
    const QString badgeText =
        hasPrinters ? QString::number(entry.printerNames.size()) + u" מדפסות"_s : u"אין מדפסות"_s;
    auto *badge = new OverlayChip(badgeText,
                                  {.color = badgeColor,
                                   .fill = tinted(badgeColor, 0.15f),
                                   .radius = 10,
                                   .pixelSize = 12,
                                   .weight = 700},
                                  card);
    badge->setObjectName(u"routing_dialog_badge"_s);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // The name takes the spare width and the badge keeps to the top edge beside a name of several
    // lines.
    top->addWidget(name, 1);
    top->addWidget(badge, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addLayout(top);
    if (hasPrinters) {
        auto *chips = new QWidget(card);
        chips->setObjectName(u"routing_dialog_chips"_s);
        auto *flow = new FlowLayout(chips, 6);
        // Cleared so that the chips start at the same edge as the name above them; the card's
        // column already has margins.
        flow->setContentsMargins(0, 0, 0, 0);
        // One look serves all chips of the card, the fill being the border's orange at 12%
        // opacity.
        const OverlayChipLook look{.color = MaterialColors::orange,
                                   .fill = tinted(MaterialColors::orange, 0.12f),
                                   .border = MaterialColors::orange,
                                   .borderWidth = 1,
                                   .radius = 12,
                                   .pixelSize = 13,
                                   .icon = Icons::print};
        for (const QString &printer : entry.printerNames) {
            auto *chip = new OverlayChip(printer, look, chips);
            chip->setObjectName(u"routing_dialog_chip"_s);
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    } else {
        auto *none = new CardLabel(card);
        none->setObjectName(u"routing_dialog_no_printers"_s);
        none->apply({u"לפריט זה אין מדפסות מוגדרות"_s, MaterialColors::grey, 12, 400, true});
        column->addWidget(none);
    }
    return card;
}

} // namespace

RoutingOverviewDialog::RoutingOverviewDialog(const QList<RoutingOverviewEntry> &entries, QWidget *parent)
    : QDialog(parent) {
    setObjectName(u"routing_dialog"_s);
    setWindowTitle(u"מדפסות לפי פריט"_s);
    // The dialog deletes itself when it is closed, so it has to be created with new, and a caller
    // must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto *titleIcon = new QLabel(Icons::print.text(), this);
    // The glyph is a character of the icon font and needs that font to show as a picture.
    titleIcon->setFont(Icons::font(24));
    titleIcon->setStyleSheet(u"color: %1;"_s.arg(MaterialColors::orange.name()));
    auto *title = new CardLabel(this);
    title->setObjectName(u"routing_dialog_title"_s);
    title->setWordWrap(false);
    title->apply({u"מדפסות לפי פריט"_s, {}, 20, 700});
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(titleIcon);
    titleRow->addWidget(title, 1);

    // Created without a parent because the scroll area takes ownership in setWidget below. Its
    // layout is installed before that call, as QScrollArea requires.
    auto *content = new QWidget;
    content->setObjectName(u"routing_dialog_content"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (entries.isEmpty()) {
        auto *empty = new CardLabel(content);
        empty->setObjectName(u"routing_dialog_empty"_s);
        empty->apply({u"אין פריטים להצגה"_s, MaterialColors::grey, 14});
        column->addWidget(empty);
    }
    for (int i = 0; i < entries.size(); ++i)
        column->addWidget(entryCard(entries[i], i, content));
    // Takes up the height that is left, so that a few cards stay together at the top instead of
    // being spread over the view.
    column->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, which is why the horizontal bar can stay off:
    // cards get narrower instead of running out at the side.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    enableTouchScrolling(scroll);

    auto *close = new QPushButton(u"סגור"_s, this);
    close->setObjectName(u"routing_dialog_close"_s);
    // Accepting closes the dialog and, through the delete-on-close attribute, also frees it.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addLayout(titleRow);
    // Extra height goes to the scroll area; title and button row keep theirs.
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    // Without a parent a 1280 x 800 area is assumed, which gives 560 x 640. A parent of 500 x 600
    // gives 460 x 480: 20 pixels free on either side and 80% of the height. The multiplication
    // comes first because 8 / 10 alone is 0 in integers.
    const QSize area = parent ? parent->size() : QSize(1280, 800);
    resize(qMin(560, area.width() - 40), qMin(640, area.height() * 8 / 10));
}
