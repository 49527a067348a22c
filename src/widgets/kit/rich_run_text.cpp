#include "rich_run_text.h"

#include "widgets/pixel_size.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextOption>
#include <QtMath>

RichRunText::RichRunText(QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _document.setDocumentMargin(0);
    _document.setUndoRedoEnabled(false);
    _rebuild();
}

void RichRunText::setRuns(const QList<TextRun> &runs) {
    if (runs == _runs)
        return;
    _runs = runs;
    _rebuild();
    // Painted, not a label: screen readers get the whole text from the name.
    setAccessibleName(plainText());
}

void RichRunText::setIsolation(const BidiIsolate &isolation) {
    if (isolation == _isolation)
        return;
    _isolation = isolation;
    _rebuild();
}

QString RichRunText::plainText() const {
    QString text;
    for (const TextRun &run : _runs)
        text += run.text;
    return text;
}

void RichRunText::setPixelSize(double pixelSize) {
    QFont sized = font();
    sized.setPixelSize(toPixelSize(pixelSize));
    setFont(sized);
}

int RichRunText::heightForWidth(int width) const {
    _document.setTextWidth(width);
    return qCeil(_document.size().height());
}

QSize RichRunText::sizeHint() const {
    _document.setTextWidth(-1);
    const QSize natural = _document.size().toSize();
    _document.setTextWidth(width());
    return natural;
}

QSize RichRunText::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 4, fontMetrics().height());
}

void RichRunText::changeEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::LayoutDirectionChange || type == QEvent::PaletteChange)
        _rebuild();
    QWidget::changeEvent(event);
}

void RichRunText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    _document.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    _document.documentLayout()->draw(&painter, context);
}

void RichRunText::resizeEvent(QResizeEvent *event) {
    _document.setTextWidth(width());
    QWidget::resizeEvent(event);
}

void RichRunText::_rebuild() {
    _document.clear();
    _document.setDefaultFont(font());
    QTextOption option = _document.defaultTextOption();
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _document.setDefaultTextOption(option);
    QTextCursor cursor(&_document);
    cursor.insertText(_isolation.opening());
    for (const TextRun &run : _runs) {
        QTextCharFormat format;
        format.setFontWeight(run.weight);
        format.setFontItalic(run.italic);
        format.setFontStrikeOut(run.strikeOut);
        format.setForeground(run.color.isValid() ? run.color : palette().color(QPalette::WindowText));
        cursor.insertText(run.text, format);
    }
    cursor.insertText(_isolation.closing());
    _document.setTextWidth(width());
    updateGeometry();
    update();
}
