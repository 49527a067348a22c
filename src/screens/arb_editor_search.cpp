/*
 * Finds the places of a query in a text and moves the index of the current match among them.
 * Listing and counting share one scan, so they agree; the index functions are pure, and the caller
 * keeps the index, with -1 for none.
 */
#include "arb_editor_search.h"

namespace {

Qt::CaseSensitivity sensitivity(bool caseSensitive) {
    return caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// Calls found(start) for every match in order; stops early when found gives false.
template<typename Found>
void forEachMatch(QStringView text, QStringView query, bool caseSensitive, Found found) {
    // An empty query would match without advancing, and the loop would not end.
    if (query.isEmpty())
        return;
    // "aa" in "aaaa" is found at 0 and 2, not at 1.
    for (qsizetype at = text.indexOf(query, 0, sensitivity(caseSensitive)); at >= 0;
         at = text.indexOf(query, at + query.size(), sensitivity(caseSensitive)))
        found(at);
}

} // namespace

QList<ArbSearchMatch> ArbEditorSearch::findMatches(QStringView text, QStringView query, bool caseSensitive) {
    QList<ArbSearchMatch> matches;
    forEachMatch(text, query, caseSensitive, [&](qsizetype start) {
        matches.append({start, start + query.size()});
    });
    return matches;
}

qsizetype ArbEditorSearch::countMatches(QStringView text, QStringView query, bool caseSensitive) {
    qsizetype count = 0;
    forEachMatch(text, query, caseSensitive, [&count](qsizetype) { ++count; });
    return count;
}

int ArbEditorSearch::currentAfterSearch(int current, qsizetype count) {
    if (count > 0 && current == -1)
        return 0;
    // Without matches this gives -1.
    if (current >= count)
        return int(count) - 1;
    return current;
}

int ArbEditorSearch::step(int current, qsizetype count, bool forward) {
    const auto total = int(count);
    // Adding total first avoids a negative remainder: of 5 matches, back from 0 gives 4.
    return forward ? (current + 1) % total : (current + total - 1) % total;
}
