#pragma once

#include "arb/arb_document.h"

#include <QString>

// What the bulk translation of the Hebrew item file sends to the language model, worked out before the
// first request, with its console lines ("AiTranslationService: "). Keys are base keys: a trailing "_ta"
// in any case dropped. A text is usable as a translation when it is not empty and holds no Hebrew.
struct BulkTranslationPlan {
    // The English and Arabic entries by base key, the first entry of a base key winning.
    ArbEntries existingEnglish;
    ArbEntries existingArabic;
    // The work-list entries that have no usable text in that language, in work-list order.
    ArbEntries englishRequests;
    ArbEntries arabicRequests;

    static QString baseKey(const QString &key);
    // The Hebrew entries whose text holds Hebrew, by base key (the first entry of a base key winning),
    // after the lines that count them by kind.
    static ArbEntries workList(const ArbEntries &hebrew);
    // The plan for a non-empty work list, after the lines on batches and on what is translated already.
    static BulkTranslationPlan make(const ArbEntries &work, const ArbEntries &english,
                                    const ArbEntries &arabic);
};
