/*
 * Cuts a comment into a flat list of parts and gives each question the index of a part. match()
 * writes its result by position in the list it is handed, so the caller must show that same list.
 * No state is kept between calls.
 */
#include "comment_parts.h"

#include "utils/blanks.h"

#include <QDebug>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// "\z" rather than "$": QRegularExpression's "$" also matches before a final line feed, and the
// optional colon must stand at the very end of the name.
const QRegularExpression &preparationPattern() {
    // The name is captured lazily, so a colon at the very end falls to the optional ":?" and stays
    // out of the capture.
    static const QRegularExpression pattern(u"הוראות הכנה - (.+?):?\\z"_s);
    return pattern;
}

qsizetype firstPartContaining(const QStringList &parts, const QString &text) {
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].contains(text))
            return i;
    }
    return -1;
}

qsizetype preparationPart(const QStringList &parts, const QString &name) {
    // A name with the marker but without the " - X" after it also gives -1, and match() then tries
    // its other rules.
    if (!name.contains(CommentParts::preparationMarker()))
        return -1;
    const QRegularExpressionMatch found = preparationPattern().match(name);
    if (!found.hasMatch())
        return -1;
    return firstPartContaining(parts, trimBlanks(found.captured(1)));
}

} // namespace

QString CommentParts::preparationMarker() {
    return u"הוראות הכנה"_s;
}

QStringList CommentParts::split(const QString &comment) {
    QStringList parts;
    for (const QStringView line : QStringView(comment).split(u'\n')) {
        if (trimBlanks(line).isEmpty())
            continue;
        for (const QStringView piece : line.split(u',')) {
            QString part = trimBlanks(piece);
            if (!part.isEmpty())
                parts.append(std::move(part));
        }
    }
    return parts;
}

CommentMatch CommentParts::match(const QStringList &parts, const QList<Question> &questions) {
    CommentMatch result;
    result.questionOfPart = QList<int>(parts.size(), -1);
    // Advances only when a question is placed in turn, and does not skip parts taken by name. With
    // parts "burger", "no onion" and questions "onion", "+", "+", the first takes part 1, the
    // second part 0, and the third part 1 again, so questionOfPart ends as 1, 2.
    qsizetype inTurn = 0;
    for (int q = 0; q < questions.size(); ++q) {
        const QString &name = questions[q].name;
        qsizetype part = preparationPart(parts, name);
        if (part < 0 && name.size() > 1)
            part = firstPartContaining(parts, name);
        // A one-character name comes here without a search by name; a two-character one only when
        // no part contains it.
        if (part < 0 && (name == u"+"_s || name.size() <= 2) && inTurn < parts.size())
            part = inTurn++;
        if (part < 0) {
            result.unmatched.append(q);
            continue;
        }
        result.questionOfPart[part] = q;
    }
    return result;
}

QDebug operator<<(QDebug debug, const CommentMatch &match) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "CommentMatch(parts " << match.questionOfPart << ", unmatched " << match.unmatched
                    << ')';
    return debug;
}
