#include "rich_run_text.h"

#include "widgets/pixel_size.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

#include <optional>

using namespace Qt::Literals::StringLiterals;

RichRunText::RichRunText(QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

RichRunText::~RichRunText() = default;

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

struct RichRunText::Measures {
    std::optional<QSize> natural;
    QHash<int, int> heights;
};

RichRunText::Measures &RichRunText::_measures() const {
    // Enough for every distinct text of a full grid; past it the table starts over.
    constexpr qsizetype textsKept = 4096;
    static QHash<QString, Measures> shared;
    if (_measureKey.isEmpty()) {
        _measureKey = u"%1|%2|%3|%4%5"_s.arg(font().key())
                          .arg(logicalDpiY())
                          .arg(int(layoutDirection()))
                          .arg(_isolation.opening(), _isolation.closing());
        for (const TextRun &run : _runs)
            _measureKey +=
                u"|%1,%2,%3,%4:"_s.arg(run.weight).arg(run.italic).arg(run.strikeOut).arg(run.text.size()) +
                run.text;
    }
    if (const auto known = shared.find(_measureKey); known != shared.end())
        return *known;
    if (shared.size() >= textsKept)
        shared.clear();
    return shared[_measureKey];
}

// A width that holds the unwrapped text wraps nothing: its height is the unwrapped one, with no layout.
int RichRunText::heightForWidth(int width) const {
    // Layouts ask for a handful of widths; more means the widths keep changing.
    constexpr qsizetype heightsKept = 8;
    if (const QSize natural = sizeHint(); width >= natural.width())
        return natural.height();
    Measures &measures = _measures();
    if (const auto known = measures.heights.constFind(width); known != measures.heights.cend())
        return *known;
    const int height = qCeil(_layOutFor(width).size().height());
    if (measures.heights.size() >= heightsKept)
        measures.heights.clear();
    measures.heights.insert(width, height);
    return height;
}

QSize RichRunText::sizeHint() const {
    Measures &measures = _measures();
    if (!measures.natural) {
        const QSizeF natural = _layOutFor(-1).size();
        measures.natural = QSize(qCeil(natural.width()), qCeil(natural.height()));
    }
    return *measures.natural;
}

QString RichRunText::shownText() const {
    return _builtDocument().toPlainText();
}

QTextDocument &RichRunText::_layOutFor(int width) const {
    QTextDocument &document = _builtDocument();
    if (document.textWidth() != width)
        document.setTextWidth(width);
    return document;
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
    QTextDocument &document = _layOutFor(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    document.documentLayout()->draw(&painter, context);
}

// A new text, font, direction or colour: the document is filled again when it is next measured or
// painted, once however many of them change before.
void RichRunText::_invalidate() {
    _stale = true;
    _measureKey.clear();
    updateGeometry();
    update();
}

// Made at the first measurement or paint that needs it: a text whose size is known from an equal one
// and that is never painted holds no document.
QTextDocument &RichRunText::_builtDocument() const {
    if (!_document) {
        _document = std::make_unique<QTextDocument>();
        _document->setDocumentMargin(0);
        _document->setUndoRedoEnabled(false);
    }
    if (!_stale)
        return *_document;
    _stale = false;
    _document->clear();
    _document->setDefaultFont(font());
    QTextOption option = _document->defaultTextOption();
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _document->setDefaultTextOption(option);
    QTextCursor cursor(_document.get());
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
    return *_document;
}
