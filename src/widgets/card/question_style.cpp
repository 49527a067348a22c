/*
 * Decides how a question and its chosen answers look: the title's colour follows from the
 * mandatory flag and the name, and the answers become ready-made display lines. The functions keep
 * no state between calls, and both hasIncludedAnswer() and answerLines() go by the included flag,
 * so a question that fails the first yields no lines.
 */
#include "question_style.h"

#include "models/question.h"
#include "widgets/card/comment_parts.h"
#include "widgets/card/ruk_card_translators.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

bool QuestionStyle::hasIncludedAnswer(const Question &question) {
    return std::any_of(question.alignedItems.cbegin(), question.alignedItems.cend(),
                       [](const SubItem &answer) { return answer.included; });
}

QColor QuestionStyle::titleColor(const Question &question, bool mandatoryList) {
    static const QColor red(0xF44336);
    static const QColor purple(0x9C27B0);
    static const QColor blue(0x2196F3);
    static const QColor teal(0x009688);
    if (mandatoryList)
        return red;
    if (question.name.contains(u"סוג"_s))
        return purple;
    // Returns the same blue as the fallback but is still needed: a name holding both this phrase
    // and the preparation marker stays blue instead of turning teal.
    if (question.name.contains(u"האם תרצה"_s))
        return blue;
    if (question.name.contains(CommentParts::preparationMarker()))
        return teal;
    return blue;
}

QList<AnswerLineModel> QuestionStyle::answerLines(const Question &question, const QString &bullet,
                                                  const QColor &color, int pixelSize,
                                                  const RukCardTranslators &translators) {
    QList<AnswerLineModel> lines;
    for (const SubItem &answer : question.alignedItems) {
        if (!answer.included)
            continue;
        QString text = bullet + translators.subItemName(answer.id, answer.name);
        if (answer.quantity >= 2)
            text += u" x"_s + QString::number(answer.quantity);
        // The price is for the whole line: 2.5 with quantity 3 shows " x3" and "+7.50 ₪". A price
        // of zero or below leaves the text empty.
        const QString price =
            answer.price > 0
                ? u"+"_s + QString::number(answer.price * double(answer.quantity), 'f', 2) + u" ₪"_s
                : QString();
        lines.append({text, price, color, pixelSize});
    }
    return lines;
}
