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
#include <QVarLengthArray>
#include <QtMath>

#include <optional>

using namespace Qt::Literals::StringLiterals;

QString fontMeasureKey(const QFont &font, const QWidget &host) {
    // A card shows a handful of fonts; past this many the table starts over.
    constexpr qsizetype fontsKept = 64;
    static QHash<QFont, QString> written;
    // Widgets side by side mostly share a font, and comparing it costs less than hashing it.
    static QFont lastFont;
    static QString lastWritten;
    if (lastWritten.isEmpty() || font != lastFont) {
        auto known = written.constFind(font);
        if (known == written.cend()) {
            if (written.size() >= fontsKept)
                written.clear();
            known = written.insert(font, font.key());
        }
        lastFont = font;
        lastWritten = *known;
    }
    // A size in pixels is that size at every resolution; one in points depends on the host's screen.
    return font.pixelSize() > 0 ? lastWritten : lastWritten + u'|' + QString::number(host.logicalDpiY());
}

void appendKeyNumbers(QString &key, std::initializer_list<int> numbers) {
    QVarLengthArray<QChar, 24> units;
    for (const int number : numbers) {
        const auto bits = static_cast<quint32>(number);
        units.append(QChar(char16_t(bits >> 16)));
        units.append(QChar(char16_t(bits & 0xFFFF)));
    }
    key.append(units.constData(), units.size());
}

RunTextLayout::RunTextLayout() = default;

RunTextLayout::RunTextLayout(QList<TextRun> runs, const QFont &font)
    : _runs(std::move(runs))
    , _font(font) {}

RunTextLayout::~RunTextLayout() = default;
RunTextLayout::RunTextLayout(RunTextLayout &&) noexcept = default;
RunTextLayout &RunTextLayout::operator=(RunTextLayout &&) noexcept = default;

bool RunTextLayout::setRuns(const QList<TextRun> &runs) {
    if (runs == _runs)
        return false;
    _runs = runs;
    forget();
    return true;
}

bool RunTextLayout::setIsolation(const BidiIsolate &isolation) {
    if (isolation == _isolation)
        return false;
    _isolation = isolation;
    forget();
    return true;
}

bool RunTextLayout::setFont(const QFont &font) {
    if (font == _font && font.resolveMask() == _font.resolveMask())
        return false;
    _font = font;
    forget();
    return true;
}

QString RunTextLayout::plainText() const {
    QString text;
    for (const TextRun &run : _runs)
        text += run.text;
    return text;
}

QString RunTextLayout::shownText(const QWidget &host) const {
    return _builtDocument(host).toPlainText();
}

struct RunTextLayout::Measures {
    std::optional<QSize> natural;
    QHash<int, int> heights;
};

RunTextLayout::Measures &RunTextLayout::_measures(const QWidget &host) const {
    // Enough for every distinct text of a full grid; past it the table starts over (the texts that hold
    // an entry keep it).
    constexpr qsizetype textsKept = 4096;
    static QHash<QString, std::shared_ptr<Measures>> shared;
    if (_measured)
        return *_measured;
    QString key = fontMeasureKey(_font, host);
    appendKeyNumbers(key, {int(host.layoutDirection())});
    key += _isolation.opening();
    key += _isolation.closing();
    for (const TextRun &run : _runs) {
        appendKeyNumbers(key,
                         {run.weight, (run.italic ? 1 : 0) | (run.strikeOut ? 2 : 0), int(run.text.size())});
        key += run.text;
    }
    if (const auto known = shared.constFind(key); known != shared.cend())
        return *(_measured = *known);
    if (shared.size() >= textsKept)
        shared.clear();
    _measured = std::make_shared<Measures>();
    shared.insert(key, _measured);
    return *_measured;
}

