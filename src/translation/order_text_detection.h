#pragma once

#include "arb/arb_document.h"
#include "utils/json_helpers.h"

// The Hebrew texts of one stored order (its Order::toJson form) that the Hebrew item file lacks: item
// names, question names, answers, ingredients and comments, each added with its console line
// ("AiTranslationService: "). Pure work on a document, so it runs on the translation-file store's thread.
class OrderTextDetection {
public:
    // Adds the new texts to the document in the order's item and list order and gives how many. A key
    // counts as present from the moment it is set, so a text met twice is added once. Throws
    // FormatError when the order is not an object, or its "items", an item's "metadata" (unless absent
    // or null) or one of the metadata's lists is of another kind; the document is then only partly
    // changed, and the caller writes nothing.
    static int addNewTexts(ArbDocument &document, const Json &order);
};
