#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// One match of the editor's search: the text from start up to (not including) end.
struct ArbSearchMatch {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const ArbSearchMatch &, const ArbSearchMatch &) = default;
};

// The search rules of the translation-file editor, without widgets. The query is taken literally, never
// as a pattern; matches do not overlap, each looked for after the end of the one before.
class ArbEditorSearch {
public:
    static QList<ArbSearchMatch> findMatches(QStringView text, QStringView query, bool caseSensitive);
    // As many as findMatches gives, without keeping them; 0 for an empty query.
    static qsizetype countMatches(QStringView text, QStringView query, bool caseSensitive);

    // The current match after a search found `count` matches: the first when none was current, the
    // last when the current one is out of range (none without matches), else unchanged.
    static int currentAfterSearch(int current, qsizetype count);
    // One step forward or backward from the current match, wrapping at both ends; needs count > 0.
    static int step(int current, qsizetype count, bool forward);
};
