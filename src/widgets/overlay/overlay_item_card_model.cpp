/*
 * Computes what an item card shows, without any widget, from the item, the printer names and two
 * sets of translators. The item's questions are first narrowed to those with a chosen answer,
 * mandatory ones leading. An item with a comment then gets them woven into the comment's parts,
 * while an item without one gets them as a plain list. The outcome is a value that can be compared
 * and printed.
 */
#include "overlay_item_card_model.h"

#include "widgets/card/comment_parts.h"
#include "widgets/card/question_style.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/material_colors.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

const auto mandatoryMark = u"[חובה] "_s;

// QString::number ignores the locale: 1234.5 gives "1234.50 ₪", with a point and no thousands
// separator.
QString shekels(double value) {
    return QString::number(value, 'f', 2) + u" ₪"_s;
}

// The title as received with the fixed mandatory mark.
QString questionTitle(const Question &question, bool mandatoryList) {
    return (mandatoryList ? mandatoryMark : QString()) + question.name + u":"_s;
}

// Remembers which list a question came from, since its title mark and colour depend on that.
struct ListedQuestion {
    Question question;
    bool mandatoryList = false;
};

// The mandatory list, then the optional one, those with a chosen answer.
QList<ListedQuestion> shownQuestions(const RukItem &item) {
    QList<ListedQuestion> shown;
    for (const bool mandatoryList : {true, false}) {
        for (const Question &question : mandatoryList ? item.mandatory : item.optional) {
            if (QuestionStyle::hasIncludedAnswer(question))
                shown.append({question, mandatoryList});
        }
    }
    return shown;
}

// The list form under "הערות:": parts in MaterialColors::orange without colour words, the answers of the
// question a part took under it, then the questions no part took, coloured by the ticket card's five rules.
CommentViewModel commentDisplay(const RukItem &item, const RukCardTranslators &translators) {
    // The caller has checked that the item has a comment; it is dereferenced below without a test.
    // The lists listed and questions run in parallel, so an index from the match is valid in both.
    const QList<ListedQuestion> listed = shownQuestions(item);
    QList<Question> questions;
    for (const ListedQuestion &entry : listed)
        questions.append(entry.question);
    // Translated as a whole and split afterwards, so the parts that are matched with the questions
    // are already in the target language.
    const QStringList parts = CommentParts::split(translators.comment(*item.comment));
    const CommentMatch match = CommentParts::match(parts, questions);
    CommentViewModel view{true, 13};
    for (qsizetype p = 0; p < parts.size(); ++p) {
        CommentPartModel part{{TextRun{u"  • "_s + parts[p], MaterialColors::orange, 500, true}}, {}};
        // A negative index marks a part that took no question; it is shown without answers.
        if (const int q = match.questionOfPart[p]; q >= 0) {
            // Answers of a question whose name contains the preparation marker are teal, those of
            // other matched questions grey.
            const bool preparation = questions[q].name.contains(CommentParts::preparationMarker());
            part.answers = QuestionStyle::answerLines(
                questions[q], u"    - "_s, preparation ? MaterialColors::teal : MaterialColors::grey, 12,
                translators);
        }
        view.parts.append(std::move(part));
    }
    // Questions left over by the match are listed with their titles, so that their chosen answers
    // still appear. Matched ones show answers only.
    for (const int q : match.unmatched) {
        const ListedQuestion &entry = listed[q];
        view.unmatched.append(
            {questionTitle(entry.question, entry.mandatoryList),
             QuestionStyle::titleColor(entry.question, entry.mandatoryList), 14,
             QuestionStyle::answerLines(entry.question, u"  • "_s, MaterialColors::grey, 13, translators)});
    }
    return view;
}

} // namespace

OverlayItemCardModel OverlayItemCardModel::build(const RukItem &item, bool showIngredients,
                                                 const QStringList &printerNames,
                                                 const RukCardTranslators &translators,
                                                 const RukCardTranslators &commentTranslators) {
    OverlayItemCardModel model;
    model.ready = item.isReady;
    model.name = {item.name, {}, 18, 700};
    model.printerNames = printerNames;
    model.readyColor = item.isReady ? MaterialColors::green : MaterialColors::orange;
    // The badge uses one colour twice: at 15% opacity as its fill and in full, through readyColor,
    // for its text.
    QColor tint = model.readyColor;
    tint.setAlphaF(0.15f);
    model.readyBadge = {item.isReady ? u"מוכן"_s : u"בהכנה"_s, tint, 12, 13};
    // A comment that is present but empty counts as none, and the item falls back to the question
    // list. Exactly one branch runs, so comment and questions are never both filled.
    if (item.comment && !item.comment->isEmpty()) {
        model.comment = commentDisplay(item, commentTranslators);
    } else {
        // Here the title colour follows the list alone, red for mandatory and blue for optional,
        // unlike the titles in the comment display.
        for (const ListedQuestion &entry : shownQuestions(item)) {
            model.questions.append(
                {questionTitle(entry.question, entry.mandatoryList),
                 entry.mandatoryList ? MaterialColors::red : MaterialColors::blue, 14,
                 QuestionStyle::answerLines(entry.question, u"  • "_s, {}, 13, translators)});
        }
    }
    if (showIngredients) {
        for (const Ingredient &ingredient : item.ingredients)
            model.ingredients.append(ingredient.name);
    }
    // A total of 45 reads "מחיר: 45.00 ₪".
    model.price = {u"מחיר: "_s + shekels(item.totalPrice()), {}, 14};
    return model;
}

// The state saver gives the caller's stream its spacing back on return. The ready colour is not
// printed, as build derives it from the ready flag.
QDebug operator<<(QDebug debug, const OverlayItemCardModel &model) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "OverlayItemCardModel(" << (model.ready ? "ready, " : "open, ") << model.name
                    << ", printers " << model.printerNames << ", " << model.readyBadge;
    if (model.comment)
        debug << ", comment " << *model.comment;
    debug << ", questions " << model.questions << ", ingredients " << model.ingredients << ", " << model.price
          << ')';
    return debug;
}
