#include "card_text_lines.h"

#include "widgets/kit/card_label.h"
#include "widgets/kit/rich_run_text.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

using namespace Qt::Literals::StringLiterals;

namespace {

// Between a text and its price, as the row of labels had it.
constexpr int textPriceGap = 6;
// Layouts ask for a handful of widths (beside the hint's and the minimum's three); more means the widths
// keep changing.
constexpr qsizetype widthsKept = 8;

// A label's size for a width: its text's bounding box, and for no width the "nice" width a label tries
// (80, 40 and then 20 average characters), so the column asks for what the labels asked for.
QSize labelSizeForWidth(const QFont &font, int flags, const QString &text, int width) {
    const QFontMetrics metrics(font);
    const bool tryWidth = width < 0 && (flags & Qt::TextWordWrap);
    if (tryWidth)
        width = qMin(metrics.averageCharWidth() * 80, QWIDGETSIZE_MAX);
    else if (width < 0)
        width = 2000;
    QRect bounds = metrics.boundingRect(0, 0, width, 2000, flags, text);
    if (tryWidth && bounds.height() < 4 * metrics.lineSpacing() && bounds.width() > width / 2)
        bounds = metrics.boundingRect(0, 0, width / 2, 2000, flags, text);
    if (tryWidth && bounds.height() < 2 * metrics.lineSpacing() && bounds.width() > width / 4)
        bounds = metrics.boundingRect(0, 0, width / 4, 2000, flags, text);
    return bounds.size();
}

// A label's sizes by width, kept for the process for each font, flags and text: answers and
// ingredients repeat from card to card and from one build of a card to the next. Past this many texts
// the table starts over (the pieces that hold an entry keep it).
std::shared_ptr<QHash<int, QSize>> sharedLabelSizes(const QString &key) {
    constexpr qsizetype textsKept = 4096;
    static QHash<QString, std::shared_ptr<QHash<int, QSize>>> sizes;
    if (const auto known = sizes.constFind(key); known != sizes.cend())
        return *known;
    if (sizes.size() >= textsKept)
        sizes.clear();
    return *sizes.insert(key, std::make_shared<QHash<int, QSize>>());
}

} // namespace

CardTextColumn::CardTextColumn(QList<CardTextRow> rows, int topMargin)
    : _lines(std::move(rows))
    , _topMargin(topMargin) {}

QString CardTextColumn::texts() const {
    QStringList texts;
    for (const CardTextRow &line : _lines)
        texts.append(line.price ? line.text.text + u' ' + line.price->text : line.text.text);
    return texts.join(u'\n');
}

QString CardTextColumn::shownText(const QWidget &host, qsizetype row) const {
    return _measured(host).at(row).text.shown;
}

QString CardTextColumn::shownPrice(const QWidget &host, qsizetype row) const {
    const std::optional<Piece> &price = _measured(host).at(row).price;
    return price ? price->shown : QString();
}

QFont CardTextColumn::textFont(const QWidget &host, qsizetype row) const {
    return _measured(host).at(row).text.font;
}

CardTextColumn::Piece CardTextColumn::_piece(const QWidget &host, const QString &hostKey,
                                             const CardTextLine &line, const BidiIsolate &isolation,
                                             bool wrap) {
    Piece piece;
    const Qt::LayoutDirection direction = host.layoutDirection();
    piece.shown = line.text.isEmpty() ? QString() : directionMarked(isolation.apply(line.text), direction);
    piece.font = host.font();
    piece.font.setPixelSize(line.pixelSize);
    piece.font.setWeight(QFont::Weight(line.weight));
    piece.font.setItalic(line.italic);
    piece.font.setStrikeOut(line.strikeOut);
    // At the start side whatever the text's own direction, vertically centred, as a card label stands.
    piece.flags = int(QStyle::visualAlignment(direction, Qt::AlignLeading)) | Qt::AlignAbsolute |
                  Qt::AlignVCenter | Qt::TextExpandTabs | (wrap ? int(Qt::TextWordWrap) : 0);
    // The host's font with these four set is the piece's font.
    QString key = hostKey;
    appendKeyNumbers(
        key, {line.pixelSize, line.weight, (line.italic ? 1 : 0) | (line.strikeOut ? 2 : 0), piece.flags});
    piece.sizes = sharedLabelSizes(key + piece.shown);
    piece.hint = _size(piece, -1);
    piece.minimum = wrap ? QSize(_size(piece, 0).width(),
                                 qMin(piece.hint.height(), _size(piece, QWIDGETSIZE_MAX).height()))
                         : piece.hint;
    return piece;
}

