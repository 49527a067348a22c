/*
 * Lays out text lines and divider bars from top to bottom, paints them on an RGBA image and passes
 * its pixels to EscPosRaster, which returns the bitmap. Layout has to come first, because the
 * wrapped line counts decide the image height. renderRasterBytes() chains the encoding step onto
 * that. Between calls only the test flag and the one-time font check survive.
 */
#include "text_raster_renderer.h"

#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stays set for every later render in the process until it is cleared, so a test that sets it must
// also reset it.
bool readBackFails = false;

QFont lineFont(const RasterLine &line) {
    QFont font;
    font.setFamilies({QGuiApplication::font().family(), u"Arial"_s, u"Arial Hebrew"_s, u"Noto Sans Hebrew"_s,
                      u"David"_s, u"Times New Roman"_s});
    // setPixelSize needs a size above zero, so 0.4 becomes 1. A size of 12.5 draws as 13, while
    // the line slots still use 12.5.
    font.setPixelSize(std::max(1, qRound(line.fontSize)));
    font.setWeight(line.bold ? QFont::Bold : QFont::Normal);
    return font;
}

void warnOnceWithoutHebrewFont() {
    static const bool checked = [] {
        if (!TextRasterRenderer::hasHebrewFont())
            console(u"TextRasterRenderer: no installed font has Hebrew letters; raster labels will not be "
                    u"readable"_s);
        return true;
    }();
    Q_UNUSED(checked);
}

// A laid-out text line, or none for a divider.
struct PlacedLine {
    // Borrowed from the list that render() owns; the list must not change while these are in use.
    const RasterLine *line = nullptr;
    std::unique_ptr<QTextLayout> layout;
    qreal top = 0;
};

} // namespace

const RasterLine &RasterLine::divider() {
    static const RasterLine line{QString(), 0, false, Qt::AlignHCenter, true};
    return line;
}

QDebug operator<<(QDebug debug, const RasterLine &line) {
    QDebugStateSaver saver(debug);
    if (line.isDivider)
        debug.nospace() << "RasterLine(divider)";
    else
        debug.nospace() << "RasterLine(" << line.text << ", " << line.fontSize
                        << (line.bold ? ", bold, " : ", ") << line.align << ')';
    return debug;
}

std::unique_ptr<QTextLayout> TextRasterRenderer::_painterFor(const RasterLine &line, qreal width) {
    auto layout = std::make_unique<QTextLayout>(line.text, lineFont(line));
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    // Without AlignAbsolute a right-to-left layout would mirror AlignRight to the left edge.
    option.setAlignment(line.align | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal slot = lineHeightFactor * line.fontSize;
    layout->beginLayout();
    for (int index = 0;; ++index) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid())
            break;
        // Setting the width is what breaks the line and gives it its metrics, so ascent and
        // descent are read only afterwards.
        textLine.setLineWidth(width);
        // Every line gets a slot of 1.2 × the size whatever the font's own leading, the glyphs centred in it.
        const qreal fontHeight = textLine.ascent() + textLine.descent();
        // At size 20 the slot is 24; a font 22 high starts at 1 on the first line and at 25 on the
        // second.
        textLine.setPosition(QPointF(0, index * slot + (slot - fontHeight) / 2));
    }
    layout->endLayout();
    return layout;
}

qreal TextRasterRenderer::layoutHeight(const QTextLayout &layout, const RasterLine &line) {
    return layout.lineCount() * lineHeightFactor * line.fontSize;
}

void TextRasterRenderer::setReadBackFailsForTesting(bool fails) {
    readBackFails = fails;
}

bool TextRasterRenderer::hasHebrewFont() {
    return !QFontDatabase::families(QFontDatabase::Hebrew).isEmpty();
}

QCoro::Task<MonoBitmap> TextRasterRenderer::render(QList<RasterLine> lines) {
    warnOnceWithoutHebrewFont();
    std::vector<PlacedLine> placed;
    placed.reserve(lines.size());
    qreal y = margin;
    for (const RasterLine &line : lines) {
        // A divider followed by one unwrapped line of size 20 gets tops 8 and 28; y ends at 28 +
        // 24 + 6 = 58 and the image is 66 high.
        PlacedLine entry{&line, nullptr, y};
        if (line.isDivider) {
            y += dividerSlot;
        } else {
            entry.layout = _painterFor(line, textWidth);
            y += layoutHeight(*entry.layout, line) + gapAfterText;
        }
        placed.push_back(std::move(entry));
    }
    // Rounded up as the exact sum would be: 1.2 × 52 is a hair above 62.4 in binary.
    constexpr qreal roundingSlack = 1e-6;
    const int height = static_cast<int>(std::ceil(y + margin - roundingSlack));

    QImage image(imageWidth, height, QImage::Format_RGBA8888);
    // The pixels go out as one flat block, so a row must be exactly its 576 × 4 = 2304 bytes;
    // padding would shift each following row.
    if (image.isNull() || image.bytesPerLine() != EscPosRaster::rgbaBytesPerRow || readBackFails)
        throw KordalError(u"Failed to rasterize label image"_s);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        for (const PlacedLine &entry : placed) {
            if (entry.line->isDivider)
                painter.fillRect(QRectF(margin, entry.top + 7, textWidth, 2), Qt::black);
            else
                entry.layout->draw(&painter, QPointF(margin, entry.top));
        }
    }
    const QByteArrayView rgba(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    co_return EscPosRaster::fromRgba(rgba, height);
}

QCoro::Task<QByteArray> renderRasterBytes(QList<RasterLine> lines) {
    const MonoBitmap bitmap = co_await TextRasterRenderer::render(std::move(lines));
    co_return EscPosRaster::encode(bitmap);
}
