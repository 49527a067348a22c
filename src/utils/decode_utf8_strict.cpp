/*
 * Decodes the whole array in one stateless call, so a sequence cut off at the end is an error, not
 * a wait for more bytes.
 */
#include "decode_utf8_strict.h"

#include "utils/kordal_error.h"

#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

QString decodeUtf8Strict(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(u"Invalid UTF-8 text"_s);
    return text;
}
