/*
 * Builds a chip from a look: the box takes the fill, corner radius and border, then the row gets
 * the optional icon and the text in the same colour.
 */
#include "overlay_chip.h"

#include "widgets/card/ruk_card_content_model.h"
#include "widgets/kit/card_label.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

OverlayChip::OverlayChip(const QString &text, const OverlayChipLook &look, QWidget *parent)
    : CardBox(parent)
    , _text(new CardLabel(this)) {
    setLook(look.fill, look.radius, look.border, look.borderWidth);
    row()->setContentsMargins(8, 3, 8, 3);
    // Added before the text, so it comes first in the row; without an icon no label is made for
    // it.
    if (look.icon) {
        auto *icon = new QLabel(look.icon->text(), this);
        icon->setFont(Icons::font(look.iconSize));
        icon->setStyleSheet(u"color: %1;"_s.arg(look.color.name()));
        row()->addWidget(icon);
    }
    _text->setWordWrap(false);
    _text->apply({text, look.color, look.pixelSize, look.weight});
    row()->addWidget(_text);
}

QString OverlayChip::text() const {
    return _text->plainText();
}
