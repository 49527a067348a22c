/*
 * Carries an order between its intake and stored forms, field by field. On the way in,
 * fromRukOrder chooses the order key, storedStatus folds status and flags into one of three texts,
 * and toOrderItem turns each line into a stored item, with itemMetadata packing what has no
 * column. On the way back, toRukOrder unfolds the status and toRukItem unpacks the metadata. The
 * metadata keys written by the one and read by the other have to stay the same.
 */
#include "order_adapter.h"

#include "intake_object.h"
#include "record_json.h"
#include "stored_object.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString readyStatus = u"ready"_s;
const QString deliveredStatus = u"delivered"_s;
const QString waitingForPickup = u"waiting_for_pickup"_s;

// The ready test comes first: an order waiting at the counter is ready even when marked delivered.
QString storedStatus(const RukOrder &order) {
    // Status "delivered" with isReadyForPickup set gives "ready"; with the flag clear it gives
    // "delivered".
    if (order.status == waitingForPickup || order.isReadyForPickup)
        return readyStatus;
    // The completed flag is enough by itself, whatever other text the status holds.
    if (order.status == deliveredStatus || order.isCompleted)
        return deliveredStatus;
    // Other status texts, and none at all, end up here, so the stored status does not tell them
    // apart.
    return u"preparing"_s;
}

// The seven keys of the initial list are present for each item, with null for a missing text.
// "rukPrinted" is spelled unlike its neighbours, and toRukItem looks it up in that spelling.
Json itemMetadata(const RukItem &item) {
    Json metadata = {
        {"description", jsonOrNull(item.descriptionEn)},
        {"price_selector", jsonOrNull(item.priceSelector)},
        {"comment", jsonOrNull(item.comment)},
        {"mandatory_questions", jsonList(item.mandatory)},
        {"optional_questions", jsonList(item.optional)},
        {"ingredients", jsonList(item.ingredients)},
        {"rukPrinted", item.rukPrinted},
    };
    // The message keys are left out when there is no value, the same form
    // OrderItemNotificationMetadata::withStatus keeps. They repeat what toOrderItem puts in the
    // item's own fields, and toRukItem reads only those fields.
    if (item.customerSmsStatus)
        metadata["customer_sms_status"] = toJson(*item.customerSmsStatus);
    if (item.customerSmsSentAt)
        metadata["customer_sms_sent_at"] = toJson(item.customerSmsSentAt->toIsoString());
    if (item.customerSmsFailedAt)
        metadata["customer_sms_failed_at"] = toJson(item.customerSmsFailedAt->toIsoString());
    return metadata;
}

// The line's orderId receives the order key, not the intake order id, so lines of an order without
// an order id still point to the invoice id that serves as its key. readyAt and routingName are
// not set here.
OrderItem toOrderItem(const RukItem &item, qint64 itemNumber, const QString &orderKey,
                      const DateTime &createdAt) {
    return {
        .id = OrderItem::generateId(orderKey, itemNumber),
        .orderId = orderKey,
        .itemNumber = itemNumber,
        .itemCode = item.id,
        .name = item.name,
        .quantity = item.quantity,
        .price = item.price,
        .isReady = item.isReady,
        .createdAt = createdAt,
        .metadata = itemMetadata(item),
        .customerSmsStatus = item.customerSmsStatus,
        .customerSmsSentAt = item.customerSmsSentAt,
        .customerSmsFailedAt = item.customerSmsFailedAt,
    };
}

RukItem toRukItem(const OrderItem &item) {
    // Lets an item without metadata go through the same reads as one with it. Being a named const
    // object, it also lets the conditional below bind a reference instead of copying the metadata.
    static const Json noMetadata = Json::object();
    const Json &metadata = item.metadata ? *item.metadata : noMetadata;
    const StoredObject in(metadata, "Item metadata");
    // The intake id is the item code; the generated stored id is not carried over, as fromRukOrder
    // builds it again from the order key and the item number.
    return {
        .id = item.itemCode,
        .name = item.name,
        .quantity = item.quantity,
        .price = item.price,
        .descriptionEn = in.optionalText("description"),
        .priceSelector = in.optionalText("price_selector"),
        .comment = in.optionalText("comment"),
        .mandatory = readObjectList(metadata, "mandatory_questions", Question::fromJson),
        .optional = readObjectList(metadata, "optional_questions", Question::fromJson),
        .ingredients = readObjectList(metadata, "ingredients", Ingredient::fromJson),
        .isReady = item.isReady,
        .rukPrinted = IntakeObject(metadata, "Item metadata").flag("rukPrinted"),
        .itemNumber = item.itemNumber,
        .customerSmsStatus = item.customerSmsStatus,
        .customerSmsSentAt = item.customerSmsSentAt,
        .customerSmsFailedAt = item.customerSmsFailedAt,
    };
}

} // namespace

