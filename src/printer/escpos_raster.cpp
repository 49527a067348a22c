/*
 * Packs drawn RGBA labels into one bit per dot and wraps the result in raster-image commands.
 * fromRgba works at the fixed printer width and produces the bitmap that encode then slices into
 * bands. encode relies on the bitmap's data holding exactly height times bytesPerRow bytes, since
 * it cuts the bands out by those two numbers.
 */
#include "escpos_raster.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr int blackBelowLuma = 128;
constexpr int opaqueFromAlpha = 128;

bool isBlack(const uchar *pixel) {
    // The weights add up to 1000, so a grey pixel keeps its own value: grey 127 is black and grey
    // 128 is white.
    const int luma = (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) / 1000;
    return pixel[3] >= opaqueFromAlpha && luma < blackBelowLuma;
}

void appendLittleEndian16(QByteArray &out, int value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

} // namespace

QDebug operator<<(QDebug debug, const MonoBitmap &bitmap) {
    QDebugStateSaver saver(debug);
    // A zero byte is eight white dots, so the count shows how much of the image is blank without
    // dumping the data.
    debug.nospace() << "MonoBitmap(" << bitmap.bytesPerRow << " bytes x " << bitmap.height << " rows, "
                    << bitmap.data.count('\0') << " of " << bitmap.data.size() << " bytes white)";
    return debug;
}

MonoBitmap EscPosRaster::fromRgba(QByteArrayView rgba, int height) {
    // The caller must supply at least height × 2304 bytes; the assertion is compiled out of
    // release builds.
    Q_ASSERT(rgba.size() >= qsizetype(height) * rgbaBytesPerRow);
    MonoBitmap bitmap{height, bytesPerRow, QByteArray(qsizetype(height) * bytesPerRow, '\0')};
    const auto *pixels = reinterpret_cast<const uchar *>(rgba.data());
    auto *target = reinterpret_cast<uchar *>(bitmap.data.data());
    for (int y = 0; y < height; ++y) {
        const uchar *row = pixels + qsizetype(y) * rgbaBytesPerRow;
        uchar *outRow = target + qsizetype(y) * bytesPerRow;
        for (int byte = 0; byte < bytesPerRow; ++byte) {
            uchar bits = 0;
            // Eight pixels of four bytes each make one output byte, hence the step of 32.
            const uchar *group = row + byte * 32;
            for (int bit = 0; bit < 8; ++bit) {
                if (isBlack(group + bit * 4))
                    bits |= uchar(0x80 >> bit);
            }
            outRow[byte] = bits;
        }
    }
    return bitmap;
}

QByteArray EscPosRaster::encode(const MonoBitmap &bitmap) {
    QByteArray out;
    // Rounds up, so 300 rows make two bands, of 256 and 44 rows. Each band adds an 8-byte header
    // to the reserved size.
    const int bands = (bitmap.height + maxBandRows - 1) / maxBandRows;
    out.reserve(bitmap.data.size() + bands * 8);
    for (int firstRow = 0; firstRow < bitmap.height; firstRow += maxBandRows) {
        const int rows = std::min(maxBandRows, bitmap.height - firstRow);
        out += "\x1dv0";
        // Appended as a separate character, because a zero inside the string literal would end it
        // and be lost.
        out += '\0';
        appendLittleEndian16(out, bitmap.bytesPerRow);
        // Low byte first: 256 rows are sent as 0, 1 and 44 rows as 44, 0.
        appendLittleEndian16(out, rows);
        out += QByteArrayView(bitmap.data)
                   .sliced(qsizetype(firstRow) * bitmap.bytesPerRow, qsizetype(rows) * bitmap.bytesPerRow);
    }
    return out;
}
