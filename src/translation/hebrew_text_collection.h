#pragma once

#include "arb/ordered_map.h"
#include "utils/json_helpers.h"

#include <QDebug>
#include <QList>
#include <QSet>
#include <QString>

// One item text the sync found: its id, its name and (from the catalogue) its description.
struct CollectedItem {
    QString id;
    QString name;
    QString description;

    bool operator==(const CollectedItem &other) const = default;
};

QDebug operator<<(QDebug debug, const CollectedItem &item);

// Name to id, in the order names were first met; a name met again takes the later id.
using NameIds = OrderedMap<QString>;

// Every point-of-sale text the databases know, gathered for the Hebrew item file: the items in the order
// met, and the modifiers, ingredients, questions and answers ("sub-items") as name-to-id maps. Shapes
// it does not know (a list that is not a list, an entry that is not a map) hold nothing to collect and
// are passed over. Safe on any thread; one thread at a time.
class HebrewTextCollection {
public:
    const QList<CollectedItem> &items() const { return _items; }
    const NameIds &modifiers() const { return _modifiers; }
    const NameIds &ingredients() const { return _ingredients; }
    const NameIds &questions() const { return _questions; }
    const NameIds &subItems() const { return _subItems; }

    // One row of the item catalogue as the catalogue service gives it: its item, its modifiers and
    // its "itemData" questions (mandatory before optional), their answers and its ingredients.
    void addCatalogueRow(const Json &row);
    // One row of the orders database's items table; the item only when no item of that id is
    // collected yet. The metadata's questions come optional before mandatory here.
    void addStoredItem(const QString &itemCode, const QString &name, const Json &metadata);
    // Adds what the other collected: its items whose id is not collected yet (catalogue ids are unique,
    // so this keeps every catalogue item), and its names by the rules above.
    void merge(const HebrewTextCollection &other);

private:
    void addQuestions(const Json &owner, const char *listKey);
    void addIngredients(const Json &owner);

    QList<CollectedItem> _items;
    QSet<QString> _itemIds;
    NameIds _modifiers;
    NameIds _ingredients;
    NameIds _questions;
    NameIds _subItems;
};