QString OrderAdapter::orderKey(const RukOrder &order) {
    return order.orderId.isEmpty() ? order.invoiceId : order.orderId;
}

Order OrderAdapter::fromRukOrder(const RukOrder &order) {
    const DateTime now = DateTime::currentLocal();
    const QString key = orderKey(order);
    QList<OrderItem> items;
    items.reserve(order.items.size());
    // The size is read before the append, so the third line without a number gets 3. Given numbers
    // are not skipped: if the first line carries 2 and the second none, the second also gets 1 + 1
    // = 2.
    for (const RukItem &item : order.items)
        items.append(toOrderItem(item, item.itemNumber.value_or(items.size() + 1), key, order.addedAt));
    // Status and isCompleted are stored separately and need not agree: a completed order still
    // waiting for pickup is stored as "ready" with isCompleted true.
    return {
        .id = key,
        .orderId = order.orderId,
        .invoiceId = order.invoiceId,
        .malvoId = order.malvoId,
        .customerName = order.customerName,
        .customerPhone = order.customerPhone,
        .phoneIndexed = order.phoneIndexed,
        .branchName = order.branchName,
        .posName = order.posName,
        .amount = order.amount,
        .currency = order.currency,
        .method = order.method,
        .status = storedStatus(order),
        .isCompleted = order.isCompleted,
        .createdAt = order.addedAt,
        .updatedAt = now,
        .completedAt = order.completedAt,
        .orderReadySmsSentAt = order.orderReadySmsSentAt,
        .customerNotificationMode = order.customerNotificationMode,
        .progressReadyItemNumbers = order.progressReadyItemNumbers,
        .progressSmsSentAt = order.progressSmsSentAt,
        .isRestored = order.isRestored,
        .items = items,
        .rawJson = order.toJson(),
    };
}

RukOrder OrderAdapter::toRukOrder(const Order &order) {
    QList<RukItem> items;
    items.reserve(order.items.size());
    for (const OrderItem &item : order.items)
        items.append(toRukItem(item));
    // Ready sets both the flag and the status text below, either of which storedStatus turns back
    // into "ready". A preparing order gets no status, so it converts back to "preparing" only
    // while isCompleted is false.
    const bool ready = order.status == readyStatus;
    // The stored form keeps one creation time, which fills all three intake times. A missing
    // malvoId, branch or point of sale name becomes an empty text, so converting back yields an
    // empty text and not none.
    return {
        .malvoId = order.malvoId.value_or(QString()),
        .docType = u"order"_s,
        .invoiceId = order.invoiceId,
        .orderId = order.orderId,
        .customerName = order.customerName,
        .customerPhone = order.customerPhone,
        .phoneIndexed = order.phoneIndexed,
        .branchName = order.branchName.value_or(QString()),
        .posName = order.posName.value_or(QString()),
        .currency = order.currency,
        .amount = order.amount,
        .items = items,
        .method = order.method,
        .onlineUtc = order.createdAt,
        .offlineUtc = order.createdAt,
        .addedAt = order.createdAt,
        .isCompleted = order.isCompleted,
        .completedAt = order.completedAt,
        .isReadyForPickup = ready,
        .status = ready                             ? std::optional(waitingForPickup)
                  : order.status == deliveredStatus ? std::optional(deliveredStatus)
                                                    : std::nullopt,
        .orderReadySmsSentAt = order.orderReadySmsSentAt,
        .customerNotificationMode = order.customerNotificationMode,
        .progressReadyItemNumbers = order.progressReadyItemNumbers,
        .progressSmsSentAt = order.progressSmsSentAt,
        .isRestored = order.isRestored,
    };
}
