/*
 * Builds the bar at the top of the enlarged ticket: a title that fills the row and two icon
 * buttons after it. The buttons carry out nothing here; their clicks go out as signals for the
 * owner to act on. The title has no text until setInvoiceTitle is called.
 */
#include "overlay_header.h"

#include "widgets/card/ruk_card_content_model.h"
#include "widgets/kit/card_icon_button.h"
#include "widgets/kit/card_label.h"

#include <QHBoxLayout>

using namespace Qt::Literals::StringLiterals;

OverlayHeader::OverlayHeader(QWidget *parent)
    : QWidget(parent)
    , _title(new CardLabel(this))
    , _routing(new CardIconButton(this))
    , _close(new CardIconButton(this)) {
    setObjectName(u"overlay_header"_s);
    _title->setObjectName(u"overlay_title"_s);
    _routing->setObjectName(u"overlay_routing"_s);
    _close->setObjectName(u"overlay_close"_s);
    _title->setWordWrap(false);
    _routing->setGlyph(Icons::screenShare);
    _routing->setColor(QColor(0x1E88E5));
    _routing->setIconSize(28);
    _routing->setFixedSize(44, 44);
    _routing->setToolTip(u"הצג קודי ניתוב"_s);
    _close->setGlyph(Icons::close);
    _close->setColor(QColor(0x424242));
    _close->setIconSize(28);
    _close->setFixedSize(44, 44);
    _close->setToolTip(u"סגור"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 12, 12);
    row->setSpacing(8);
    // The stretch gives the title all spare width, which keeps the buttons at the trailing edge
    // however short the title is.
    row->addWidget(_title, 1);
    row->addWidget(_routing);
    row->addWidget(_close);
    // Signal joined to signal, so no slot is needed in between.
    connect(_routing, &QAbstractButton::clicked, this, &OverlayHeader::routingRequested);
    connect(_close, &QAbstractButton::clicked, this, &OverlayHeader::closeRequested);
}

void OverlayHeader::setInvoiceTitle(const QString &title) {
    _title->apply({title, {}, 24, 700});
}

QString OverlayHeader::title() const {
    return _title->plainText();
}
