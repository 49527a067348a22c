#include "order_rows.h"

#include "database/sql_json.h"
#include "models/customer_sms_status.h"
#include "models/order_customer_notification_mode.h"
#include "models/record_json.h"
#include "models/stored_object.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QString> isoText(const std::optional<DateTime> &time) {
    return time ? std::optional(time->toIsoString()) : std::nullopt;
}

void requireNumber(const Json &object, const char *key) {
    const Json *value = presentValue(object, key);
    if (!value)
        throw FormatError(u"\"%1\" is missing or null"_s.arg(QLatin1StringView(key)));
    if (!value->is_number())
        throwWrongKind(key, "a number", *value);
}

// The column's integer as the flag of the stored JSON form: true only for 1. A column that is not
// required may be null (false).
void integerToFlag(Json &object, const char *key, bool required) {
    const StoredObject in(object, "A row");
    if (required || in.value(key))
        object[key] = in.integer(key) == 1;
}

// The column's JSON text decoded in place; it must be a JSON object. Null stays null. The text's bytes
// are read where they stand, as a stored order's text is long.
void decodeJsonColumn(Json &object, const char *key) {
    const Json *column = presentValue(object, key);
    if (!column)
        return;
    if (!column->is_string())
        throwWrongKind(key, "a string", *column);
    const auto &text = column->get_ref<const std::string &>();
    Json decoded = parseJson(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    requireObject(decoded, key);
    object[key] = std::move(decoded);
}

// An items row in the stored JSON form of an item, without the message keys.
Json itemObject(const SqlRow &row) {
    Json object = jsonFromSqlRow(row);
    // The metadata is decoded first, so that a broken document is what the failure names.
    decodeJsonColumn(object, "metadata");
    integerToFlag(object, "is_ready", true);
    requireNumber(object, "price");
    return object;
}

// A metadata value as text and then as a time; a missing, empty or unreadable value gives none.
std::optional<DateTime> lenientTime(const Json &metadata, const char *key) {
    const Json *value = presentValue(metadata, key);
    return value ? parseDateTime(textForm(*value)) : std::nullopt;
}

Json isoOrNull(const std::optional<DateTime> &time) {
    return time ? toJson(time->toIsoString()) : Json();
}

// The message keys of the stored JSON form, taken from the item's metadata in the normalised forms its
// one writer (OrderItemNotificationMetadata::withStatus) would store, so that only those count as a
// message state.
void addMessageState(Json &item) {
    const Json *metadata = presentValue(item, "metadata");
    if (!metadata)
        return;
    const Json *status = presentValue(*metadata, "customer_sms_status");
    const std::optional<DateTime> sentAt = lenientTime(*metadata, "customer_sms_sent_at");
    const std::optional<DateTime> failedAt = lenientTime(*metadata, "customer_sms_failed_at");
    item["customer_sms_status"] =
        jsonOrNull(CustomerSmsStatus::normalize(status ? textForm(*status) : std::nullopt));
    item["customer_sms_sent_at"] = isoOrNull(sentAt);
    item["customer_sms_failed_at"] = isoOrNull(failedAt);
}

// The decoded JSON object of a column, taken out of the row's object (the key stays, as null), so that
// it moves into the record instead of being copied there.
std::optional<Json> takeObject(Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return std::exchange(*found, nullptr);
}

OrderItem itemMovingMetadata(Json object) {
    std::optional<Json> metadata = takeObject(object, "metadata");
    OrderItem item = OrderItem::fromJson(object);
    item.metadata = std::move(metadata);
    return item;
}

} // namespace

QString OrderRows::insertOrderSql() {
    return u"INSERT OR REPLACE INTO orders (id, order_id, invoice_id, malvo_id, customer_name, "
           u"customer_phone, phone_indexed, branch_name, pos_name, amount, currency, method, status, "
           u"is_completed, created_at, updated_at, completed_at, order_ready_sms_sent_at, "
           u"customer_notification_mode, progress_ready_item_numbers, progress_sms_sent_at, is_restored, "
           u"raw_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
}

