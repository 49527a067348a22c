/*
 * Reads an order ticket from either intake format, writes it in the older one, and derives the
 * phone, the preparation lines and the primary action from it. RukOrder::fromJson wraps the JSON
 * in an IntakeObject and picks a reader by key. Each reader fills the fields, calls
 * readTicketState, and ends with applyPhoneRule, which needs the source, both phones and the
 * customer's name already set. The lines come from RukItem's readers, and an error in one of them
 * stops the whole order.
 */
#include "ruk_order.h"

#include "intake_object.h"
#include "order_customer_notification_mode.h"
#include "record_changes.h"
#include "record_json.h"
#include "utils/intake_values.h"
#include "utils/phone_extraction.h"

#include <algorithm>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isNonEmpty(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

// Indexed orders keep the phone only as the indexed phone; others drop empty phones. A phone found in
// the customer's name fills in when neither is known.
void applyPhoneRule(RukOrder &order) {
    // Without a source, a non-empty indexed phone alone makes the order indexed. The source test
    // is on the optional, so a source that is present but empty still counts as one.
    const bool indexed = order.source == u"INMANAGE"_s || (isNonEmpty(order.phoneIndexed) && !order.source);
    if (indexed) {
        if (!isNonEmpty(order.phoneIndexed))
            order.phoneIndexed = isNonEmpty(order.customerPhone) ? order.customerPhone : std::nullopt;
        // Has to follow the copy above, or an indexed order that gave only a customer phone would
        // lose it.
        order.customerPhone.reset();
    } else {
        if (!isNonEmpty(order.customerPhone))
            order.customerPhone.reset();
        if (!isNonEmpty(order.phoneIndexed))
            order.phoneIndexed.reset();
    }
    // The name is searched only when both phones are empty after the rule, so it never overrides a
    // given number.
    if (isNonEmpty(order.phoneIndexed) || isNonEmpty(order.customerPhone) || !isNonEmpty(order.customerName))
        return;
    // Both arms are fields of the same type, so the assignment lands in the chosen one and the
    // number found obeys the same indexed rule.
    if (const auto phone = extractPhoneFromText(order.customerName))
        (indexed ? order.phoneIndexed : order.customerPhone) = phone;
}

// The clock is read only when the order gives no time of its own.
DateTime timeOrNow(const std::optional<DateTime> &time) {
    return time ? *time : DateTime::currentLocal();
}

// The keys both formats share, written by the display rather than the point of sale.
void readTicketState(const IntakeObject &in, RukOrder &order) {
    order.isCompleted = in.flag("isCompleted");
    order.completedAt = in.time("completedAt");
    order.status = in.text("status");
    // The status alone is enough to mark the order ready, even with the flag false, so status must
    // be read before this line.
    order.isReadyForPickup = in.flag("isReadyForPickup") || order.status == u"waiting_for_pickup"_s;
    order.customerNotificationMode =
        OrderCustomerNotificationMode::normalize(in.text("customer_notification_mode"));
    order.progressReadyItemNumbers = in.text("progress_ready_item_numbers");
    order.progressSmsSentAt = in.time("progress_sms_sent_at");
}

