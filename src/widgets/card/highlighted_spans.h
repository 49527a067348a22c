#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class QDebug;

// One run of a text: `length` UTF-16 units from `start`, in one of the four word colours
// (0 red, 1 green, 2 blue, 3 orange) or, with colorIndex -1, in the plain style.
struct HighlightedSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    int colorIndex = -1;

    bool isHighlighted() const { return colorIndex >= 0; }
    friend bool operator==(const HighlightedSpan &, const HighlightedSpan &) = default;
};

QDebug operator<<(QDebug debug, const HighlightedSpan &span);

// The colour of a highlighted run: red 0xFFF44336, green 0xFF4CAF50, blue 0xFF2196F3, orange 0xFFFF9800.
QColor highlightColor(int colorIndex);

// Splits the text into runs that colour the words of the four lists (red, green, blue, orange), drawn
// bold. Matching ignores letter case and word boundaries; where matches overlap, the one that starts
// first wins, and at equal starts the earlier list, then the earlier word in it. Empty words are
// ignored. The runs cover the whole text in order; an empty text gives no run.
QList<HighlightedSpan> buildHighlightedSpans(const QString &text, const QStringList &redWords,
                                             const QStringList &greenWords, const QStringList &blueWords,
                                             const QStringList &orangeWords);
