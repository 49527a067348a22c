#pragma once

#include <QString>

// A text whose language is fixed (a Hebrew time or label, an amount, a name from the point of sale)
// keeps its own reading order inside a line of either direction: it is wrapped in a Unicode directional
// isolate, so neither the line around it nor the UI's direction reorders its words, numbers and signs.
struct BidiIsolate {
    enum class Direction {
        // The line's own direction: nothing is wrapped.
        line,
        leftToRight,
        rightToLeft,
        // The direction of the text's first letter (left to right when it has none): outside text.
        fromContent,
    };

    Direction direction = Direction::line;
    // Each amount in the text ("+6.00 ₪", "-0.30") also reads left to right, as it is written.
    bool amountsLeftToRight = false;

    // The text as it is to be laid out: opening() + the text (amounts isolated) + closing().
    QString apply(const QString &text) const;
    QString opening() const;
    QString closing() const;

    // The direction of a whole text of its own, as fromContent gives it: a text shown alone (a message)
    // is laid out in it.
    static Qt::LayoutDirection directionOf(const QString &text) {
        return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    }

    friend bool operator==(const BidiIsolate &, const BidiIsolate &) = default;
};
