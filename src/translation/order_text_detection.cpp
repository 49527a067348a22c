/*
 * Walks an order from its items down to their questions, answers, ingredients and comments, and
 * adds to the document the Hebrew texts it has no key for. addNewTexts() hands the maps in "items"
 * to a Detection, whose addItem() goes through the name, the metadata lists and then the comment.
 * A key is built from an id or from the wording, present() looks for its spellings, and a missing
 * one reaches add(), directly or through addChecked(). The document changes as the walk goes, so
 * later texts are tested against earlier additions.
 */
#include "order_text_detection.h"

#include "translation/ai_translation_service.h"
#include "translation/arb_key_validator.h"
#include "translation/item_translation_service.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString detectionWriter = u"AiTranslationService: "_s;
// Limits the console line only, the whole comment being stored. Counted in QString's UTF-16 units.
constexpr qsizetype shownCommentLength = 50;

// The trimmed text of the first member that is present and not null; empty when none is.
QString memberText(const Json &object, std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
        const auto found = object.find(key);
        // The first member that is not null settles the result even when its text is blank: with
        // "item_code" holding spaces and "itemId" holding 7, the result is empty and "itemId" is
        // not consulted. A value without a text form also reads as empty.
        if (found != object.end() && !found->is_null())
            return trimBlanks(textForm(*found).value_or(QString()));
    }
    return {};
}

// The member list; none when absent. Any other kind than a list fails.
const Json *listMember(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end())
        return nullptr;
    // A JSON null is present and is not a list, so it fails here too; only an absent member passes
    // as no list.
    if (!found->is_array())
        throw FormatError(u"\""_s + QString::fromLatin1(key) + u"\" is not a list"_s);
    // Points into the object passed in, so it is good only while that object lives unchanged.
    return &*found;
}

// Visits the maps in list order. Elements of another kind are passed over without a message, so a
// visitor can look up members by name without testing the kind first.
template<typename Visit> void forEachMapOfList(const Json &owner, const char *key, Visit visit) {
    if (const Json *list = listMember(owner, key)) {
        for (const Json &element : *list) {
            if (element.is_object())
                visit(element);
        }
    }
}

// The detection over one document: what it adds and counts.
class Detection {
public:
    explicit Detection(ArbDocument &document)
        : _document(document) {}

    int count() const { return _count; }

    void addItem(const Json &item) {
        const QString code = memberText(item, {"item_code", "itemId", "_id"});
        const QString name = memberText(item, {"name"});
        if (!code.isEmpty() && !name.isEmpty() && ArbKeyValidator::holdsHebrew(name)) {
            const QString k = AiTranslationService::_normalizeIdToKey(code);
            // Three spellings count as present but only the first is written: for a k of 12 they
            // are "item12", "item_12" and "12".
            if (!present({u"item"_s + k, u"item_"_s + k, k}))
                add(u"item"_s + k, name, u"item"_s, name);
        }
        // The metadata and the comment are gone through even when the item's own name was not
        // added.
        const Json *metadata = metadataOf(item);
        if (metadata) {
            forEachMapOfList(*metadata, "optional_questions",
                             [this](const Json &question) { addQuestion(question); });
            forEachMapOfList(*metadata, "mandatory_questions",
                             [this](const Json &question) { addQuestion(question); });
            forEachMapOfList(*metadata, "ingredients",
                             [this](const Json &ingredient) { addIngredient(ingredient); });
        }
        addComment(commentOf(item, metadata));
    }

private:
    static const Json *metadataOf(const Json &item) {
        const auto found = item.find("metadata");
        if (found == item.end() || found->is_null())
            return nullptr;
        if (!found->is_object())
            throw FormatError(u"An item's \"metadata\" is not a map"_s);
        return &*found;
    }

    // The item's own comment when it has one; else the one the stored form keeps in the metadata.
    static QString commentOf(const Json &item, const Json *metadata) {
        QString comment = memberText(item, {"comment"});
        if (comment.isEmpty() && metadata)
            comment = memberText(*metadata, {"comment"});
        return comment;
    }

