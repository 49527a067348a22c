#pragma once

#include "arb/arb_document.h"

#include <QString>

class HebrewTextCollection;

// One sync pass's change of the Hebrew item file: the old "_TA" keys moved to their base keys, then the
// collected Hebrew texts the file lacks added, category by category. Pure work on a document plus its
// console lines ("AiTranslationService: "), so it runs on the translation-file store's thread.
class HebrewArbSync {
public:
    // The whole pass over the file at path: strict UTF-8 and a JSON object (a missing file starts as
    // {"@@locale": "he"}), keys filtered, migration, additions, and one indented write when anything was
    // added. Gives the count (migrated keys included). Throws when the file cannot be read, is not
    // strict UTF-8 or not an object, or cannot be written; the file then stays as it was.
    static int run(const QString &path, const HebrewTextCollection &collection);

    // Every key ending in "_ta" in any case is removed; its value moves to the base key when the file
    // as given lacks that key. Gives the number of base keys so set.
    static int migrateTaKeys(ArbDocument &document);
    // The Hebrew texts of the collection that are under none of their category's keys; gives how many
    // were added.
    static int addMissing(ArbDocument &document, const HebrewTextCollection &collection);
};
