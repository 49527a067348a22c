#pragma once

#include "arb/ordered_map.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QString>

// One translation file as this system holds it: its top-level members in file order, each key with
// its JSON value (a text for an entry; anything for "@" metadata). A key the file repeats keeps its
// first place and its last value.
using ArbDocument = OrderedMap<Json>;
// The entries of a file (or any batch of them): key to text, in order.
using ArbEntries = OrderedMap<QString>;

// Reading and writing translation-file text. Pure functions, safe on any thread.
class ArbDocumentCodec {
public:
    // The bytes as strict UTF-8 (a leading byte-order mark dropped); when they are not, writes the
    // console line decodeFailurePrefix + the error and replaces every malformed sequence by U+FFFD.
    // Gives valid UTF-8.
    static QByteArray decodeUtf8(const QByteArray &bytes, const QString &decodeFailurePrefix);

    // Parses valid UTF-8 text holding one JSON object. An escape of half a surrogate pair that has
    // no other half reads as U+FFFD. Throws FormatError for text that is not JSON, not an object, or
    // nested deeper than maxJsonDepth.
    static ArbDocument parse(const QByteArray &utf8);
    // decodeUtf8, then parse.
    static ArbDocument read(const QByteArray &bytes, const QString &decodeFailurePrefix);
    // The bytes must be strict UTF-8 (a leading byte-order mark dropped); throws FormatError otherwise.
    static QByteArray requireUtf8(const QByteArray &bytes);
    // requireUtf8, then parse: for the writers that refuse to touch a file they cannot read exactly.
    static ArbDocument readStrict(const QByteArray &bytes);

    // The members whose key does not begin with "@" and whose value is a text, keys as they stand.
    static ArbEntries textEntries(const ArbDocument &document);

    // Standard JSON indented by two spaces, members in insertion order, "{}" when empty.
    static QByteArray writeIndented(const ArbDocument &document);
    // Standard JSON without any white space.
    static QByteArray writeCompact(const ArbDocument &document);

    // A text as a JSON string. Half a surrogate pair without its other half becomes U+FFFD
    // (QString::toUtf8 would write "?").
    static Json jsonText(const QString &text);
    // The member key as JSON string text, quoted and escaped.
    static std::string quotedKey(const QString &key);
};
