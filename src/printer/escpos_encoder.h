#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// How textLine sets a line: justification ("center", "left", anything else right) and emphasis.
struct TextLineOptions {
    QString align = QStringLiteral("right");
    bool bold = false;
    bool doubleHeight = false;
    bool doubleSize = false;
};

// Text in the printer's Hebrew code page (862), one byte per code point.
class EscPosEncoder {
public:
    EscPosEncoder() = delete;

    // Code points 32 to 126 stay as they are, the Hebrew letters alef to tav become 128 to 154, and
    // everything else gives "?" (63): a surrogate pair counts once, a lone surrogate once. Control
    // characters give "?" too, so a name from the point of sale can never carry a printer command.
    // Logical order; the printer does no reordering or shaping either.
    static QByteArray encodeText(QStringView text);
    static void appendEncoded(QByteArray &out, QStringView text);

    // Justification, size, emphasis, the encoded text, emphasis and size reset, line feed.
    static QByteArray textLine(QStringView text, const TextLineOptions &options = {});
};
