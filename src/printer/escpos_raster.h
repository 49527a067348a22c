#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QDebug;

// A 1-bit image as the printer takes it: row after row, a set bit is a black dot, and the leftmost dot
// of each group of eight is the most significant bit.
struct MonoBitmap {
    int height = 0;
    int bytesPerRow = 72;
    QByteArray data;

    bool operator==(const MonoBitmap &other) const = default;
};

QDebug operator<<(QDebug debug, const MonoBitmap &bitmap);

// Conversion of drawn labels to the ESC/POS raster-image command.
class EscPosRaster {
public:
    EscPosRaster() = delete;

    static constexpr int widthDots = 576;
    static constexpr int bytesPerRow = widthDots / 8;
    static constexpr int rgbaBytesPerRow = widthDots * 4;
    static constexpr int maxBandRows = 256;

    // Rows of 576 RGBA pixels. A pixel is black when it is opaque (alpha from 128) and its luma,
    // (299 R + 587 G + 114 B) / 1000 rounded down, is below 128; so anti-aliased edges fall at mid grey.
    static MonoBitmap fromRgba(QByteArrayView rgba, int height);
    // GS v 0 in normal density, in bands of at most 256 rows; nothing for an empty bitmap.
    static QByteArray encode(const MonoBitmap &bitmap);
};
