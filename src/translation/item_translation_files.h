#pragma once

#include "arb/arb_document.h"

#include <QCoroTask>
#include <QString>

// The item translation files as the bulk translation reads them and merges its results into them. Every
// read and write is one job of the translation-file store; the console lines are AiTranslationService's.
class ItemTranslationFiles {
public:
    // The entries of the Hebrew item file, keys normalised (a later member whose key normalises to a
    // collected one replaces its value in its place). Fails, after a console line, when the file is
    // missing, unreadable or not a JSON object.
    static QCoro::Task<ArbEntries> readHebrew();
    // The entries of the language's item file, as above. Never fails: a missing or unreadable file
    // gives an empty map after a console line.
    static QCoro::Task<ArbEntries> read(QString languageCode);

    // Merges the English map into the English item file and the Arabic map into the Arabic one (keys
    // normalised), checks the Arabic file and empties the look-up caches. Fails, after a console line,
    // when reading, parsing or writing a file fails; a file written before the failure stays written.
    static QCoro::Task<> mergeTranslations(ArbEntries arabic, ArbEntries english);
};
