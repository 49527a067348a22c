#include "sub_item.h"

#include "intake_object.h"
#include "record_json.h"
#include "utils/intake_values.h"

namespace {

// A number or a decimal text as it is; an object of prices per service method gives the first of
// "inplace", "ta", "delivery" and "pickup" that it holds; anything else 0.
double parsePrice(const Json *price) {
    if (!price)
        return 0;
    if (!price->is_object())
        return parseDouble(*price);
    for (const char *method : {"inplace", "ta", "delivery", "pickup"}) {
        if (const Json *value = presentValue(*price, method))
            return parseDouble(*value);
    }
    return 0;
}

} // namespace

SubItem SubItem::fromJson(const Json &map) {
    const IntakeObject in(map, "A sub-item");
    const Json *selectedPrice = in.value("selected_price");
    return {
        .id = in.textOrEmpty("_id"),
        .name = in.textOrEmpty("name"),
        .quantity = in.integer("quantity").value_or(1),
        .price = parsePrice(selectedPrice ? selectedPrice : in.value("price")),
        .included = in.flag("included"),
    };
}

Json SubItem::toJson() const {
    return {
        {"_id", ::toJson(id)},     {"name", ::toJson(name)}, {"quantity", quantity},
        {"selected_price", price}, {"included", included},
    };
}

QDebug operator<<(QDebug debug, const SubItem &subItem) {
    return debugRecord(debug, "SubItem", subItem.toJson());
}
