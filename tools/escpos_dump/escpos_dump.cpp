/*
 * Turns an ESC/POS byte stream into readable tokens and its raster bands into a bitmap or PNG.
 * tokens() moves a Reader along the stream and hands it to a helper chosen by the next byte. A
 * helper either consumes a whole command and returns its token, or returns an empty string and
 * leaves the reader where it was. rasterBitmap() scans the bytes on its own and does not use the
 * tokens.
 */
#include "escpos_dump.h"

#include <QImage>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr uchar esc = 27;
constexpr uchar gs = 29;
constexpr uchar lineFeed = 10;
constexpr uchar firstHebrewByte = 128;
constexpr uchar lastHebrewByte = 154;
// The three command bytes, one byte that is not examined here, then bytes per row at offset 4 and
// rows at offset 6.
constexpr qsizetype rasterHeaderSize = 8;

bool isTextByte(uchar byte) {
    return (byte >= 32 && byte < 127) || (byte >= firstHebrewByte && byte <= lastHebrewByte);
}

// Expects a byte that isTextByte() accepts: 128 gives U+05D0 and 154 gives U+05EA.
QChar printedChar(uchar byte) {
    if (byte >= firstHebrewByte)
        return QChar(0x05D0 + (byte - firstHebrewByte));
    return QChar(char16_t(byte));
}

// The low byte comes first, so 44 followed by 1 gives 300. The caller must make sure both bytes
// exist; the casts keep bytes above 127 from turning negative.
int little16(QByteArrayView bytes, qsizetype at) {
    return uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8);
}

// A position in bytes it does not own. peek() checks no bounds, so callers test left() first.
struct Reader {
    QByteArrayView bytes;
    qsizetype at = 0;

    uchar peek(qsizetype ahead = 0) const { return uchar(bytes[at + ahead]); }
    qsizetype left() const { return bytes.size() - at; }
};

// The token of an ESC command at the reader, or nothing when the bytes are not one we know.
QString escToken(Reader &reader) {
    // INIT is one byte shorter than the other commands, so it is tested before the length check
    // and is still found at the very end of a stream.
    if (reader.left() >= 2 && reader.peek(1) == 64) {
        reader.at += 2;
        return u"INIT"_s;
    }
    if (reader.left() < 3)
        return {};
    const uchar command = reader.peek(1);
    const int argument = reader.peek(2);
    QString token;
    switch (command) {
    case 116:
        token = u"CP %1"_s.arg(argument);
        break;
    case 97:
        // A larger argument leaves the token empty, and the bytes are then read one by one: 27 97
        // 5 becomes 27, TEXT "a" and 5.
        if (argument <= 2)
            token = u"ALIGN "_s + QChar(u"LCR"[argument]);
        break;
    case 33:
        token = u"MODE %1"_s.arg(argument);
        break;
    case 69:
        token = u"BOLD %1"_s.arg(argument);
        break;
    case 100:
        token = u"FEED %1"_s.arg(argument);
        break;
    default:
        break;
    }
    if (!token.isEmpty())
        reader.at += 3;
    return token;
}

QString gsToken(Reader &reader) {
    if (reader.left() >= 4 && reader.peek(1) == 86 && reader.peek(2) == 66) {
        const QString token = u"CUT 66 %1"_s.arg(reader.peek(3));
        reader.at += 4;
        return token;
    }
    if (reader.left() >= 3 && reader.peek(1) == 86 && reader.peek(2) <= 1) {
        const QString token = u"CUT %1"_s.arg(reader.peek(2));
        reader.at += 3;
        return token;
    }
    if (reader.left() >= rasterHeaderSize && reader.peek(1) == 118 && reader.peek(2) == 48) {
        const int bytesPerRow = little16(reader.bytes, reader.at + 4);
        const int rows = little16(reader.bytes, reader.at + 6);
        // A band cut off by the end of the stream is not consumed. The product is widened first,
        // since two 16-bit sizes can exceed an int.
        if (reader.left() - rasterHeaderSize >= qsizetype(bytesPerRow) * rows) {
            reader.at += rasterHeaderSize + qsizetype(bytesPerRow) * rows;
            return u"RASTER %1x%2"_s.arg(bytesPerRow).arg(rows);
        }
    }
    return {};
}

QString textToken(Reader &reader) {
    QString text;
    while (reader.left() > 0 && isTextByte(reader.peek()))
        text += printedChar(reader.bytes[reader.at++]);
    return u"TEXT \""_s + text + u'"';
}

} // namespace

QStringList EscPosDump::tokens(QByteArrayView bytes) {
    QStringList tokens;
    Reader reader{bytes};
    while (reader.left() > 0) {
        const uchar byte = reader.peek();
        QString token;
        if (byte == esc)
            token = escToken(reader);
        else if (byte == gs)
            token = gsToken(reader);
        else if (byte == lineFeed) {
            token = u"LF"_s;
            ++reader.at;
        } else if (isTextByte(byte))
            token = textToken(reader);
        // Consuming one byte here guarantees progress when no helper recognised anything.
        if (token.isEmpty())
            token = QString::number(uchar(bytes[reader.at++]));
        tokens.append(token);
    }
    return tokens;
}

QString EscPosDump::text(QByteArrayView bytes) {
    return tokens(bytes).join(u'\n');
}

// Jumps over the data of each accepted band, so image bytes that resemble a header are not
// mistaken for one. Bands of 48 bytes by 24 and by 10 rows give 48 bytes by 34 rows.
MonoBitmap EscPosDump::rasterBitmap(QByteArrayView bytes) {
    MonoBitmap bitmap{0, 0, {}};
    for (qsizetype at = 0; at + rasterHeaderSize <= bytes.size();) {
        if (!(uchar(bytes[at]) == gs && uchar(bytes[at + 1]) == 118 && uchar(bytes[at + 2]) == 48)) {
            ++at;
            continue;
        }
        const int bytesPerRow = little16(bytes, at + 4);
        const int rows = little16(bytes, at + 6);
        const qsizetype size = qsizetype(bytesPerRow) * rows;
        // An incomplete band or a change of width ends the scan, and the bands collected so far
        // are kept.
        if (bytes.size() - at - rasterHeaderSize < size ||
            (bitmap.height > 0 && bytesPerRow != bitmap.bytesPerRow))
            break;
        bitmap.bytesPerRow = bytesPerRow;
        bitmap.height += rows;
        bitmap.data += bytes.sliced(at + rasterHeaderSize, size);
        at += rasterHeaderSize + size;
    }
    return bitmap;
}

bool EscPosDump::writePng(const MonoBitmap &bitmap, const QString &path) {
    QImage image(bitmap.bytesPerRow * 8, bitmap.height, QImage::Format_Mono);
    // A bitmap without rows or width gives a null image, so a stream with no raster returns false.
    if (image.isNull())
        return false;
    // Set bits are the printed dots, so index 1 is black.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Copied row by row because QImage aligns scan lines to four bytes: a row of 50 bytes takes 52
    // there.
    for (int row = 0; row < bitmap.height; ++row)
        memcpy(image.scanLine(row), bitmap.data.constData() + qsizetype(row) * bitmap.bytesPerRow,
               bitmap.bytesPerRow);
    return image.save(path, "PNG");
}

bool EscPosDump::writePng(QByteArrayView rasterStream, const QString &path) {
    return writePng(rasterBitmap(rasterStream), path);
}
