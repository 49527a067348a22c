#pragma once

#include "widgets/card/ruk_card_content_model.h"

#include <QWidget>

// The comment of an item card of the enlarged ticket, always as a list: the heading "הערות:" in
// orange, each part with the answers of the question it took, then the questions no part took.
class OverlayCommentDisplay : public QWidget {
    Q_OBJECT

public:
    OverlayCommentDisplay(const CommentViewModel &model, QWidget *parent);
};
