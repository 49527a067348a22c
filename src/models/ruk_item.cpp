/*
 * Turns one JSON order line into a RukItem and back, and works out its total and message state.
 * RukItem::fromJson picks the format by the keys; both readers take single values through
 * IntakeObject and lists through readObjectList, and share readMessageState. toJson writes only
 * the older keys, so a line that came in the newer format goes through the older reader when it is
 * read again.
 */
#include "ruk_item.h"

#include "customer_sms_status.h"
#include "intake_object.h"
#include "modifier_grouping.h"
#include "record_changes.h"
#include "record_json.h"

namespace {

// The three message fields, read alike in both item formats.
void readMessageState(const IntakeObject &in, RukItem &item) {
    item.customerSmsStatus = CustomerSmsStatus::normalize(in.text("customerSmsStatus"));
    item.customerSmsSentAt = in.time("customerSmsSentAt");
    item.customerSmsFailedAt = in.time("customerSmsFailedAt");
}

RukItem fromJsonOriginalFormat(const Json &map) {
    const IntakeObject in(map, "An item");
    RukItem item;
    // Absent or null "questions" leaves both lists empty; any other value that is not an object is
    // refused.
    if (const Json *questions = in.value("questions")) {
        if (!questions->is_object())
            throwWrongKind("questions", "an object", *questions);
        item.mandatory = readObjectList(*questions, "mandatory", Question::fromJson);
        item.optional = readObjectList(*questions, "optional", Question::fromJson);
    }
    item.ingredients = readObjectList(map, "ingredients", Ingredient::fromJson);
    item.id = in.textOrEmpty("_id");
    item.name = in.textOrEmpty("name");
    // A line without a quantity counts as one piece, so its price still enters the total.
    item.quantity = in.integer("quantity").value_or(1);
    item.price = in.number("selected_price");
    item.descriptionEn = in.text("descriptionEn");
    item.priceSelector = in.text("price_selector");
    item.comment = in.text("comment");
    item.isReady = in.flag("isReady");
    item.rukPrinted = in.flag("rukPrinted");
    item.itemNumber = in.integer("itemNumber");
    readMessageState(in, item);
    return item;
}

} // namespace

RukItem RukItem::fromJson(const Json &map) {
    requireObject(map, "An item");
    // Only the presence of the keys counts: a null "Price" still selects the newer reader.
    if (map.contains("Code") && map.contains("Name") && map.contains("Price"))
        return fromJsonNewFormat(map);
    return fromJsonOriginalFormat(map);
}

RukItem RukItem::fromJsonNewFormat(const Json &map) {
    const IntakeObject in(map, "An item");
    ModifierGrouping grouping;
    // The reader returns the address of each element, so no JSON is copied; the pointers lead into
    // map, which outlives the loop.
    for (const Json *modifier :
         readObjectList(map, "Modifiers", [](const Json &element) { return &element; }))
        grouping.add(*modifier);
    RukItem item;
    item.id = in.textOrEmpty("Code");
    item.name = in.textOrEmpty("Name");
    item.quantity = in.integer("Quantity").value_or(1);
    item.price = in.number("Price");
    // Every modifier has to be added before this call and commentWith below. Modifiers become
    // optional questions only, so mandatory and ingredients stay empty in this format.
    item.optional = grouping.questions();
    item.itemNumber = in.integer("ItemNumber");
    item.comment = grouping.commentWith(in.text("Message"));
    readMessageState(in, item);
    return item;
}

Json RukItem::toJson() const {
    // The leading :: is needed because the member toJson hides the free function of the same name.
    return {
        {"_id", ::toJson(id)},
        {"name", ::toJson(name)},
        {"quantity", quantity},
        {"selected_price", price},
        {"descriptionEn", jsonOrNull(descriptionEn)},
        {"price_selector", jsonOrNull(priceSelector)},
        {"comment", jsonOrNull(comment)},
        {"questions", {{"mandatory", jsonList(mandatory)}, {"optional", jsonList(optional)}}},
        {"ingredients", jsonList(ingredients)},
        {"isReady", isReady},
        {"rukPrinted", rukPrinted},
        {"itemNumber", jsonOrNull(itemNumber)},
        {"customerSmsStatus", jsonOrNull(customerSmsStatus)},
        {"customerSmsSentAt", jsonOrNull(customerSmsSentAt)},
        {"customerSmsFailedAt", jsonOrNull(customerSmsFailedAt)},
    };
}

RukItem RukItem::copyWith(const Changes &changes) const {
    RukItem copy = *this;
    replaceIfGiven(copy.rukPrinted, changes.rukPrinted);
    // Stored as given: unlike the readers, this does not pass the status through
    // CustomerSmsStatus::normalize.
    replaceIfGiven(copy.customerSmsStatus, changes.customerSmsStatus);
    replaceIfGiven(copy.isReady, changes.isReady);
    return copy;
}

double RukItem::totalPrice() const {
    // With price 40 and quantity 2 this starts at 80; a chosen answer at 5 with quantity 3 adds 5
    // × 3 × 2 = 30, giving 110. Negative prices lower the total, and RukOrder::preparationItems
    // relies on its sign.
    double total = price * double(quantity);
    for (const QList<Question> *questions : {&mandatory, &optional}) {
        for (const Question &question : *questions) {
            for (const SubItem &answer : question.alignedItems) {
                if (answer.included)
                    total += answer.price * double(answer.quantity) * double(quantity);
            }
        }
    }
    return total;
}

bool RukItem::hasCustomerSmsSent() const {
    // Goes by the status alone; customerSmsSentAt is not consulted.
    return CustomerSmsStatus::isSent(customerSmsStatus);
}

bool RukItem::hasCustomerSmsFailure() const {
    return CustomerSmsStatus::isFailed(customerSmsStatus);
}

QDebug operator<<(QDebug debug, const RukItem &item) {
    return debugRecord(debug, "RukItem", item.toJson());
}
