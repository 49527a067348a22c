/*
 * Brings the Hebrew item file up to date with a collection of texts. run() loads and filters the
 * file, lets migrateTaKeys() and addMissing() change the document in memory, and writes it back
 * only if they report a change. addMissing() describes each category by a CategoryRule, which
 * isPresent() reads to look for a text and addText() reads to build its key. The categories share
 * one document, so a key added for one can make a text of a later category count as present.
 */
#include "hebrew_arb_sync.h"

#include "translation/ai_translation_service.h"
#include "translation/arb_key_validator.h"
#include "translation/hebrew_text_collection.h"
#include "translation/translation_file_store.h"
#include "utils/console.h"

#include <QStringList>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString hebrewSyncWriter = u"AiTranslationService: "_s;

// How one category of the collection is looked for in the file and added to it.
struct CategoryRule {
    // The key counts as present under each of these followed by its key part.
    QStringList presentPrefixes;
    // The bare key part counts too, unless it begins with a digit (items only).
    bool bareKeyCounts = false;
    // Joined to the key part without a separator: "item" and "42" give "item42". The forms with an
    // underscore are only looked for, not written.
    QString writtenPrefix;
    // The written key goes through the key check, which may change or reject it.
    bool checked = false;
    // What the added and the skipped lines call the entry.
    QString label;
    // Set for items, whose written key may differ from the collected id.
    bool namesIdInLines = false;
};

// The common shape that the categories are brought into before addText() sees them.
struct CollectedText {
    QString id;
    QString name;
};

// For items, the part "42" is looked up as "item42" and "item_42" but not as "42", because it
// begins with a digit; the part "cola" is also looked up as it stands.
bool isPresent(const ArbDocument &document, const CategoryRule &rule, const QString &part) {
    for (const QString &prefix : rule.presentPrefixes) {
        if (document.contains(prefix + part))
            return true;
    }
    const bool digitFirst = !part.isEmpty() && part.front() >= u'0' && part.front() <= u'9';
    return rule.bareKeyCounts && !digitFirst && document.contains(part);
}

// Adds one text when it holds Hebrew and none of its keys is present; true when it did.
bool addText(ArbDocument &document, const CategoryRule &rule, const CollectedText &text,
             const QString &part) {
    if (!ArbKeyValidator::holdsHebrew(text.name) || isPresent(document, rule, part))
        return false;
    QString key = rule.writtenPrefix + part;
    if (rule.checked) {
        // No value means the key was rejected: this text is left out and not counted, and the pass
        // goes on with the next one.
        const std::optional<QString> checked = ArbKeyValidator::validateAndNormalizeKey(key);
        if (!checked) {
            console(hebrewSyncWriter + u"Skipping invalid "_s + rule.label + u" key: "_s + key +
                    (rule.namesIdInLines ? u" (item ID: "_s + text.id + u')' : QString()));
            return false;
        }
        key = *checked;
    }
    document.set(key, ArbDocumentCodec::jsonText(text.name));
    console(hebrewSyncWriter + u"Added missing "_s + rule.label + u": "_s + key + u" = "_s + text.name +
            (rule.namesIdInLines ? u" (original ID: "_s + text.id + u", normalized)"_s : QString()));
    return true;
}

// Texts identified by an id: an entry without id or name is skipped; the key part is the id's.
int addIdentified(ArbDocument &document, const CategoryRule &rule, const std::vector<CollectedText> &texts) {
    int added = 0;
    for (const CollectedText &text : texts) {
        if (text.id.isEmpty() || text.name.isEmpty())
            continue;
        if (addText(document, rule, text, AiTranslationService::_normalizeIdToKey(text.id)))
            ++added;
    }
    return added;
}

// The collection maps name to id, while CollectedText takes the id first. Both are strings, so a
// swap here would compile and build keys from the names.
std::vector<CollectedText> textsOf(const NameIds &names) {
    std::vector<CollectedText> texts;
    texts.reserve(size_t(names.size()));
    for (const auto &[name, id] : names)
        texts.push_back({id, name});
    return texts;
}

// Sub-items and modifiers look under each other's prefixes, so an answer stored as "modifier7" is
// not added again as "subitem7".
const QStringList answerPrefixes{u"subitem"_s, u"subitem_"_s, u"modifier"_s, u"modifier_"_s};

} // namespace