RukOrder fromJsonOriginalFormat(const IntakeObject &in) {
    RukOrder order;
    // Each line picks its own format here, so an order in the older format may hold lines in the
    // newer one.
    order.items = readObjectList(in.json(), "order", RukItem::fromJson);
    // A worker of another kind is passed over without an error, and so is "sale" below.
    if (const Json *worker = in.value("worker"); worker && worker->is_object())
        order.worker = Worker::fromJson(*worker);
    order.source = in.text("source");
    order.customerPhone = in.text("customer_phone");
    order.phoneIndexed = in.text("phone_indexed");
    order.customerName = in.text("customer_name");
    order.malvoId = in.textOrEmpty("malvo_id");
    order.docType = in.textOrEmpty("doc_type");
    // Without an invoice id the order id stands in, so both fields then hold the same text.
    order.invoiceId = in.text("invoice_id").value_or(in.textOrEmpty("order_id"));
    order.orderId = in.textOrEmpty("order_id");
    order.globalOrderId = in.integer("global_order_id");
    order.dailyOrderId = in.integer("daily_order_id");
    order.branchName = in.text("branch_name");
    order.posName = in.text("pos_name");
    // The fallback is the field's own default from the struct, which stays when the JSON names no
    // currency.
    order.currency = in.text("currency").value_or(order.currency);
    order.amount = in.number("amount");
    order.igulAgorot = in.number("igulAgorot");
    order.method = in.textOrEmpty("method");
    if (const Json *sale = in.value("sale"); sale && sale->is_object())
        order.saleType = IntakeObject(*sale, "\"sale\"").textOrEmpty("type");
    order.onlineUtc = parseDate(in.text("online_utc"));
    order.offlineUtc = parseDate(in.text("offline_utc"));
    order.addedAt = timeOrNow(in.time("addedAt"));
    readTicketState(in, order);
    order.isRestored = in.flag("is_restored");
    applyPhoneRule(order);
    return order;
}

// "Date" is MMDDYYYY and "Time" HHMMSS, both local; any other length gives none.
std::optional<DateTime> newFormatTime(const IntakeObject &in) {
    const QString date = in.textOrEmpty("Date");
    const QString time = in.textOrEmpty("Time");
    // Keeps the fixed slices below within both texts; whether the characters form a real date is
    // left to DateTime::parse.
    if (date.size() != 8 || time.size() != 6)
        return std::nullopt;
    // "03152024" and "142530" become "2024-03-15 14:25:30".
    return DateTime::parse(date.sliced(4, 4) + u'-' + date.first(2) + u'-' + date.sliced(2, 2) + u' ' +
                           time.first(2) + u':' + time.sliced(2, 2) + u':' + time.sliced(4, 2));
}

RukOrder fromJsonNewFormat(const IntakeObject &in) {
    RukOrder order;
    order.docType = u"order"_s;
    order.onlineUtc = newFormatTime(in);
    order.offlineUtc = order.onlineUtc;
    // Uses the order's own time when "Date" and "Time" could be read, else the clock.
    order.addedAt = timeOrNow(order.onlineUtc);
    // Calls the newer reader directly, so a line lacking "Code", "Name" or "Price" is not tried as
    // an older one.
    order.items = readObjectList(in.json(), "Items", RukItem::fromJsonNewFormat);
    order.invoiceId = in.textOrEmpty("OrderNo");
    order.orderId = order.invoiceId;
    order.amount = in.number("Total");
    // Delivery wins when both flags are set, and neither flag means the order is eaten in place.
    order.method = in.flag("IsDelivery")   ? u"delivery"_s
                   : in.flag("IsTakeAway") ? u"takeaway"_s
                                           : u"inplace"_s;
    order.source = in.text("Source");
    order.customerPhone = in.text("CustomerPhone");
    order.phoneIndexed = in.text("PhoneIndexed");
    order.customerName = in.text("CustomerName");
    order.malvoId = in.textOrEmpty("Chain");
    order.branchName = in.text("Store");
    order.posName = in.text("Terminal");
    // The worker stays none unless a cashier is given; this format supplies only the name, so the
    // role is filled in here.
    if (const auto cashier = in.text("Cashier"))
        order.worker = Worker{.name = *cashier, .role = u"cashier"_s};
    readTicketState(in, order);
    applyPhoneRule(order);
    return order;
}

} // namespace

RukOrder RukOrder::fromJson(const Json &map) {
    const IntakeObject in(map, "An order");
    if (in.has("OrderNo") && in.has("Items"))
        return fromJsonNewFormat(in);
    return fromJsonOriginalFormat(in);
}

