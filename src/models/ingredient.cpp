/*
 * Converts an ingredient from and to JSON, reading leniently through IntakeObject; the debug
 * output reuses the JSON form.
 */
#include "ingredient.h"

#include "intake_object.h"
#include "record_json.h"

Ingredient Ingredient::fromJson(const Json &map) {
    const IntakeObject in(map, "An ingredient");
    // A null "_id" counts as absent, so "itemId" is used then; toJson() writes either one back
    // under "_id".
    return {
        .id = in.text("_id").value_or(in.textOrEmpty("itemId")),
        .name = in.textOrEmpty("name"),
        .price = in.number("selected_price"),
        .included = in.flag("included"),
    };
}

Json Ingredient::toJson() const {
    return {
        {"_id", ::toJson(id)}, {"name", ::toJson(name)}, {"selected_price", price}, {"included", included}};
}

QDebug operator<<(QDebug debug, const Ingredient &ingredient) {
    return debugRecord(debug, "Ingredient", ingredient.toJson());
}
