#pragma once

#include <QByteArray>
#include <QString>

// The bytes as UTF-8 text, strictly. Throws FormatError for malformed UTF-8 (bytes that are no UTF-8,
// overlong forms, surrogates, a sequence cut off at the end). A byte-order mark stays in the text.
QString decodeUtf8Strict(const QByteArray &bytes);
