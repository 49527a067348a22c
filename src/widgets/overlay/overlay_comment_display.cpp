/*
 * Stacks an orange heading above the item card's comment widget, which draws the comment and its
 * questions from the model. Everything is built once in the constructor, so a changed comment
 * needs a new widget.
 */
#include "overlay_comment_display.h"

#include "widgets/card/item_widgets.h"
#include "widgets/kit/card_label.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

OverlayCommentDisplay::OverlayCommentDisplay(const CommentViewModel &model, QWidget *parent)
    : QWidget(parent) {
    setObjectName(u"overlay_item_comment"_s);
    auto *column = new QVBoxLayout(this);
    // No margins of its own, so the spacing around it is left to whatever holds it.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *heading = new CardLabel(this);
    heading->setObjectName(u"overlay_comment_heading"_s);
    // Hebrew in every UI language.
    heading->setIsolation({BidiIsolate::Direction::rightToLeft});
    heading->apply({u"הערות:"_s, QColor(0xFF9800), 14, 600});
    column->addWidget(heading);
    column->addWidget(new ItemCommentWithQuestions(model, this));
}