// A width that holds the unwrapped text wraps nothing: its height is the unwrapped one, with no layout.
int RunTextLayout::heightForWidth(const QWidget &host, int width) const {
    // Layouts ask for a handful of widths; more means the widths keep changing.
    constexpr qsizetype heightsKept = 8;
    if (const QSize natural = sizeHint(host); width >= natural.width())
        return natural.height();
    Measures &measures = _measures(host);
    if (const auto known = measures.heights.constFind(width); known != measures.heights.cend())
        return *known;
    const int height = qCeil(_layOutFor(host, width).size().height());
    if (measures.heights.size() >= heightsKept)
        measures.heights.clear();
    measures.heights.insert(width, height);
    return height;
}

QSize RunTextLayout::sizeHint(const QWidget &host) const {
    Measures &measures = _measures(host);
    if (!measures.natural) {
        const QSizeF natural = _layOutFor(host, -1).size();
        measures.natural = QSize(qCeil(natural.width()), qCeil(natural.height()));
    }
    return *measures.natural;
}

QSize RunTextLayout::minimumSizeHint() const {
    const QFontMetrics metrics(_font);
    return QSize(metrics.averageCharWidth() * 4, metrics.height());
}

QTextDocument &RunTextLayout::_layOutFor(const QWidget &host, int width) const {
    QTextDocument &document = _builtDocument(host);
    if (document.textWidth() != width)
        document.setTextWidth(width);
    return document;
}

// Laid out for the place's width only here: a line scrolled out of its card is never laid out for it,
// and a change of runs or size costs no layout before the paint.
void RunTextLayout::paint(QPainter &painter, const QWidget &host, const QRect &place) const {
    QTextDocument &document = _layOutFor(host, place.width());
    painter.save();
    painter.setClipRect(place);
    painter.translate(place.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = host.palette();
    context.palette.setColor(QPalette::Text, host.palette().color(QPalette::WindowText));
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

// A new text, font, direction or colour: the document is filled again when it is next measured or
// painted, once however many of them change before.
void RunTextLayout::forget() {
    _stale = true;
    _measured.reset();
}

QTextDocument &RunTextLayout::_builtDocument(const QWidget &host) const {
    if (!_document) {
        _document = std::make_unique<QTextDocument>();
        _document->setDocumentMargin(0);
        _document->setUndoRedoEnabled(false);
    }
    if (!_stale)
        return *_document;
    _stale = false;
    _document->clear();
    _document->setDefaultFont(_font);
    QTextOption option = _document->defaultTextOption();
    option.setTextDirection(host.layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _document->setDefaultTextOption(option);
    QTextCursor cursor(_document.get());
    cursor.insertText(_isolation.opening());
    for (const TextRun &run : _runs) {
        QTextCharFormat format;
        format.setFontWeight(run.weight);
        format.setFontItalic(run.italic);
        format.setFontStrikeOut(run.strikeOut);
        format.setForeground(run.color.isValid() ? run.color : host.palette().color(QPalette::WindowText));
        cursor.insertText(run.text, format);
    }
    cursor.insertText(_isolation.closing());
    return *_document;
}

RichRunText::RichRunText(QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _text.setFont(font());
}

RichRunText::~RichRunText() = default;

void RichRunText::setRuns(const QList<TextRun> &runs) {
    if (!_text.setRuns(runs))
        return;
    _changed();
    // Painted, not a label: screen readers get the whole text from the name.
    setAccessibleName(plainText());
}

void RichRunText::setIsolation(const BidiIsolate &isolation) {
    if (_text.setIsolation(isolation))
        _changed();
}

void RichRunText::setPixelSize(double pixelSize) {
    QFont sized = font();
    sized.setPixelSize(toPixelSize(pixelSize));
    setFont(sized);
}

void RichRunText::changeEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange) {
        _text.setFont(font());
        _changed();
    } else if (type == QEvent::LayoutDirectionChange || type == QEvent::PaletteChange) {
        _text.forget();
        _changed();
    }
    QWidget::changeEvent(event);
}

void RichRunText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    _text.paint(painter, *this, rect());
}

void RichRunText::_changed() {
    updateGeometry();
    update();
}
