/*
 * Turns a ticket into the texts and colours that the enlarged view shows, without touching a
 * widget. The build step copies what it needs from the ticket, takes its labels from the catalogue
 * and leaves out the information rows that have no value. The primary-action state is passed
 * through unchanged.
 */
#include "focused_order_overlay_model.h"

#include "l10n/app_localizations.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

// An absent text and an empty one count the same; a text of blanks only still counts as text.
bool hasText(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

} // namespace

QString FocusedOrderOverlayModel::ticketKeyOf(const RukOrder &order) {
    return order.orderId.isEmpty() ? order.invoiceId : order.orderId;
}

// The last return has no condition, so an empty or unknown method gets the dine-in chip too. The
// takeaway text is fixed here and does not follow the catalogue.
OverlayMethodChip FocusedOrderOverlayModel::methodChip(const QString &method,
                                                       const AppLocalizations &labels) {
    if (method == u"delivery"_s)
        return {labels.delivery(), QColor(0xF44336), Icons::deliveryDining};
    if (method == u"takeaway"_s)
        return {u"טייקאווי"_s, QColor(0xFF9800), Icons::shoppingBag};
    return {labels.dineIn(), QColor(0x2196F3), Icons::restaurant};
}

FocusedOrderOverlayModel FocusedOrderOverlayModel::build(const RukOrder &order,
                                                         const OrderPrimaryActionState &primary,
                                                         const AppLocalizations &labels) {
    FocusedOrderOverlayModel model;
    model.title = u"קוז #"_s + order.invoiceId;
    // The catalogue's labels end in their colon already.
    if (hasText(order.posName))
        model.infoRows.append({u"terminal"_s, labels.terminalLabel(), *order.posName});
    if (hasText(order.branchName))
        model.infoRows.append({u"branch"_s, labels.branchLabel(), *order.branchName});
    if (order.worker && !order.worker->name.isEmpty())
        model.infoRows.append({u"cashier"_s, labels.cashierLabel(), order.worker->name});
    if (hasText(order.customerName))
        model.infoRows.append({u"customer"_s, labels.customerLabel(), *order.customerName});
    // The number is fetched once, so the value tested is the value shown.
    if (const std::optional<QString> phone = order.phoneNumber(); hasText(phone))
        model.infoRows.append({u"phone"_s, labels.phoneLabel(), *phone});
    // The value shown is the catalogue's word for the app, not the ticket's source text. This
    // label gets its colon here, unlike those above.
    if (order.source == u"INMANAGE"_s)
        model.infoRows.append({u"source"_s, labels.source() + u":"_s, labels.app()});
    // Tested here because methodChip would turn an empty method into the dine-in chip; the
    // optional stays unset instead.
    if (!order.method.isEmpty())
        model.method = methodChip(order.method, labels);
    model.itemsHeading = labels.items() + u":"_s;
    model.ticketKey = ticketKeyOf(order);
    model.primary = primary;
    return model;
}

QDebug operator<<(QDebug debug, const OverlayInfoRow &row) {
    // Puts the caller's spacing back on return, since nospace() changes the stream itself.
    QDebugStateSaver saver(debug);
    debug.nospace() << "OverlayInfoRow(" << row.key << ", " << row.label << ", " << row.value << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const OverlayMethodChip &chip) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "OverlayMethodChip(" << chip.text << ", " << chip.color.name() << ", "
                    << chip.icon.name << ')';
    return debug;
}
