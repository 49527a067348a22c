#pragma once

#include "printer/escpos_raster.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// A reading aid for ESC/POS byte streams, for tests and the fake label printer: one token per command
// or text run, and raster images written out as PNG files.
class EscPosDump {
public:
    EscPosDump() = delete;

    // INIT, CP n, ALIGN L|C|R, MODE n, BOLD n, LF, FEED n, CUT 66 n / CUT n, RASTER <bytes per row>x<rows>,
    // TEXT "…" (code-page bytes 128–154 shown as the Hebrew letters they print), and every other byte
    // as its decimal value.
    static QStringList tokens(QByteArrayView bytes);
    // The tokens one per line.
    static QString text(QByteArrayView bytes);

    // Every GS v 0 band of the stream stacked into one bitmap (the width of the first band).
    static MonoBitmap rasterBitmap(QByteArrayView bytes);
    // The bitmap as a black-on-white PNG; false when the file cannot be written.
    [[nodiscard]] static bool writePng(const MonoBitmap &bitmap, const QString &path);
    [[nodiscard]] static bool writePng(QByteArrayView rasterStream, const QString &path);
};
