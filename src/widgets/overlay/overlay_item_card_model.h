#pragma once

#include "models/ruk_item.h"
#include "widgets/card/ruk_card_content_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class RukCardTranslators;

// One item card of the enlarged ticket, top to bottom: the name as received, the printer chips, the
// ready badge, the comment with its questions or else the questions with their chosen answers, every
// ingredient as a chip and the price line. Only answer names and the comment are translated. A pure
// value: the card applies it, tests read it without pixels.
struct OverlayItemCardModel {
    bool ready = false;
    CardTextLine name{};
    // Empty: no printer line.
    QStringList printerNames{};
    CardBadgeModel readyBadge{};
    QColor readyColor{};
    // The comment display, when the item has a comment that is not empty.
    std::optional<CommentViewModel> comment{};
    // Otherwise the questions of the mandatory list, then of the optional list, that have a chosen
    // answer.
    QList<QuestionBlockModel> questions{};
    // The names as received, every ingredient, when ingredients are shown.
    QStringList ingredients{};
    CardTextLine price{};

    // `commentTranslators` serve the comment display, `translators` the question list.
    static OverlayItemCardModel build(const RukItem &item, bool showIngredients,
                                      const QStringList &printerNames, const RukCardTranslators &translators,
                                      const RukCardTranslators &commentTranslators);

    friend bool operator==(const OverlayItemCardModel &, const OverlayItemCardModel &) = default;
};

QDebug operator<<(QDebug debug, const OverlayItemCardModel &model);
