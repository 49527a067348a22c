#pragma once

#include "arb/arb_document.h"

#include <QByteArray>
#include <QString>

// The translation-file writer of the translated English and Arabic files: "@@locale" first, the other
// top-level "@" members in order of their UTF-16 units, then the entries in insertion order; two spaces
// per level; empty containers as bracket, line break, bracket; only quotation mark, backslash and
// control characters escaped, everything else written as it is.
class UnicodeJsonEncoder {
public:
    QString encode(const ArbDocument &document) const;
    // The same text as UTF-8, which is what lands in the file.
    QByteArray encodeUtf8(const ArbDocument &document) const;
};
