/*
 * Shows one line's font, colour and text in a wrapping plain-text label, setting only what differs
 * to spare needless layouts and repaints.
 */
#include "card_label.h"

#include "widgets/card/ruk_card_content_model.h"

CardLabel::CardLabel(QWidget *parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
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
    // Compared with the last colour applied, since palette() also holds inherited colours. An
    // invalid colour means the line has none of its own.
    if (line.color != _color) {
        _color = line.color;
        // A palette with nothing set inherits the parent's again.
        QPalette colours;
        if (_color.isValid())
            colours.setColor(QPalette::WindowText, _color);
        setPalette(colours);
    }
    if (text() != line.text)
        setText(line.text);
}
