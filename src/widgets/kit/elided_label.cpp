#include "elided_label.h"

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
    updateGeometry();
    update();
}

void ElidedLabel::setIsolation(const BidiIsolate &isolation) {
    if (isolation == _isolation)
        return;
    _isolation = isolation;
    updateGeometry();
    update();
}

void ElidedLabel::setMaximumLines(int lines) {
    _maximumLines = qMax(1, lines);
    updateGeometry();
    update();
}

int ElidedLabel::heightForWidth(int width) const {
    return qMax(1, int(_layOut(width).lines.size())) * fontMetrics().lineSpacing();
}

QSize ElidedLabel::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(_isolation.apply(_text)) + 1, fontMetrics().lineSpacing());
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 3, fontMetrics().lineSpacing());
}

// Lays the text out line by line; the last allowed line takes the rest of the text, elided.
ElidedLabel::Lines ElidedLabel::_layOut(int width) const {
    Lines shown;
    if (_text.isEmpty() || width <= 0)
        return shown;
    const QString flat = _isolation.apply(QString(_text).replace(u'\n', u' '));
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (shown.lines.size() == _maximumLines - 1) {
            const QString rest = flat.mid(line.textStart()).trimmed();
            const QString cut = fontMetrics().elidedText(rest, Qt::ElideRight, width);
            shown.lines.append(cut);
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
