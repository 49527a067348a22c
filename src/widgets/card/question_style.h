#pragma once

#include "widgets/card/ruk_card_content_model.h"

#include <QColor>
#include <QList>
#include <QString>

class RukCardTranslators;
struct Question;

// The rules of question titles shared by the ticket card's item lines and the enlarged ticket.
class QuestionStyle {
public:
    // Whether any of the question's answers was chosen; questions without one are not shown.
    static bool hasIncludedAnswer(const Question &question);

    // The title colour by the first rule that holds: a question of the mandatory list is red; a name
    // holding "סוג" purple, "האם תרצה" blue, the preparation marker teal; any other blue.
    static QColor titleColor(const Question &question, bool mandatoryList);

    // One line per chosen answer: the bullet and the answer's translated name, " x" and the quantity
    // from 2 on, and "+" with the price times the quantity (two decimals, " ₪") when the price is
    // above zero.
    static QList<AnswerLineModel> answerLines(const Question &question, const QString &bullet,
                                              const QColor &color, int pixelSize,
                                              const RukCardTranslators &translators);
};
