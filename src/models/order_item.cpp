#include "order_item.h"

#include "customer_sms_status.h"
#include "record_changes.h"
#include "record_json.h"
#include "stored_object.h"
#include "utils/intake_values.h"

OrderItem OrderItem::fromJson(const Json &map) {
    const StoredObject in(map, "An order item");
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

Json OrderItem::toJson() const {
    Json json = {
        {"id", ::toJson(id)},
        {"order_id", ::toJson(orderId)},
        {"item_number", itemNumber},
        {"item_code", ::toJson(itemCode)},
        {"name", ::toJson(name)},
        {"quantity", quantity},
        {"price", price},
        {"is_ready", isReady},
        {"ready_at", jsonOrNull(readyAt)},
        {"created_at", ::toJson(createdAt.toIsoString())},
    };
    if (metadata)
        json["metadata"] = *metadata;
    if (routingName)
        json["routing_name"] = ::toJson(*routingName);
    if (customerSmsStatus)
        json["customer_sms_status"] = ::toJson(*customerSmsStatus);
    if (customerSmsSentAt)
        json["customer_sms_sent_at"] = ::toJson(customerSmsSentAt->toIsoString());
    if (customerSmsFailedAt)
        json["customer_sms_failed_at"] = ::toJson(customerSmsFailedAt->toIsoString());
    return json;
}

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

QString OrderItem::generateId(const QString &orderKey, qint64 itemNumber) {
    return orderKey + u'-' + QString::number(itemNumber);
}

QDebug operator<<(QDebug debug, const OrderItem &item) {
    return debugRecord(debug, "OrderItem", item.toJson());
}
