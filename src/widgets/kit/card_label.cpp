#include "card_label.h"

#include "widgets/card/ruk_card_content_model.h"

#include <QEvent>
#include <QStyle>

CardLabel::CardLabel(QWidget *parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    _alignToStart();
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void CardLabel::apply(const CardTextLine &line) {
    QFont styled = font();
    styled.setPixelSize(line.pixelSize);
    styled.setWeight(QFont::Weight(line.weight));
    styled.setItalic(line.italic);
    styled.setStrikeOut(line.strikeOut);
    if (styled != font())
        setFont(styled);
    if (line.color != _color) {
        _color = line.color;
        // A palette with nothing set inherits the parent's again.
        QPalette colours;
        if (_color.isValid())
            colours.setColor(QPalette::WindowText, _color);
        setPalette(colours);
    }
    if (line.text != _plainText) {
        _plainText = line.text;
        _showText();
    }
}

void CardLabel::setIsolation(const BidiIsolate &isolation) {
    if (isolation == _isolation)
        return;
    _isolation = isolation;
    _showText();
}

QString directionMarked(const QString &text, Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E)) + text;
}

// A Hebrew line in an English card (or a Latin one in a Hebrew card) reads in the card's direction.
void CardLabel::_showText() {
    setText(_plainText.isEmpty() ? QString()
                                 : directionMarked(_isolation.apply(_plainText), layoutDirection()));
}

// Absolute, so a line of Latin digits in a right-to-left card still stands at the start side, as the
// labels beside it do; QLabel would otherwise align by the text's own direction.
void CardLabel::_alignToStart() {
    setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading) | Qt::AlignAbsolute |
                 Qt::AlignVCenter);
}

void CardLabel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        _alignToStart();
        _showText();
    }
    QLabel::changeEvent(event);
}
