/*
 * Reads an order from its stored JSON, writes it back, copies it with changes and compares it. One
 * key list in writeJson serves both writers: toJson runs it with a JsonTreeWriter, and a
 * JsonTextWriter takes the same calls. fromJson names the same keys by hand, so a key renamed or
 * added in one has to follow in the other. The lines in "items" are read by OrderItem::fromJson,
 * so an order is refused when one of its lines is.
 */
#include "order.h"

#include "json_text_writer.h"
#include "json_tree_writer.h"
#include "order_customer_notification_mode.h"
#include "record_changes.h"
#include "record_json.h"
#include "stored_object.h"
#include "utils/phone_extraction.h"

#include <tuple>

using namespace Qt::Literals::StringLiterals;

Order Order::fromJson(const Json &map) {
    const StoredObject in(map, "An order");
    // A default-constructed order supplies the fallbacks for currency, method and status, so the
    // member initialisers in the header stay the one place that sets them.
    const Order defaults;
    // The notification mode is normalized while reading: a stored text other than "in_progress"
    // becomes "final_only", and that is what the next write stores.
    return {
        .id = in.text("id"),
        .orderId = in.text("order_id"),
        .invoiceId = in.text("invoice_id"),
        .malvoId = in.optionalText("malvo_id"),
        .customerName = in.optionalText("customer_name"),
        .customerPhone = in.optionalText("customer_phone"),
        .phoneIndexed = in.optionalText("phone_indexed"),
        .branchName = in.optionalText("branch_name"),
        .posName = in.optionalText("pos_name"),
        .amount = in.numberOr("amount", 0),
        .currency = in.textOr("currency", defaults.currency),
        .method = in.textOr("method", defaults.method),
        .status = in.textOr("status", defaults.status),
        .isCompleted = in.flag("is_completed"),
        .createdAt = in.time("created_at"),
        .updatedAt = in.time("updated_at"),
        .completedAt = in.optionalTime("completed_at"),
        .orderReadySmsSentAt = in.optionalTime("order_ready_sms_sent_at"),
        .customerNotificationMode =
            OrderCustomerNotificationMode::normalize(in.optionalText("customer_notification_mode")),
        .progressReadyItemNumbers = in.optionalText("progress_ready_item_numbers"),
        .progressSmsSentAt = in.optionalTime("progress_sms_sent_at"),
        .isRestored = in.flag("is_restored"),
        .items = readObjectList(map, "items", OrderItem::fromJson),
        .rawJson = in.optionalObject("raw_json"),
    };
}

// Absent optionals are still handed to the writer, which keeps the key set fixed. isRestored has
// no key here, so a restored order does not compare equal to itself after being written and read
// back.
template<typename Writer> void Order::writeJson(Writer &writer) const {
    writer.beginObject();
    writer.field("id", id);
    writer.field("order_id", orderId);
    writer.field("invoice_id", invoiceId);
    writer.field("malvo_id", malvoId);
    writer.field("customer_name", customerName);
    writer.field("customer_phone", customerPhone);
    writer.field("phone_indexed", phoneIndexed);
    writer.field("branch_name", branchName);
    writer.field("pos_name", posName);
    writer.field("amount", amount);
    writer.field("currency", currency);
    writer.field("method", method);
    writer.field("status", status);
    writer.field("is_completed", isCompleted);
    writer.field("created_at", createdAt);
    writer.field("updated_at", updatedAt);
    writer.field("completed_at", completedAt);
    writer.field("order_ready_sms_sent_at", orderReadySmsSentAt);
    writer.field("customer_notification_mode", customerNotificationMode);
    writer.field("progress_ready_item_numbers", progressReadyItemNumbers);
    writer.field("progress_sms_sent_at", progressSmsSentAt);
    writer.field("items", items);
    // Unlike the other optionals, an absent raw JSON leaves its key out altogether.
    if (rawJson)
        writer.field("raw_json", *rawJson);
    writer.endObject();
}

// The template's body is visible only in this file, so other files link against these two
// instantiations; a further writer type needs its own line here.
template void Order::writeJson(JsonTreeWriter &) const;
template void Order::writeJson(JsonTextWriter &) const;

Json Order::toJson() const {
    JsonTreeWriter writer;
    writeJson(writer);
    return writer.take();
}

// The identity, customer, amount and raw JSON carry over unchanged, so rawJson keeps the state it
// was taken in. Nothing is derived either: updatedAt moves only when it is given, and setting
// isCompleted to false leaves an existing completedAt in place.
Order Order::copyWith(const Changes &changes) const {
    Order copy = *this;
    replaceIfGiven(copy.completedAt, changes.completedAt);
    replaceIfGiven(copy.createdAt, changes.createdAt);
    replaceIfGiven(copy.customerNotificationMode, changes.customerNotificationMode);
    replaceIfGiven(copy.isCompleted, changes.isCompleted);
    replaceIfGiven(copy.isRestored, changes.isRestored);
    replaceIfGiven(copy.items, changes.items);
    replaceIfGiven(copy.orderReadySmsSentAt, changes.orderReadySmsSentAt);
    replaceIfGiven(copy.progressReadyItemNumbers, changes.progressReadyItemNumbers);
    replaceIfGiven(copy.progressSmsSentAt, changes.progressSmsSentAt);
    replaceIfGiven(copy.status, changes.status);
    replaceIfGiven(copy.updatedAt, changes.updatedAt);
    return copy;
}

bool Order::sameBesideRawJson(const Order &other) const {
    // std::tie gathers references, so nothing is copied. The comparison stops at the first
    // difference, and with the items last the lists are compared only when all the fields before
    // them agree. updatedAt counts too: a new update time alone makes two orders differ.
    const auto fields = [](const Order &order) {
        return std::tie(order.id, order.orderId, order.invoiceId, order.malvoId, order.customerName,
                        order.customerPhone, order.phoneIndexed, order.branchName, order.posName,
                        order.amount, order.currency, order.method, order.status, order.isCompleted,
                        order.createdAt, order.updatedAt, order.completedAt, order.orderReadySmsSentAt,
                        order.customerNotificationMode, order.progressReadyItemNumbers,
                        order.progressSmsSentAt, order.isRestored, order.items);
    };
    return fields(*this) == fields(other);
}

std::optional<QString> Order::phoneNumber() const {
    return orderPhoneNumber(phoneIndexed, customerPhone, customerName);
}

QDebug operator<<(QDebug debug, const Order &order) {
    return debugRecord(debug, "Order", order.toJson());
}
