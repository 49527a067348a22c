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
}

void RichRunText::setRuns(const QList<TextRun> &runs) {
    if (runs == _runs)
        return;
    _runs = runs;
    _invalidate();
    // Painted, not a label: screen readers get the whole text from the name.
    setAccessibleName(plainText());
}

void RichRunText::setIsolation(const BidiIsolate &isolation) {
    if (isolation == _isolation)
        return;
    _isolation = isolation;
    _invalidate();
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

namespace {
// Layouts ask for a handful of widths; more means the widths keep changing.
constexpr qsizetype heightsKept = 8;
} // namespace

// A width that holds the unwrapped text wraps nothing: its height is the unwrapped one, with no layout.
int RichRunText::heightForWidth(int width) const {
    if (const QSize natural = sizeHint(); width >= natural.width())
        return natural.height();
    if (const auto known = _heights.constFind(width); known != _heights.cend())
        return *known;
    _layOutFor(width);
    const int height = qCeil(_builtDocument().size().height());
    if (_heights.size() >= heightsKept)
        _heights.clear();
    _heights.insert(width, height);
    return height;
}

QSize RichRunText::sizeHint() const {
    if (!_naturalSize) {
        _layOutFor(-1);
        const QSizeF natural = _builtDocument().size();
        _naturalSize = QSize(qCeil(natural.width()), qCeil(natural.height()));
    }
    return *_naturalSize;
}

QString RichRunText::shownText() const {
    return _builtDocument().toPlainText();
}

void RichRunText::_layOutFor(int width) const {
    _builtDocument();
    if (_document.textWidth() != width)
        _document.setTextWidth(width);
}

QSize RichRunText::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 4, fontMetrics().height());
}

void RichRunText::changeEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::LayoutDirectionChange || type == QEvent::PaletteChange)
        _invalidate();
    QWidget::changeEvent(event);
}

// Laid out for the widget's width only here: a line scrolled out of its card is never laid out for it,
// and a change of runs or size costs no layout before the paint.
void RichRunText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    _layOutFor(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    _document.documentLayout()->draw(&painter, context);
}

// A new text, font, direction or colour: the document is filled again when it is next measured or
// painted, once however many of them change before.
void RichRunText::_invalidate() {
    _stale = true;
    _naturalSize.reset();
    _heights.clear();
    updateGeometry();
    update();
}

const QTextDocument &RichRunText::_builtDocument() const {
    if (!_stale)
        return _document;
    _stale = false;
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
    return _document;
}
