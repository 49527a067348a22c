/*
 * Reads, writes and copies one order line and builds its stored id. writeJson holds the key list
 * for both the tree and the text form, and fromJson has to read the same names. The message state
 * has keys of its own here, beside whatever copy the metadata holds.
 */
#include "order_item.h"

#include "customer_sms_status.h"
#include "json_text_writer.h"
#include "json_tree_writer.h"
#include "record_changes.h"
#include "record_json.h"
#include "stored_object.h"
#include "utils/intake_values.h"

OrderItem OrderItem::fromJson(const Json &map) {
    const StoredObject in(map, "An order item");
    // Fetched as a raw value because it goes through textForm and then normalize, which leaves no
    // status for a text other than "pending", "sent" or "failed".
    const Json *status = in.value("customer_sms_status");
    return {
        .id = in.text("id"),
        .orderId = in.text("order_id"),
        .itemNumber = in.integer("item_number"),
        .itemCode = in.text("item_code"),
        .name = in.text("name"),
        .quantity = in.integer("quantity"),
        .price = in.numberOr("price", 0),
        .isReady = in.flag("is_ready"),
        .readyAt = in.optionalTime("ready_at"),
        .createdAt = in.time("created_at"),
        .metadata = in.optionalObject("metadata"),
        .routingName = in.optionalText("routing_name"),
        .customerSmsStatus = CustomerSmsStatus::normalize(status ? textForm(*status) : std::nullopt),
        .customerSmsSentAt = in.optionalTime("customer_sms_sent_at"),
        .customerSmsFailedAt = in.optionalTime("customer_sms_failed_at"),
    };
}

template<typename Writer> void OrderItem::writeJson(Writer &writer) const {
    writer.beginObject();
    writer.field("id", id);
    writer.field("order_id", orderId);
    writer.field("item_number", itemNumber);
    writer.field("item_code", itemCode);
    writer.field("name", name);
    writer.field("quantity", quantity);
    writer.field("price", price);
    writer.field("is_ready", isReady);
    writer.field("ready_at", readyAt);
    writer.field("created_at", createdAt);
    // From here on an absent value leaves its key out, while ready_at above is handed to the
    // writer even when empty.
    if (metadata)
        writer.field("metadata", *metadata);
    if (routingName)
        writer.field("routing_name", *routingName);
    if (customerSmsStatus)
        writer.field("customer_sms_status", *customerSmsStatus);
    if (customerSmsSentAt)
        writer.field("customer_sms_sent_at", *customerSmsSentAt);
    if (customerSmsFailedAt)
        writer.field("customer_sms_failed_at", *customerSmsFailedAt);
    writer.endObject();
}

// Other files link against these two instantiations.
template void OrderItem::writeJson(JsonTreeWriter &) const;
template void OrderItem::writeJson(JsonTextWriter &) const;

Json OrderItem::toJson() const {
    JsonTreeWriter writer;
    writeJson(writer);
    return writer.take();
}

// The metadata and the message fields are replaced independently. A change of message state has to
// give both, or the two copies drift apart.
OrderItem OrderItem::copyWith(const Changes &changes) const {
    OrderItem copy = *this;
    replaceIfGiven(copy.customerSmsFailedAt, changes.customerSmsFailedAt);
    replaceIfGiven(copy.customerSmsSentAt, changes.customerSmsSentAt);
    replaceIfGiven(copy.customerSmsStatus, changes.customerSmsStatus);
    replaceIfGiven(copy.isReady, changes.isReady);
    replaceIfGiven(copy.metadata, changes.metadata);
    return copy;
}

bool OrderItem::hasCustomerSmsSent() const {
    return CustomerSmsStatus::isSent(customerSmsStatus);
}

// The id depends on nothing but the key and the number, so converting the same order again yields
// the same ids.
QString OrderItem::generateId(const QString &orderKey, qint64 itemNumber) {
    return orderKey + u'-' + QString::number(itemNumber);
}

QDebug operator<<(QDebug debug, const OrderItem &item) {
    return debugRecord(debug, "OrderItem", item.toJson());
}