QSize CardTextColumn::_size(const Piece &piece, int width) {
    QHash<int, QSize> &sizes = *piece.sizes;
    if (const auto known = sizes.constFind(width); known != sizes.cend())
        return *known;
    if (sizes.size() >= widthsKept + 3)
        sizes.clear();
    // Centring is left out, as a label leaves it out: it only rounds.
    const QSize size = labelSizeForWidth(piece.font, piece.flags & ~(Qt::AlignVCenter | Qt::AlignHCenter),
                                         piece.shown, width);
    sizes.insert(width, size);
    return size;
}

// Measured when first asked, after polishing (which may change the font), and again after a change of
// font or direction.
const QList<CardTextColumn::Row> &CardTextColumn::_measured(const QWidget &host) const {
    if (_rows.isEmpty() && !_lines.isEmpty()) {
        host.ensurePolished();
        const QString hostKey = fontMeasureKey(host.font(), host);
        for (const CardTextRow &line : _lines) {
            Row row{.text = _piece(host, hostKey, line.text, line.isolation, true), .price = std::nullopt};
            if (line.price)
                row.price = _piece(host, hostKey, *line.price, {BidiIsolate::Direction::leftToRight}, false);
            _rows.append(std::move(row));
        }
    }
    return _rows;
}

int CardTextColumn::_textWidth(const Row &row, int width) {
    return row.price ? width - textPriceGap - row.price->hint.width() : width;
}

int CardTextColumn::_rowHeight(const Row &row, int width) {
    int height = _size(row.text, _textWidth(row, width)).height();
    if (row.price)
        height = qMax(height, row.price->hint.height());
    return height;
}

int CardTextColumn::heightForWidth(const QWidget &host, int width) const {
    if (const auto known = _heights.constFind(width); known != _heights.cend())
        return *known;
    int height = _topMargin;
    for (const Row &row : _measured(host))
        height += _rowHeight(row, width);
    if (_heights.size() >= widthsKept)
        _heights.clear();
    _heights.insert(width, height);
    return height;
}

QSize CardTextColumn::_total(const QWidget &host, QSize Piece::*size) const {
    QSize total(0, _topMargin);
    for (const Row &row : _measured(host)) {
        const QSize text = row.text.*size;
        const QSize price = row.price ? (*row.price).*size : QSize();
        total.rwidth() = qMax(total.width(), text.width() + (row.price ? textPriceGap + price.width() : 0));
        total.rheight() += qMax(text.height(), price.height());
    }
    return total;
}

QSize CardTextColumn::sizeHint(const QWidget &host) const {
    return _total(host, &Piece::hint);
}

QSize CardTextColumn::minimumSizeHint(const QWidget &host) const {
    return _total(host, &Piece::minimum);
}

// As a plain-text label paints: its style's item text in the palette's text colour, or the line's own.
void CardTextColumn::paint(QPainter &painter, const QWidget &host, const QRect &place) const {
    QStyleOption option;
    option.initFrom(&host);
    const bool rightToLeft = host.layoutDirection() == Qt::RightToLeft;
    const auto draw = [&](const Piece &piece, const CardTextLine &line, const QRect &rect) {
        if (piece.shown.isEmpty())
            return;
        QPalette colours = option.palette;
        if (line.color.isValid())
            colours.setColor(QPalette::WindowText, line.color);
        // A label paints nothing outside its own rectangle, not even a glyph's overhang, and a column
        // nothing outside its place.
        painter.setClipRect(rect & place);
        painter.setFont(piece.font);
        const int direction =
            piece.shown.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        host.style()->drawItemText(&painter, rect, piece.flags | direction, colours, host.isEnabled(),
                                   piece.shown, host.foregroundRole());
    };
    const int width = place.width();
    int y = place.top() + _topMargin;
    const QList<Row> &rows = _measured(host);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        const int height = _rowHeight(row, width);
        const int textWidth = _textWidth(row, width);
        draw(row.text, _lines[i].text,
             QRect(place.left() + (rightToLeft ? width - textWidth : 0), y, textWidth, height));
        if (row.price) {
            const QSize size = row.price->hint;
            draw(*row.price, *_lines[i].price,
                 QRect(place.left() + (rightToLeft ? 0 : width - size.width()), y, size.width(),
                       size.height()));
        }
        y += height;
    }
}

void CardTextColumn::forget() {
    _rows.clear();
    _heights.clear();
}

CardTextLines::CardTextLines(QList<CardTextRow> rows, int topMargin, QWidget *parent)
    : QWidget(parent)
    , _column(std::move(rows), topMargin) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(_column.texts());
}

void CardTextLines::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    _column.paint(painter, *this, rect());
}

void CardTextLines::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        _column.forget();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
