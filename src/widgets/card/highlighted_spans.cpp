/*
 * Cuts a text into consecutive spans, each plain or carrying the colour index of a matched word. A
 * first pass records at most one match for each start position, and a sweep from left to right
 * then keeps the matches that do not overlap and fills the stretches between them with plain
 * spans. Together the spans cover the whole text in order, without gaps.
 */
#include "highlighted_spans.h"

#include <QDebug>

#include <array>
#include <vector>

namespace {

// The match that wins at one start position: the first one recorded there.
struct FirstMatch {
    // Exclusive: the position just after the match.
    qsizetype end = -1;
    int colorIndex = -1;
};

// Every list's words are searched in the original text with case folding, not in a lower-cased copy:
// lower-casing can change a text's length ("İ" becomes two units), which would put ranges past its end.
std::vector<FirstMatch> firstMatchPerStart(const QString &text,
                                           const std::array<const QStringList *, 4> &lists) {
    std::vector<FirstMatch> firstMatches(size_t(text.size()));
    for (int colorIndex = 0; colorIndex < int(lists.size()); ++colorIndex) {
        for (const QString &word : *lists[size_t(colorIndex)]) {
            // An empty word is found at every position, even at the text's end, which is one past
            // the last entry of the vector.
            if (word.isEmpty())
                continue;
            // Moving on by one, not by the word's length, also records occurrences that overlap;
            // the sweep decides between them.
            for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
                FirstMatch &first = firstMatches[size_t(at)];
                // The earlier list wins, and within a list the earlier word, even if a later one
                // is longer. With red words "on" and "onion", the text "onion" gives red 0 to 2,
                // plain 2 to 3 and red 3 to 5.
                if (first.colorIndex < 0)
                    first = {at + word.size(), colorIndex};
            }
        }
    }
    return firstMatches;
}

void appendPlain(QList<HighlightedSpan> &spans, qsizetype start, qsizetype end) {
    if (end > start)
        spans.append({start, end - start, -1});
}

} // namespace

QDebug operator<<(QDebug debug, const HighlightedSpan &span) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "HighlightedSpan(" << span.start << ", " << span.length << ", " << span.colorIndex
                    << ')';
    return debug;
}

QColor highlightColor(int colorIndex) {
    // In the order in which buildHighlightedSpans() passes its lists. The -1 of a plain span has
    // no colour here: at() throws for it.
    static const std::array<QColor, 4> colors{QColor(0xF44336), QColor(0x4CAF50), QColor(0x2196F3),
                                              QColor(0xFF9800)};
    return colors.at(size_t(colorIndex));
}

QList<HighlightedSpan> buildHighlightedSpans(const QString &text, const QStringList &redWords,
                                             const QStringList &greenWords, const QStringList &blueWords,
                                             const QStringList &orangeWords) {
    QList<HighlightedSpan> spans;
    if (text.isEmpty())
        return spans;
    const std::vector<FirstMatch> firstMatches =
        firstMatchPerStart(text, {&redWords, &greenWords, &blueWords, &orangeWords});
    qsizetype keptEnd = 0;
    for (qsizetype start = 0; start < text.size(); ++start) {
        const FirstMatch &match = firstMatches[size_t(start)];
        // A match that starts inside the last kept one is dropped whole, not shortened.
        if (match.colorIndex < 0 || start < keptEnd)
            continue;
        appendPlain(spans, keptEnd, start);
        spans.append({start, match.end - start, match.colorIndex});
        keptEnd = match.end;
    }
    appendPlain(spans, keptEnd, text.size());
    return spans;
}
