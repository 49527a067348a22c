#pragma once

#include "widgets/kit/bidi_isolate.h"

#include <QHash>
#include <QLabel>

#include <optional>

struct CardTextLine;

// The text led by a mark of the given direction, so a line that starts with a word of the other script
// still reads in that direction: "• " and "- " stay in front.
QString directionMarked(const QString &text, Qt::LayoutDirection direction);

// A line of outside text on the card: always plain text, wrapped to the width, in the line's size,
// weight, slant, strike and colour (the palette's text colour when the line has none).
class CardLabel : public QLabel {
    Q_OBJECT

public:
    explicit CardLabel(QWidget *parent = nullptr);

    void apply(const CardTextLine &line);
    // The line's own direction inside the card's (the shown text only; plainText() stays as given).
    void setIsolation(const BidiIsolate &isolation);
    // The line's text as given, without the direction mark that leads the shown text.
    const QString &plainText() const { return _plainText; }

    // QLabel measures a wrapped text afresh at every call, and a layout asks several times for one
    // width; the heights are kept by width until the text or its look changes.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void _alignToStart();
    void _showText();
    void _forgetHeights();

    QColor _color;
    QString _plainText;
    BidiIsolate _isolation;
    mutable QHash<int, int> _heights;
    // The widest the text is unwrapped and its height there; none for a text with a line break.
    mutable std::optional<QSize> _singleLine;
    mutable bool _singleLineKnown = false;
};
