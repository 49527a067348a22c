#pragma once

#include "arb/arb_document.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// A point-of-sale text that a look-up found no translation for, as it goes into the Hebrew item file.
struct MissingHebrewText {
    QString type;    // "item", "subitem", "ingredient", "question" or "comment"
    QString cleanId; // the normalised identifier of the look-up; for a comment its comment key
    QString itemId;  // the identifier as the look-up was given it
    QString text;    // the Hebrew name or comment
};

// Adds harvested Hebrew texts to the Hebrew item file, each addition one read-modify-write job on the
// translation file store, so additions of any number of misses, and every other writer of the file,
// never lose one another's entries. Also the repair of an item file that does not parse, from the
// reference copies.
class HebrewItemFileAddition {
public:
    enum class Outcome {
        Added,      // the key was written
        Skipped,    // the file holds the text already, or no key resulted
        Unreadable, // the file does not parse and no replacement was given; nothing written
    };
    struct Result {
        Outcome outcome = Outcome::Skipped;
        QString key;        // Added: the key written
        QString parseError; // Unreadable: why the file does not parse
    };

    // An item, sub-item, ingredient or question. When the file does not parse, the addition starts
    // from `repaired` and writes it, with the text or without it when it holds the text already, or,
    // when none is given, writes nothing and reports the file unreadable. A file that did not parse, or
    // was not UTF-8, is backed up before it is replaced. Fails when the file
    // cannot be read, backed up or written; then it is as it was.
    static QCoro::Task<Result> addItem(MissingHebrewText text, std::optional<ArbDocument> repaired);
    // A comment under its comment key; a file that does not parse is started afresh (backed up first).
    static QCoro::Task<Result> addComment(QString comment, QString commentKey);

    // The document to add to when the Hebrew item file did not parse: the reference copy of the root
    // Hebrew file after downloading the reference copies (at most once per 30 seconds on the
    // environment's clock), else a new file. Never fails; every step is a console line.
    static QCoro::Task<ArbDocument> repairedDocument(QString parseError);

    // The key to write for the text into the (filtered) document; none when the document holds it
    // already (by the presence tests of its type, or as the very text under the key to write) or no
    // valid key results (with a console line).
    static std::optional<QString> keyToAdd(const ArbDocument &document, const MissingHebrewText &text);
    // What follows the type in the text's key before the key is normalised: the identifier part
    // (normalizeIdToKey) of an item, sub-item or ingredient, the clean identifier of a question (its
    // name's hash when the identifier is empty or the name itself), the comment key of a comment.
    static QString keyPart(const MissingHebrewText &text);
    // The identifier part of a key: a trailing "_TA", else a trailing "TA", dropped (case-sensitive).
    static QString normalizeIdToKey(const QString &cleanId);
    // "empty" for the empty text; else the 64-bit hash h = 31 h + unit over the UTF-16 units, its
    // magnitude in lower-case hex, at most the first 12 digits.
    static QString createHashFromText(const QString &text);
    // A new Hebrew file: only "@@locale" with "he".
    static ArbDocument freshDocument();
};
