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

int CardLabel::heightForWidth(int width) const {
    // Layouts ask for a handful of widths; more means the widths keep changing.
    constexpr qsizetype heightsKept = 8;
    // A width that holds the whole line wraps nothing: one measurement serves every such width.
    if (!_singleLineKnown) {
        _singleLineKnown = true;
        if (!text().contains(u'\n')) {
            const QMargins margins = contentsMargins();
            // A pixel or two of slack for the glyphs' bearings.
            const int wide = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2;
            _singleLine = QSize(wide, QLabel::heightForWidth(wide));
        }
    }
    if (_singleLine && width >= _singleLine->width())
        return _singleLine->height();
    if (const auto known = _heights.constFind(width); known != _heights.cend())
        return *known;
    const int height = QLabel::heightForWidth(width);
    if (_heights.size() >= heightsKept)
        _heights.clear();
    _heights.insert(width, height);
    return height;
}

void CardLabel::_forgetHeights() {
    _heights.clear();
    _singleLine.reset();
    _singleLineKnown = false;
}

// A Hebrew line in an English card (or a Latin one in a Hebrew card) reads in the card's direction.
void CardLabel::_showText() {
    _forgetHeights();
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _forgetHeights();
    if (event->type() == QEvent::LayoutDirectionChange) {
        _alignToStart();
        _showText();
    }
    QLabel::changeEvent(event);
}
