/*
 * Gathers texts from catalogue rows and stored items into one item list and four name-to-id maps.
 * Both kinds of row keep their questions and ingredients under different owners and list names,
 * but pass through the same addQuestions and addIngredients. _itemIds holds the ids in _items, so
 * that addStoredItem and merge can pass over an item already collected. The order of calls
 * matters: there the first item of an id stays, while a name's last id wins.
 */
#include "hebrew_text_collection.h"

#include "translation/ai_translation_service.h"
#include "utils/blanks.h"
#include "utils/intake_values.h"

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

// The text of the first of the members that is present and not null; empty when none is.
QString firstText(const Json &object, std::initializer_list<const char *> keys) {
    // The first member that is present and not null decides, even when it has no text form: the
    // result is then empty and the later keys are not tried.
    for (const char *key : keys) {
        const auto found = object.find(key);
        if (found != object.end() && !found->is_null())
            return textForm(*found).value_or(QString());
    }
    return {};
}

// The maps of the member list; nothing when the member is no list.
template<typename Visit> void forEachMapIfList(const Json &owner, const char *listKey, Visit visit) {
    // Stored metadata comes here unchecked and is a null value when the row had none or it did not
    // parse.
    if (!owner.is_object())
        return;
    const auto list = owner.find(listKey);
    if (list == owner.end() || !list->is_array())
        return;
    for (const Json &element : *list) {
        if (element.is_object())
            visit(element);
    }
}

QString idOf(const Json &object) {
    return firstText(object, {"_id", "id"});
}

} // namespace

QDebug operator<<(QDebug debug, const CollectedItem &item) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "CollectedItem(" << item.id << ", " << item.name << ", " << item.description << ')';
    return debug;
}

void HebrewTextCollection::addCatalogueRow(const Json &row) {
    if (!row.is_object())
        return;
    const QString id = firstText(row, {"itemId"});
    const QString name = firstText(row, {"itemName"});
    // A row without an id or a name adds no item, but its modifiers, questions and ingredients are
    // still collected below.
    if (!id.isEmpty() && !name.isEmpty()) {
        _items.append({id, name, firstText(row, {"description"})});
        _itemIds.insert(id);
    }
    forEachMapIfList(row, "modifiers", [this](const Json &modifier) {
        // "Code" is the last resort for both, so a modifier holding only a Code has it as name and
        // as id.
        const QString name = trimBlanks(firstText(modifier, {"Name", "name", "Code"}));
        const QString id = firstText(modifier, {"_id", "id", "Code"});
        if (name.isEmpty() || id.isEmpty())
            return;
        if (const QString stripped = AiTranslationService::_stripModifierSymbolPrefixes(name);
            !stripped.isEmpty())
            _modifiers.set(stripped, id);
    });
    const auto itemData = row.find("itemData");
    if (itemData == row.end() || !itemData->is_object())
        return;
    // A question in both lists keeps its mandatory place but ends with its optional id; for stored
    // items it is the reverse.
    addQuestions(*itemData, "mandatoryQuestions");
    addQuestions(*itemData, "optionalQuestions");
    addIngredients(*itemData);
}

void HebrewTextCollection::addStoredItem(const QString &itemCode, const QString &name, const Json &metadata) {
    if (!itemCode.isEmpty() && !name.isEmpty() && !_itemIds.contains(itemCode)) {
        _items.append({itemCode, name, QString()});
        _itemIds.insert(itemCode);
    }
    addQuestions(metadata, "optional_questions");
    addQuestions(metadata, "mandatory_questions");
    addIngredients(metadata);
}

void HebrewTextCollection::merge(const HebrewTextCollection &other) {
    for (const CollectedItem &item : other._items) {
        // Ids are recorded while walking, so a duplicate inside the other collection is dropped
        // too.
        if (!_itemIds.contains(item.id)) {
            _items.append(item);
            _itemIds.insert(item.id);
        }
    }
    const auto mergeInto = [](NameIds &target, const NameIds &source) {
        for (const auto &[name, id] : source)
            target.set(name, id);
    };
    mergeInto(_modifiers, other._modifiers);
    mergeInto(_ingredients, other._ingredients);
    mergeInto(_questions, other._questions);
    mergeInto(_subItems, other._subItems);
}

void HebrewTextCollection::addQuestions(const Json &owner, const char *listKey) {
    forEachMapIfList(owner, listKey, [this](const Json &question) {
        // The question's name is taken as it stands, untrimmed.
        const QString name = firstText(question, {"name"});
        if (!name.isEmpty()) {
            const QString id = idOf(question);
            _questions.set(name, id.isEmpty() ? name : id);
        }
        // Answers are collected even when their question has no name.
        forEachMapIfList(question, "aligned_items", [this](const Json &answer) {
            const QString answerName = trimBlanks(firstText(answer, {"name"}));
            if (answerName.isEmpty())
                return;
            const QString stripped = AiTranslationService::_stripHebrewPrefixes(answerName);
            if (stripped.isEmpty())
                return;
            const QString id = idOf(answer);
            // The stripped text, not the name as read, stands in for a missing id, so name and id
            // then agree.
            _subItems.set(stripped, id.isEmpty() ? stripped : id);
        });
    });
}

void HebrewTextCollection::addIngredients(const Json &owner) {
    forEachMapIfList(owner, "ingredients", [this](const Json &ingredient) {
        const QString name = trimBlanks(firstText(ingredient, {"name"}));
        if (name.isEmpty())
            return;
        const QString id = idOf(ingredient);
        _ingredients.set(name, id.isEmpty() ? name : id);
    });
}