int HebrewArbSync::run(const QString &path, const HebrewTextCollection &collection) {
    ArbDocument document;
    if (TranslationFileStore::fileExists(path)) {
        // A read or format error is thrown from here, before anything is written.
        const ArbDocument read = ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path));
        document = ArbKeyValidator::filterAndNormalizeKeys(read);
        if (const qsizetype dropped = read.size() - document.size(); dropped > 0)
            console(hebrewSyncWriter + u"Filtered out "_s + QString::number(dropped) +
                    u" invalid keys from Hebrew ARB file"_s);
    } else {
        // This document reaches the disk only if a text is added to it; with nothing to add, no
        // file is created.
        document.set(u"@@locale"_s, "he");
    }
    const int count = migrateTaKeys(document) + addMissing(document, collection);
    // Keys that were only filtered out, or removed as duplicates, do not raise the count, so on
    // their own they cause no write and stay in the file on disk.
    if (count > 0) {
        TranslationFileStore::writeFile(path, document, TranslationFileStore::Format::Indented);
        console(hebrewSyncWriter + u"Added "_s + QString::number(count) + u" new items to Hebrew ARB file"_s);
    }
    return count;
}

int HebrewArbSync::migrateTaKeys(ArbDocument &document) {
    // The first loop only collects, so the document is not changed while it is being iterated and
    // each base key is tested against the document as it was given.
    OrderedMap<bool> removed;
    ArbDocument kept;
    for (const auto &[key, value] : document) {
        // Keys beginning with "@", which ARB uses for metadata, stay as they are even with the
        // suffix.
        if (key.startsWith(u'@') || !key.endsWith(u"_ta"_s, Qt::CaseInsensitive))
            continue;
        removed.set(key, true);
        const QString base = key.chopped(3);
        // The value already under the base key wins, and the suffixed entry is dropped with its
        // value.
        if (document.contains(base)) {
            console(hebrewSyncWriter + u"Removing duplicate _TA key: "_s + key + u" (keeping "_s + base +
                    u')');
        } else {
            console(hebrewSyncWriter + u"Migrating "_s + key + u" to "_s + base + u" (removing _TA)"_s);
            kept.set(base, value);
        }
    }
    if (removed.isEmpty())
        return 0;
    // Rebuilds the document from the entries that stay, then sets the migrated base keys after
    // them.
    ArbDocument migrated;
    migrated.reserve(document.size());
    for (const auto &[key, value] : document) {
        if (!removed.contains(key))
            migrated.set(key, value);
    }
    for (const auto &[base, value] : kept)
        migrated.set(base, value);
    document = std::move(migrated);
    // Counts base keys gained, not keys removed: if "item1_TA" sits beside "item1" and "item2_TA"
    // stands alone, both are removed and the result is 1. "item3_TA" and "item3_ta" without a base
    // key also count as one.
    return int(kept.size());
}

int HebrewArbSync::addMissing(ArbDocument &document, const HebrewTextCollection &collection) {
    std::vector<CollectedText> items;
    items.reserve(size_t(collection.items().size()));
    for (const CollectedItem &item : collection.items())
        items.push_back({item.id, item.name});

    const CategoryRule itemRule{.presentPrefixes = {u"item"_s, u"item_"_s},
                                .bareKeyCounts = true,
                                .writtenPrefix = u"item"_s,
                                .checked = true,
                                .label = u"item"_s,
                                .namesIdInLines = true};
    // Without the key check, the prefix and key part are written exactly as joined.
    const CategoryRule modifierRule{
        .presentPrefixes = {u"modifier"_s, u"modifier_"_s, u"subitem"_s, u"subitem_"_s},
        .writtenPrefix = u"modifier"_s,
        .label = u"modifier"_s};
    const CategoryRule ingredientRule{.presentPrefixes = {u"ingredient"_s, u"ingredient_"_s},
                                      .writtenPrefix = u"ingredient"_s,
                                      .checked = true,
                                      .label = u"ingredient"_s};
    const CategoryRule questionRule{.presentPrefixes = {u"question"_s, u"question_"_s},
                                    .writtenPrefix = u"question"_s,
                                    .label = u"question"_s};
    const CategoryRule subItemRule{.presentPrefixes = answerPrefixes,
                                   .writtenPrefix = u"subitem"_s,
                                   .checked = true,
                                   .label = u"sub-item"_s};

    // Modifiers must come before sub-items. If both have the key part "7" and neither is in the
    // file, "modifier7" is written and the sub-item is then found present; the reverse order would
    // write "subitem7" and leave the modifier out.
    int added = addIdentified(document, itemRule, items);
    added += addIdentified(document, modifierRule, textsOf(collection.modifiers()));
    added += addIdentified(document, ingredientRule, textsOf(collection.ingredients()));
    // Questions bypass addIdentified() because their key part is made from the text, not the id,
    // so a question with an empty id is not skipped for that.
    for (const auto &[name, id] : collection.questions()) {
        if (addText(document, questionRule, {id, name}, AiTranslationService::_questionKeyPart(name)))
            ++added;
    }
    added += addIdentified(document, subItemRule, textsOf(collection.subItems()));
    return added;
}
