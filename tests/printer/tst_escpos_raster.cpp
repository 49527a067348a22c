/*
 * Checks how RGBA pixels become a one-bit bitmap and how that bitmap becomes raster commands for
 * the printer. The pixel tests start from white rows, change one pixel and look for its bit, so
 * the colour rule and the bit position are tested apart. The band test fills a bitmap directly,
 * encodes it and reads it back through EscPosDump, and so does not depend on the pixel conversion.
 */
#include "escpos_dump.h"
#include "printer/escpos_raster.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rowBytes = EscPosRaster::rgbaBytesPerRow;

// Alpha is 255 as well, so the rows are opaque white and convert to zero bits.
QByteArray whiteRows(int rows) {
    return QByteArray(qsizetype(rows) * rowBytes, char(255));
}

void setPixel(QByteArray &rgba, int x, int y, int r, int g, int b, int a) {
    // The offset is y whole rows plus four bytes per pixel: x 3 in row 0 starts at byte 12.
    // Nothing checks x and y, so the caller must stay inside the image.
    char *pixel = rgba.data() + qsizetype(y) * rowBytes + x * 4;
    pixel[0] = char(r);
    pixel[1] = char(g);
    pixel[2] = char(b);
    pixel[3] = char(a);
}

MonoBitmap bitmapOfRows(int rows) {
    MonoBitmap bitmap{rows, EscPosRaster::bytesPerRow,
                      QByteArray(qsizetype(rows) * EscPosRaster::bytesPerRow, 0)};
    // The first byte of a row holds its number modulo 256, so lost or swapped rows show up in the
    // comparison. Row 256 holds 0 again and row 299 holds 43.
    for (int row = 0; row < rows; ++row)
        bitmap.data[qsizetype(row) * bitmap.bytesPerRow] = char(row % 256);
    return bitmap;
}

} // namespace

class TestEscPosRaster : public QObject {
    Q_OBJECT

private slots:
    void thresholdsPixels_data();
    void thresholdsPixels();
    void placesBitsMostSignificantFirst_data();
    void placesBitsMostSignificantFirst();
    void splitsIntoBandsOf256Rows_data();
    void splitsIntoBandsOf256Rows();
};

void TestEscPosRaster::thresholdsPixels_data() {
    QTest::addColumn<QList<int>>("rgba");
    QTest::addColumn<bool>("black");

    // The rows sit on both sides of two limits: luma 127 prints and 128 does not, alpha 128 prints
    // and 127 does not.
    QTest::newRow("black") << QList<int>{0, 0, 0, 255} << true;
    QTest::newRow("grey 127") << QList<int>{127, 127, 127, 255} << true;
    QTest::newRow("grey 128") << QList<int>{128, 128, 128, 255} << false;
    QTest::newRow("black, alpha 127") << QList<int>{0, 0, 0, 127} << false;
    QTest::newRow("black, alpha 128") << QList<int>{0, 0, 0, 128} << true;
    // 299 × 255 / 1000 = 76: pure red is dark, pure green (149) is not.
    QTest::newRow("red") << QList<int>{255, 0, 0, 255} << true;
    QTest::newRow("green") << QList<int>{0, 255, 0, 255} << false;
    // (299 + 587) × 128 + 114 × 127 = 127 886: the luma rounds down to 127.
    QTest::newRow("just below by rounding down") << QList<int>{128, 128, 127, 255} << true;
}

void TestEscPosRaster::thresholdsPixels() {
    QFETCH(QList<int>, rgba);
    QFETCH(bool, black);
    QByteArray image = whiteRows(1);
    setPixel(image, 3, 0, rgba[0], rgba[1], rgba[2], rgba[3]);
    const MonoBitmap bitmap = EscPosRaster::fromRgba(image, 1);
    QCOMPARE(bitmap.data.size(), 72);
    // Pixel 3 is bit 0x80 >> 3 = 0x10. Comparing the whole byte also shows that its seven
    // neighbours stayed white.
    QCOMPARE(uchar(bitmap.data[0]), black ? uchar(0x10) : uchar(0));
}

void TestEscPosRaster::placesBitsMostSignificantFirst_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("byteIndex");
    QTest::addColumn<int>("bits");

    // The pixel is set in the second row, whose bytes start at 72: x 8 lands in 72 + 8 / 8 = 73,
    // and x 575 in 72 + 71 = 143 at its lowest bit.
    QTest::newRow("x 0") << 0 << 72 << 0x80;
    QTest::newRow("x 7") << 7 << 72 << 0x01;
    QTest::newRow("x 8") << 8 << 73 << 0x80;
    QTest::newRow("x 575") << 575 << 143 << 0x01;
}

void TestEscPosRaster::placesBitsMostSignificantFirst() {
    QFETCH(int, x);
    QFETCH(int, byteIndex);
    QFETCH(int, bits);
    QByteArray image = whiteRows(2);
    setPixel(image, x, 1, 0, 0, 0, 255);
    const MonoBitmap bitmap = EscPosRaster::fromRgba(image, 2);
    QByteArray expected(144, 0);
    expected[byteIndex] = char(bits);
    QCOMPARE(bitmap.data, expected);
}

void TestEscPosRaster::splitsIntoBandsOf256Rows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("bands");
    QTest::addColumn<QByteArray>("firstHeader");

    QTest::newRow("empty") << 0 << QStringList{} << QByteArray();
    // The length is given because the header contains zero bytes. 'H' is 72, the bytes per row,
    // and the last two bytes are the row count, low byte first: 1 row is 01 00 and 256 rows are 00
    // 01.
    QTest::newRow("one row") << 1 << QStringList{u"RASTER 72x1"_s} << QByteArray("\x1dv0\0H\0\x01\0", 8);
    QTest::newRow("exactly 256") << 256 << QStringList{u"RASTER 72x256"_s}
                                 << QByteArray("\x1dv0\0H\0\0\x01", 8);
    QTest::newRow("300") << 300 << QStringList{u"RASTER 72x256"_s, u"RASTER 72x44"_s}
                         << QByteArray("\x1dv0\0H\0\0\x01", 8);
}

void TestEscPosRaster::splitsIntoBandsOf256Rows() {
    QFETCH(int, rows);
    QFETCH(QStringList, bands);
    QFETCH(QByteArray, firstHeader);
    const MonoBitmap bitmap = bitmapOfRows(rows);
    const QByteArray encoded = EscPosRaster::encode(bitmap);
    QCOMPARE(EscPosDump::tokens(encoded), bands);
    QCOMPARE(encoded.left(8), firstHeader);
    QCOMPARE(EscPosDump::rasterBitmap(encoded).data, bitmap.data);
    // The second band starts after the first header of 8 bytes and its 256 × 72 = 18 432 data
    // bytes. It holds 300 − 256 = 44 rows, and 44 is the character ','.
    if (rows == 300)
        QCOMPARE(encoded.mid(8 + 256 * 72, 8), QByteArray("\x1dv0\0H\0,\0", 8));
}

KORDAL_TEST_MAIN(TestEscPosRaster)
#include "tst_escpos_raster.moc"