    void addQuestion(const Json &question) {
        const QString name = memberText(question, {"name"});
        // Leaving here skips the question's answers as well, since they are visited at the end of
        // this method.
        if (!ArbKeyValidator::holdsHebrew(name))
            return;
        const QString q = AiTranslationService::_questionKeyPart(name);
        if (!present({u"question"_s + q, u"question_"_s + q}))
            addChecked(u"question"_s + q, name, u"question"_s, name);
        // Reached whether the question's key was added, was already present or was refused by the
        // validator.
        forEachMapOfList(question, "aligned_items", [this](const Json &answer) { addAnswer(answer); });
    }

    void addAnswer(const Json &answer) {
        const QString name = memberText(answer, {"name"});
        if (!ArbKeyValidator::holdsHebrew(name))
            return;
        // The stripped form serves the emptiness test and, without an id, the key; the text stored
        // is the full name.
        const QString stripped = AiTranslationService::_stripHebrewPrefixes(name);
        if (stripped.isEmpty())
            return;
        const QString id = memberText(answer, {"_id", "id"});
        // With an id, the wording plays no part in the key.
        const QString k = AiTranslationService::_normalizeIdToKey(id.isEmpty() ? stripped : id);
        // An answer already held under a "modifier" key is not added again, while a new one goes
        // under "subitem".
        if (!present({u"subitem"_s + k, u"subitem_"_s + k, u"modifier"_s + k, u"modifier_"_s + k}))
            add(u"subitem"_s + k, name, u"sub-item"_s, name);
    }

    void addIngredient(const Json &ingredient) {
        const QString name = memberText(ingredient, {"name"});
        if (!ArbKeyValidator::holdsHebrew(name))
            return;
        const QString id = memberText(ingredient, {"_id", "id"});
        // Unlike an answer, an ingredient without an id is keyed by its name as it stands, with no
        // prefixes stripped.
        const QString k = AiTranslationService::_normalizeIdToKey(id.isEmpty() ? name : id);
        if (!present({u"ingredient"_s + k, u"ingredient_"_s + k}))
            addChecked(u"ingredient"_s + k, name, u"ingredient"_s, name);
    }

    void addComment(const QString &comment) {
        if (comment.isEmpty() || !ArbKeyValidator::holdsHebrew(comment))
            return;
        const QString c = ItemTranslationService::normalizeCommentKey(comment);
        if (present({u"comment"_s + c, u"comment_"_s + c}))
            return;
        // Of a comment of 60 units the console shows the first 50 and "...", while one of exactly
        // 50 is shown whole.
        const QString shown =
            comment.size() > shownCommentLength ? comment.left(shownCommentLength) + u"..."_s : comment;
        addChecked(u"comment"_s + c, comment, u"comment"_s, shown);
    }

    bool present(std::initializer_list<QString> keys) const {
        for (const QString &key : keys) {
            if (_document.contains(key))
                return true;
        }
        return false;
    }

    void add(const QString &key, const QString &text, const QString &kind, const QString &shown) {
        _document.set(key, ArbDocumentCodec::jsonText(text));
        console(detectionWriter + u"Detected new "_s + kind + u" from order: "_s + key + u" = "_s + shown);
        ++_count;
    }

    // The text goes under the key the validator gives back, not the one passed in. A refused key
    // leaves the document and the count as they were.
    void addChecked(const QString &key, const QString &text, const QString &kind, const QString &shown) {
        if (const std::optional<QString> checked = ArbKeyValidator::validateAndNormalizeKey(key))
            add(*checked, text, kind, shown);
        else
            console(detectionWriter + u"Skipping invalid "_s + kind + u" key from order: "_s + key);
    }

    // The caller's document, held by reference, so it must outlive the Detection.
    ArbDocument &_document;
    int _count = 0;
};

} // namespace

int OrderTextDetection::addNewTexts(ArbDocument &document, const Json &order) {
    // Checked before the document is touched, so this failure leaves it unchanged; one from a
    // nested list can come after some texts were added.
    if (!order.is_object())
        throw FormatError(u"The order is not a JSON object"_s);
    Detection detection(document);
    forEachMapOfList(order, "items", [&detection](const Json &item) { detection.addItem(item); });
    return detection.count();
}
