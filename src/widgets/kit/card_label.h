#pragma once

#include "widgets/kit/bidi_isolate.h"

#include <QLabel>

#include <memory>

struct CardTextLine;

// The text led by a mark of the given direction, so a line that starts with a word of the other script
// still reads in that direction: "• " and "- " stay in front.
QString directionMarked(const QString &text, Qt::LayoutDirection direction);

// The widget's text in this colour, or in its parent's when the colour is invalid.
void setTextColour(QWidget *widget, const QColor &colour);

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

    // QLabel measures a wrapped text afresh at every call, shaping it several times, and a layout asks
    // several times for one width. What a text measures is kept for the process, shared by every label
    // showing it in the same font and geometry (a card's answers, ingredients and prices repeat from
    // card to card), and forgotten when the label's text or look changes.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Measures;

    void _alignToStart();
    void _showText();
    Measures &_measures() const;

    QColor _color;
    QString _plainText;
    BidiIsolate _isolation;
    // The shared measurements of what the label's sizes depend on, found again after a change.
    mutable std::shared_ptr<Measures> _measured;
};
