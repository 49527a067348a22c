#pragma once

#include "escpos_raster.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

class QDebug;
class QTextLayout;

// One line of a raster document: a text in a font size (one logical pixel is one printer dot), or a
// divider bar.
struct RasterLine {
    QString text;
    qreal fontSize = 0;
    bool bold = false;
    Qt::Alignment align = Qt::AlignHCenter;
    bool isDivider = false;

    // The one divider line every document shares.
    static const RasterLine &divider();

    bool operator==(const RasterLine &other) const = default;
};

QDebug operator<<(QDebug debug, const RasterLine &line);

// Draws lines right to left with the installed fonts into a label 576 dots wide: margins of 8 on every
// side, 6 dots after each text line, 20 for a divider; long texts wrap inside the 560-dot box.
class TextRasterRenderer {
public:
    TextRasterRenderer() = delete;

    static constexpr int imageWidth = 576;
    static constexpr int margin = 8;
    static constexpr int textWidth = imageWidth - 2 * margin;
    static constexpr int gapAfterText = 6;
    static constexpr int dividerSlot = 20;
    static constexpr qreal lineHeightFactor = 1.2;

    // The lines as a 1-bit bitmap. Throws KordalError "Failed to rasterize label image" when the image
    // cannot be allocated; nothing is kept after the call.
    static QCoro::Task<MonoBitmap> render(QList<RasterLine> lines);

    // The line laid out at the given width; each of its wrapped lines is 1.2 × the font size tall.
    static std::unique_ptr<QTextLayout> _painterFor(const RasterLine &line, qreal width);
    // The height a text line laid out by _painterFor takes, without the gap after it.
    static qreal layoutHeight(const QTextLayout &layout, const RasterLine &line);

    // Whether any installed font family has Hebrew letters (without one, labels print boxes).
    static bool hasHebrewFont();

    // Test seam: while set, every render fails as a failed read-back of the image does.
    static void setReadBackFailsForTesting(bool fails);
};

// The lines rendered and encoded as ESC/POS raster-image bands.
QCoro::Task<QByteArray> renderRasterBytes(QList<RasterLine> lines);
