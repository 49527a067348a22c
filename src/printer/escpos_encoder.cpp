/*
 * Turns UTF-16 text into single printer bytes and wraps it in the formatting commands of one line.
 * textLine emits the commands that switch a style on, lets appendEncoded write the text into the
 * same buffer, then switches those styles off again before the line feed. Justification is not
 * reset, so it stays in force for whatever follows in the job.
 */
#include "escpos_encoder.h"

#include "escpos_commands.h"

namespace {

constexpr char unprintable = '?';
constexpr char16_t firstHebrewLetter = u'\u05D0';
constexpr char16_t lastHebrewLetter = u'\u05EA';
constexpr unsigned char firstHebrewByte = 128;

char encodedUnit(char16_t unit) {
    if (unit >= 0x20 && unit < 0x7f)
        return static_cast<char>(unit);
    // The letters, final forms included, are contiguous in both encodings, so one offset maps
    // them: U+05EA is 26 after U+05D0 and becomes 128 + 26 = 154.
    if (unit >= firstHebrewLetter && unit <= lastHebrewLetter)
        return static_cast<char>(firstHebrewByte + (unit - firstHebrewLetter));
    return unprintable;
}

QByteArray justification(const QString &align) {
    if (align == u"center")
        return EscPosCommands::alignCenter();
    if (align == u"left")
        return EscPosCommands::alignLeft();
    return EscPosCommands::alignRight();
}

} // namespace

void EscPosEncoder::appendEncoded(QByteArray &out, QStringView text) {
    const qsizetype start = out.size();
    // One byte per UTF-16 unit is the upper bound, as a surrogate pair yields a single byte. The
    // final resize cuts off what such pairs left unused.
    out.resize(start + text.size());
    char *target = out.data() + start;
    const char16_t *units = text.utf16();
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        *target++ = encodedUnit(unit);
        // The high half has already produced the "?", so its low half is skipped.
        if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1]))
            ++i;
    }
    out.resize(target - out.constData());
}

QByteArray EscPosEncoder::encodeText(QStringView text) {
    QByteArray out;
    appendEncoded(out, text);
    return out;
}

QByteArray EscPosEncoder::textLine(QStringView text, const TextLineOptions &options) {
    QByteArray out = justification(options.align);
    if (options.doubleSize)
        out += EscPosCommands::doubleSize();
    else if (options.doubleHeight)
        out += EscPosCommands::doubleHeight();
    // Bold has to follow the size command, because that command also carries the emphasis bit and
    // would clear it.
    if (options.bold)
        out += EscPosCommands::boldOn();
    appendEncoded(out, text);
    if (options.bold)
        out += EscPosCommands::boldOff();
    if (options.doubleSize || options.doubleHeight)
        out += EscPosCommands::normalSize();
    out += EscPosCommands::lineFeed;
    return out;
}