QList<SqlValue> OrderRows::orderValues(const Order &order) {
    return {
        order.id,
        order.orderId,
        order.invoiceId,
        order.malvoId,
        order.customerName,
        order.customerPhone,
        order.phoneIndexed,
        order.branchName,
        order.posName,
        order.amount,
        order.currency,
        order.method,
        order.status,
        order.isCompleted,
        order.createdAt.toIsoString(),
        order.updatedAt.toIsoString(),
        isoText(order.completedAt),
        isoText(order.orderReadySmsSentAt),
        OrderCustomerNotificationMode::normalize(order.customerNotificationMode),
        order.progressReadyItemNumbers,
        isoText(order.progressSmsSentAt),
        order.isRestored,
        order.rawJson ? std::optional(dumpJsonText(*order.rawJson)) : std::nullopt,
    };
}

QString OrderRows::insertItemSql() {
    return u"INSERT OR REPLACE INTO items (id, order_id, item_number, item_code, name, quantity, price, "
           u"is_ready, ready_at, created_at, metadata, routing_name) "
           u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
}

QList<SqlValue> OrderRows::itemValues(const OrderItem &item, const std::optional<QString> &routingName) {
    return {
        item.id,
        item.orderId,
        item.itemNumber,
        item.itemCode,
        item.name,
        item.quantity,
        item.price,
        item.isReady,
        isoText(item.readyAt),
        item.createdAt.toIsoString(),
        item.metadata ? std::optional(dumpJsonText(*item.metadata)) : std::nullopt,
        routingName,
    };
}

Order OrderRows::toOrder(const SqlRow &row, QList<OrderItem> items) {
    Json object = jsonFromSqlRow(row);
    decodeJsonColumn(object, "raw_json");
    integerToFlag(object, "is_completed", true);
    integerToFlag(object, "is_restored", false);
    requireNumber(object, "amount");
    std::optional<Json> rawJson = takeObject(object, "raw_json");
    Order order = Order::fromJson(object);
    order.items = std::move(items);
    order.rawJson = std::move(rawJson);
    return order;
}

QString OrderRows::boardColumns() {
    return u"id, order_id, invoice_id, customer_name, status, created_at, updated_at, completed_at"_s;
}

Order OrderRows::toBoardOrder(const SqlRow &row) {
    const Json object = jsonFromSqlRow(row);
    const StoredObject in(object, "An order");
    Order order;
    order.id = in.text("id");
    order.orderId = in.text("order_id");
    order.invoiceId = in.text("invoice_id");
    order.customerName = in.optionalText("customer_name");
    order.status = in.text("status");
    order.createdAt = in.time("created_at");
    order.updatedAt = in.time("updated_at");
    order.completedAt = in.optionalTime("completed_at");
    return order;
}

QString OrderRows::historyColumns() {
    return u"id, order_id, invoice_id, customer_name, customer_phone, branch_name, amount, currency, "
           u"is_completed, created_at"_s;
}

OrderHistoryRow OrderRows::toHistoryRow(const SqlRow &row) {
    const Json object = jsonFromSqlRow(row);
    const StoredObject in(object, "An order");
    requireNumber(object, "amount");
    OrderHistoryRow line{.id = in.text("id"),
                         .orderId = in.text("order_id"),
                         .invoiceId = in.text("invoice_id"),
                         .customerName = in.optionalText("customer_name"),
                         .customerPhone = in.optionalText("customer_phone"),
                         .branchName = in.optionalText("branch_name"),
                         .amount = in.numberOr("amount", 0),
                         .currency = in.textOr("currency", Order().currency),
                         .isCompleted = in.integer("is_completed") == 1,
                         .createdAt = in.time("created_at")};
    line.lowerTexts();
    return line;
}

OrderItem OrderRows::toItem(const SqlRow &row) {
    Json object = itemObject(row);
    addMessageState(object);
    return itemMovingMetadata(std::move(object));
}

OrderItem OrderRows::toPlainItem(const SqlRow &row) {
    Json object = itemObject(row);
    object.erase("routing_name");
    return itemMovingMetadata(std::move(object));
}

QString OrderRows::describe(const SqlRow &row) {
    return dumpJsonText(jsonFromSqlRow(row));
}
