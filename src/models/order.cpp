#include "order.h"

#include "order_customer_notification_mode.h"
#include "record_changes.h"
#include "record_json.h"
#include "stored_object.h"
#include "utils/phone_extraction.h"

using namespace Qt::Literals::StringLiterals;

Order Order::fromJson(const Json &map) {
    const StoredObject in(map, "An order");
    const Order defaults;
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

Json Order::toJson() const {
    Json json = {
        {"id", ::toJson(id)},
        {"order_id", ::toJson(orderId)},
        {"invoice_id", ::toJson(invoiceId)},
        {"malvo_id", jsonOrNull(malvoId)},
        {"customer_name", jsonOrNull(customerName)},
        {"customer_phone", jsonOrNull(customerPhone)},
        {"phone_indexed", jsonOrNull(phoneIndexed)},
        {"branch_name", jsonOrNull(branchName)},
        {"pos_name", jsonOrNull(posName)},
        {"amount", amount},
        {"currency", ::toJson(currency)},
        {"method", ::toJson(method)},
        {"status", ::toJson(status)},
        {"is_completed", isCompleted},
        {"created_at", ::toJson(createdAt.toIsoString())},
        {"updated_at", ::toJson(updatedAt.toIsoString())},
        {"completed_at", jsonOrNull(completedAt)},
        {"order_ready_sms_sent_at", jsonOrNull(orderReadySmsSentAt)},
        {"customer_notification_mode", ::toJson(customerNotificationMode)},
        {"progress_ready_item_numbers", jsonOrNull(progressReadyItemNumbers)},
        {"progress_sms_sent_at", jsonOrNull(progressSmsSentAt)},
        {"items", jsonList(items)},
    };
    if (rawJson)
        json["raw_json"] = *rawJson;
    return json;
}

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

std::optional<QString> Order::phoneNumber() const {
    return orderPhoneNumber(phoneIndexed, customerPhone, customerName);
}

QDebug operator<<(QDebug debug, const Order &order) {
    return debugRecord(debug, "Order", order.toJson());
}
