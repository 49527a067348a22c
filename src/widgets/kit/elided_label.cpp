/*
 * Wraps a text to the widget's width over a limited number of lines and paints the rows itself.
 * _layOut does the wrapping and the eliding for heightForWidth, for painting and for the queries
 * about what is shown, so measured and drawn rows agree. Only sizes are cached, in _hint and
 * _heights; whatever alters the text, its isolation, the line limit, the font, the style or the
 * direction has to go through _changed, or layouts keep getting stale sizes.
 */
#include "elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text) {
    if (text == _text)
        return;
    _text = text;
    // Painted, not a label: screen readers get the whole text from the name.
    setAccessibleName(text);
    _changed();
}

void ElidedLabel::setIsolation(const BidiIsolate &isolation) {
    if (isolation == _isolation)
        return;
    _isolation = isolation;
    _changed();
}

void ElidedLabel::setMaximumLines(int lines) {
    // _layOut recognises the last row by a count of _maximumLines - 1, which a limit of zero would
    // never match, so nothing would be elided.
    _maximumLines = qMax(1, lines);
    _changed();
}

void ElidedLabel::_changed() {
    _hint.reset();
    _heights.clear();
    updateGeometry();
    update();
}

void ElidedLabel::changeEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::LayoutDirectionChange || type == QEvent::StyleChange)
        _changed();
    QWidget::changeEvent(event);
}

int ElidedLabel::heightForWidth(int width) const {
    // Layouts ask for a handful of widths; more means the widths keep changing.
    constexpr qsizetype heightsKept = 8;
    // A line that holds the whole text is one line high.
    if (!_text.contains(u'\n') && width >= sizeHint().width())
        return fontMetrics().lineSpacing();
    if (const auto known = _heights.constFind(width); known != _heights.cend())
        return *known;
    // An empty text or a width of zero gives no rows but still counts as one, so the label never
    // collapses: 0 rows at a spacing of 20 is 20 high, 3 rows are 60.
    const int height = qMax(1, int(_layOut(width).lines.size())) * fontMetrics().lineSpacing();
    if (_heights.size() >= heightsKept)
        _heights.clear();
    _heights.insert(width, height);
    return height;
}

QSize ElidedLabel::sizeHint() const {
    // The width of the whole text on one line, whatever the line limit; heightForWidth uses it to
    // tell when no wrapping is needed.
    if (!_hint)
        _hint =
            QSize(fontMetrics().horizontalAdvance(_isolation.apply(_text)) + 1, fontMetrics().lineSpacing());
    return *_hint;
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 3, fontMetrics().lineSpacing());
}

// Lays the text out line by line; the last allowed line takes the rest of the text, elided.
ElidedLabel::Lines ElidedLabel::_layOut(int width) const {
    Lines shown;
    if (_text.isEmpty() || width <= 0)
        return shown;
    // Line breaks become spaces, so rows are decided by the width alone and the elided rest stays
    // a single line.
    const QString flat = _isolation.apply(QString(_text).replace(u'\n', u' '));
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3, two rows are added as wrapped; at the third, everything from that
        // row's start is elided to the width and the loop ends. With a limit of 1 this happens on
        // the first pass.
        if (shown.lines.size() == _maximumLines - 1) {
            const QString rest = flat.mid(line.textStart()).trimmed();
            const QString cut = fontMetrics().elidedText(rest, Qt::ElideRight, width);
            shown.lines.append(cut);
            // elidedText gives back a text that fits unchanged, so a difference means something
            // was cut.
            shown.elided = cut != rest;
            break;
        }
        shown.lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintText(painter);
}

void ElidedLabel::paintText(QPainter &painter) const {
    // The painter keeps the font, direction and pen set here; a caller that goes on drawing with
    // it sets its own.
    painter.setFont(font());
    painter.setLayoutDirection(layoutDirection());
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = fontMetrics().lineSpacing();
    const Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeading;
    int y = 0;
    for (const QString &line : shownLines()) {
        painter.drawText(QRect(0, y, width(), spacing),
                         int(QStyle::visualAlignment(layoutDirection(), alignment)), line);
        y += spacing;
    }
}