Json RukOrder::toJson() const {
    // addedAt is written even when it came from the clock, so a later read has a time to use
    // instead of taking a new one.
    return {
        {"malvo_id", ::toJson(malvoId)},
        {"doc_type", ::toJson(docType)},
        {"invoice_id", ::toJson(invoiceId)},
        {"order_id", ::toJson(orderId)},
        {"global_order_id", jsonOrNull(globalOrderId)},
        {"daily_order_id", jsonOrNull(dailyOrderId)},
        {"customer_name", jsonOrNull(customerName)},
        {"customer_phone", jsonOrNull(customerPhone)},
        {"phone_indexed", jsonOrNull(phoneIndexed)},
        {"source", jsonOrNull(source)},
        {"branch_name", jsonOrNull(branchName)},
        {"pos_name", jsonOrNull(posName)},
        {"currency", ::toJson(currency)},
        {"amount", amount},
        {"igulAgorot", igulAgorot},
        {"order", jsonList(items)},
        {"worker", worker ? worker->toJson() : Json()},
        {"method", ::toJson(method)},
        {"sale", {{"type", ::toJson(saleType)}}},
        {"online_utc", jsonOrNull(onlineUtc)},
        {"offline_utc", jsonOrNull(offlineUtc)},
        {"addedAt", ::toJson(addedAt.toIsoString())},
        {"isCompleted", isCompleted},
        {"completedAt", jsonOrNull(completedAt)},
        {"isReadyForPickup", isReadyForPickup},
        {"status", jsonOrNull(status)},
        {"customer_notification_mode", ::toJson(customerNotificationMode)},
        {"progress_ready_item_numbers", jsonOrNull(progressReadyItemNumbers)},
        {"progress_sms_sent_at", jsonOrNull(progressSmsSentAt)},
        {"is_restored", isRestored},
    };
}

RukOrder RukOrder::copyWith(const Changes &changes) const {
    // Only the given fields change, and the readers' rules do not run again: a new status
    // "waiting_for_pickup" leaves isReadyForPickup as it was, and a new phone is not sorted by
    // applyPhoneRule.
    RukOrder copy = *this;
    replaceIfGiven(copy.completedAt, changes.completedAt);
    replaceIfGiven(copy.customerPhone, changes.customerPhone);
    replaceIfGiven(copy.isCompleted, changes.isCompleted);
    replaceIfGiven(copy.isReadyForPickup, changes.isReadyForPickup);
    replaceIfGiven(copy.items, changes.items);
    replaceIfGiven(copy.phoneIndexed, changes.phoneIndexed);
    replaceIfGiven(copy.status, changes.status);
    return copy;
}

std::optional<QString> RukOrder::phoneNumber() const {
    // Worked out on each call from the current fields, so a copy with a changed phone gives the
    // new number.
    return orderPhoneNumber(phoneIndexed, customerPhone, customerName);
}

QList<RukItem> RukOrder::preparationItems() const {
    QList<RukItem> preparation;
    // A total that is not a number fails the test too.
    std::copy_if(items.begin(), items.end(), std::back_inserter(preparation),
                 [](const RukItem &item) { return item.totalPrice() >= 0; });
    return preparation;
}

OrderPrimaryActionState RukOrder::primaryActionState(bool allowCloseOrderWithoutReadyItems) const {
    const QList<RukItem> preparation = preparationItems();
    // The empty test matters because all_of is true for an empty list: an order holding nothing
    // but discounts would otherwise count as ready.
    const bool allReady =
        !preparation.isEmpty() &&
        std::all_of(preparation.begin(), preparation.end(), [](const RukItem &item) { return item.isReady; });
    const bool shown = allowCloseOrderWithoutReadyItems || allReady;
    // Visible and enabled move together, so the button is never shown greyed out. isCompleted
    // plays no part here.
    return {.kind = OrderPrimaryActionKind::finalFlow, .visible = shown, .enabled = shown};
}

QDebug operator<<(QDebug debug, const RukOrder &order) {
    return debugRecord(debug, "RukOrder", order.toJson());
}
