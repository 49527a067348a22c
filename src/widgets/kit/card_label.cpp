#include "card_label.h"

#include "widgets/card/ruk_card_content_model.h"
#include "widgets/kit/rich_run_text.h"

#include <QEvent>
#include <QHash>
#include <QStyle>

#include <optional>

using namespace Qt::Literals::StringLiterals;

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
        setTextColour(this, _color);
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

void setTextColour(QWidget *widget, const QColor &colour) {
    // A palette with nothing set inherits the parent's again.
    QPalette colours;
    if (colour.isValid())
        colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

QString directionMarked(const QString &text, Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E)) + text;
}

struct CardLabel::Measures {
    std::optional<QSize> hint;
    std::optional<QSize> minimum;
    // The widest the text is unwrapped and its height there; none for a text with a line break.
    std::optional<std::optional<QSize>> singleLine;
    QHash<int, int> heights;
};

CardLabel::Measures &CardLabel::_measures() const {
    // Enough for every distinct line of a full grid; past it the table starts over (the labels that
    // hold an entry keep it).
    constexpr qsizetype textsKept = 4096;
    static QHash<QString, std::shared_ptr<Measures>> shared;
    if (_measured)
        return *_measured;
    // Polishing may change the font, so the key is taken after it.
    ensurePolished();
    const QMargins margins = contentsMargins();
    QString key = fontMeasureKey(font(), *this);
    appendKeyNumbers(key, {int(alignment()), int(wordWrap()), margins.left(), margins.top(), margins.right(),
                           margins.bottom(), minimumWidth(), minimumHeight(), maximumWidth()});
    key += text();
    if (const auto known = shared.constFind(key); known != shared.cend())
        return *(_measured = *known);
    if (shared.size() >= textsKept)
        shared.clear();
    _measured = std::make_shared<Measures>();
    shared.insert(key, _measured);
    return *_measured;
}

QSize CardLabel::minimumSizeHint() const {
    Measures &measures = _measures();
    if (!measures.minimum)
        measures.minimum = QLabel::minimumSizeHint();
    return *measures.minimum;
}

QSize CardLabel::sizeHint() const {
    Measures &measures = _measures();
    if (!measures.hint)
        measures.hint = QLabel::sizeHint();
    return *measures.hint;
}

int CardLabel::heightForWidth(int width) const {
    // Layouts ask for a handful of widths; more means the widths keep changing.
    constexpr qsizetype heightsKept = 8;
    Measures &measures = _measures();
    // A width that holds the whole line wraps nothing: one measurement serves every such width.
    if (!measures.singleLine) {
        measures.singleLine.emplace();
        if (!text().contains(u'\n')) {
            const QMargins margins = contentsMargins();
            // A pixel or two of slack for the glyphs' bearings.
            const int wide = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2;
            *measures.singleLine = QSize(wide, QLabel::heightForWidth(wide));
        }
    }
    if (const std::optional<QSize> &single = *measures.singleLine; single && width >= single->width())
        return single->height();
    if (const auto known = measures.heights.constFind(width); known != measures.heights.cend())
        return *known;
    const int height = QLabel::heightForWidth(width);
    if (measures.heights.size() >= heightsKept)
        measures.heights.clear();
    measures.heights.insert(width, height);
    return height;
}

// A Hebrew line in an English card (or a Latin one in a Hebrew card) reads in the card's direction.
void CardLabel::_showText() {
    _measured.reset();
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange)
        _measured.reset();
    if (event->type() == QEvent::LayoutDirectionChange) {
        _alignToStart();
        _showText();
    }
    QLabel::changeEvent(event);
}
