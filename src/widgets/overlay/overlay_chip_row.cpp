/*
 * Lays out and paints wrapping chips without a child widget for each. New texts are measured once
 * into cached sizes; _place then turns those sizes into rectangles for a given width, and both the
 * height queries and the painting use it, so they agree on where rows break. The cached sizes must
 * therefore be renewed whenever the texts, the font or the layout direction change.
 */
#include "overlay_chip_row.h"

#include "widgets/kit/card_label.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {

// As a chip widget has them: padding around the text, the gap between chips and between the lead's parts.
constexpr int chipPaddingX = 8;
constexpr int chipPaddingY = 3;
constexpr int spacing = 4;

} // namespace

OverlayChipRow::OverlayChipRow(const OverlayChipLook &look, std::optional<OverlayChipRowLead> lead,
                               int topMargin, QWidget *parent)
    : QWidget(parent)
    , _look(look)
    , _lead(std::move(lead))
    , _topMargin(topMargin) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void OverlayChipRow::setTexts(const QStringList &texts) {
    // Setting the same texts again costs no measuring and no relayout.
    if (texts == _texts)
        return;
    _texts = texts;
    // Must come before updateGeometry, because the layout's next height query reads the cached
    // sizes.
    _measure();
    updateGeometry();
    update();
}

// Text widths are measured once per change: a layout pass asks for the height at several widths.
void OverlayChipRow::_measure() {
    // Rebuilt in the order of the texts, so that a chip's index is also its text's index when
    // painting.
    _chipSizes.clear();
    const QFontMetrics chip(_chipFont());
    for (const QString &text : _texts)
        _chipSizes.append(
            QSize(chip.horizontalAdvance(directionMarked(text, layoutDirection())) + 2 * chipPaddingX,
                  chip.height() + 2 * chipPaddingY));
    if (!_lead)
        return;
    const QFontMetrics glyph(_lead->glyphFont);
    const QFontMetrics label(_labelFont());
    _glyphSize = QSize(glyph.horizontalAdvance(_lead->glyph), glyph.height());
    _labelSize = QSize(label.horizontalAdvance(_shownLabel()), label.height());
}

// Needs a lead, as _labelFont does: both read it unchecked, so callers test for it first.
QString OverlayChipRow::_shownLabel() const {
    return directionMarked(_lead->labelIsolation.apply(_lead->label), layoutDirection());
}

QFont OverlayChipRow::_chipFont() const {
    QFont chip = font();
    chip.setPixelSize(_look.pixelSize);
    chip.setWeight(QFont::Weight(_look.weight));
    return chip;
}

QFont OverlayChipRow::_labelFont() const {
    QFont label = font();
    label.setPixelSize(_lead->labelPixelSize);
    label.setWeight(QFont::Weight(_lead->labelWeight));
    return label;
}

OverlayChipRow::Placed OverlayChipRow::_place(int width) const {
    Placed placed;
    // Returning before the lead is placed keeps the height at zero, top margin included.
    if (_texts.isEmpty())
        return placed;
    int start = 0;
    if (_lead) {
        placed.glyph = QRect(QPoint(0, _topMargin), _glyphSize);
        // QRect::right() is the last pixel inside, hence the + 1: a glyph 16 wide ends at 15 and
        // the label starts at 20.
        placed.label = QRect(QPoint(placed.glyph.right() + 1 + spacing, _topMargin), _labelSize);
        start = placed.label.right() + 1 + spacing;
    }
    // Later rows start here too, so they line up under the first chip and not under the lead.
    int x = start;
    int y = _topMargin;
    int rowHeight = 0;
    for (const QSize &size : _chipSizes) {
        // With no lead, a width of 100 and chips 40 wide, the first two start at 0 and 44; the
        // third would reach 88 + 40 = 128 and wraps. The first chip of a row is never wrapped, so
        // one wider than the row doesn't leave an empty row before it.
        if (x > start && x + size.width() > width) {
            x = start;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        placed.chips.append(QRect(QPoint(x, y), size));
        x += size.width() + spacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    // A lead taller than the chips still fits. Without a lead both rectangles are null, their
    // bottom is -1, and they add 0.
    placed.height = std::max({y + rowHeight, placed.glyph.bottom() + 1, placed.label.bottom() + 1});
    if (layoutDirection() == Qt::RightToLeft) {
        // At width 100 a chip covering 0 to 29 moves to 70 to 99, keeping its distance from the
        // edge on the other side.
        const auto mirror = [width](QRect &place) { place.moveLeft(width - 1 - place.right()); };
        mirror(placed.glyph);
        mirror(placed.label);
        for (QRect &chip : placed.chips)
            mirror(chip);
    }
    return placed;
}

int OverlayChipRow::heightForWidth(int width) const {
    return _place(width).height;
}

QSize OverlayChipRow::sizeHint() const {
    const Placed placed = _place(QWIDGETSIZE_MAX);
    int right = placed.label.isNull() ? 0 : placed.label.right() + 1;
    for (const QRect &chip : placed.chips)
        right = qMax(right, chip.right() + 1);
    return QSize(right, placed.height);
}

// As narrow as its widest part, so it wraps instead of widening the card.
QSize OverlayChipRow::minimumSizeHint() const {
    if (_texts.isEmpty())
        return QSize(0, 0);
    int widest = 0;
    for (const QSize &size : _chipSizes)
        widest = qMax(widest, size.width());
    return QSize(widest, heightForWidth(widest));
}

void OverlayChipRow::paintEvent(QPaintEvent *) {
    const Placed placed = _place(width());
    if (placed.chips.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int textFlags = Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine;
    if (_lead) {
        painter.setPen(_lead->color);
        painter.setFont(_lead->glyphFont);
        painter.drawText(placed.glyph, Qt::AlignTop | Qt::AlignHCenter, _lead->glyph);
        painter.setFont(_labelFont());
        painter.drawText(placed.label, Qt::AlignTop | Qt::AlignHCenter | Qt::TextSingleLine, _shownLabel());
    }
    painter.setFont(_chipFont());
    for (int i = 0; i < placed.chips.size(); ++i) {
        // The pen is centred on the outline, so moving in by half its width keeps the whole border
        // inside the chip.
        const QRectF box = QRectF(placed.chips[i])
                               .adjusted(_look.borderWidth / 2, _look.borderWidth / 2, -_look.borderWidth / 2,
                                         -_look.borderWidth / 2);
        painter.setBrush(_look.fill);
        // The pen is set for each chip, since the previous chip's text left its own colour in it.
        if (_look.borderWidth > 0 && _look.border.isValid())
            painter.setPen(QPen(_look.border, _look.borderWidth));
        else
            painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, _look.radius, _look.radius);
        painter.setPen(_look.color);
        painter.drawText(placed.chips[i], textFlags, directionMarked(_texts[i], layoutDirection()));
    }
}

void OverlayChipRow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        // Both changes can alter text widths, the direction through the marks put around the
        // texts.
        _measure();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
