/*
 * Splits a raw query into names and values and decodes each.
 */
#include "http_codec.h"

#include "utils/hex_digit.h"

QString decodeQueryComponent(QStringView raw) {
    const QByteArray bytes = raw.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The bounds test keeps a cut-off escape such as "%4" as written; the low digit is read
        // only after a valid high one.
        const int high = bytes[i] == '%' && i + 2 < bytes.size() ? hexDigitValue(bytes[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(bytes[i + 2]) : -1;
        if (low >= 0) {
            // "%D7" gives 13 * 16 + 7 = 215, one byte; a letter may need several, so UTF-8 is
            // decoded only at the end.
            decoded.append(char(high * 16 + low));
            i += 2;
        } else {
            decoded.append(bytes[i] == '+' ? ' ' : bytes[i]);
        }
    }
    return QString::fromUtf8(decoded);
}

QMap<QString, QString> parseQueryParameters(QStringView rawQuery) {
    QMap<QString, QString> parameters;
    // Splitting comes before decoding, so "a=b%26c" stays one piece with the value "b&c".
    for (const QStringView piece : rawQuery.tokenize(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            parameters.insert(decodeQueryComponent(piece), QString());
        else if (equals > 0)
            parameters.insert(decodeQueryComponent(piece.first(equals)),
                              decodeQueryComponent(piece.sliced(equals + 1)));
    }
    return parameters;
}
