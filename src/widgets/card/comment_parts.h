#pragma once

#include "models/question.h"

#include <QList>
#include <QString>
#include <QStringList>

class QDebug;

// Which question each comment part shows under it, and the questions no part took. Indices refer to
// the question list that was matched.
struct CommentMatch {
    // One entry per part: the index of its question, -1 for none.
    QList<int> questionOfPart;
    // In question order.
    QList<int> unmatched;

    friend bool operator==(const CommentMatch &, const CommentMatch &) = default;
};

QDebug operator<<(QDebug debug, const CommentMatch &match);

// How an item's comment is cut into parts and how its questions are woven into them, shared by the
// ticket card and the enlarged ticket. Pure functions.
class CommentParts {
public:
    // The comment's lines (split at "\n"), lines blank once trimmed skipped, each other line cut at
    // ",", every piece trimmed and the empty ones dropped: one flat list in reading order.
    static QStringList split(const QString &comment);

    // Each question in order goes to the first part that fits the first rule that holds:
    //  - preparation: a name holding "הוראות הכנה - X" (an optional colon at the very end not part of
    //    X) goes to the first part containing X, trimmed;
    //  - name: a name of two characters or more goes to the first part containing it;
    //  - in turn: a name of "+" or of at most two characters takes the next part not yet given in turn;
    //  - else it is unmatched.
    // A part holds one question; a later assignment replaces the earlier one, which is then shown
    // nowhere. Containment is plain and case-sensitive, on the names as received.
    static CommentMatch match(const QStringList &parts, const QList<Question> &questions);

    // The words that mark a question as preparation instructions.
    static QString preparationMarker();
};
