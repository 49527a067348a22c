#pragma once

#include "models/order_primary_action_state.h"
#include "models/ruk_order.h"
#include "widgets/kit/icons.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;
class QDebug;

// One information row of the enlarged ticket: its label with the colon and its value.
struct OverlayInfoRow {
    // "terminal", "branch", "cashier", "customer", "phone", "source": names the row's widgets.
    QString key{};
    QString label{};
    QString value{};

    friend bool operator==(const OverlayInfoRow &, const OverlayInfoRow &) = default;
};

// The service method as a chip: exactly "delivery" red, exactly "takeaway" orange, any other text
// the blue dine-in chip (letter case counts).
struct OverlayMethodChip {
    QString text{};
    QColor color{};
    IconGlyph icon{};

    friend bool operator==(const OverlayMethodChip &, const OverlayMethodChip &) = default;
};

// Every text of the enlarged ticket's frame, header and body above and below the item cards. A pure
// value built from the ticket, the primary-action state and the UI catalogue.
struct FocusedOrderOverlayModel {
    QString title{};
    QList<OverlayInfoRow> infoRows{};
    std::optional<OverlayMethodChip> method{};
    QString itemsHeading{};
    QString ticketKey{};
    OrderPrimaryActionState primary{};

    static FocusedOrderOverlayModel build(const RukOrder &order, const OrderPrimaryActionState &primary,
                                          const AppLocalizations &labels);
    // The order id, else the invoice id.
    static QString ticketKeyOf(const RukOrder &order);
    static OverlayMethodChip methodChip(const QString &method, const AppLocalizations &labels);

    friend bool operator==(const FocusedOrderOverlayModel &, const FocusedOrderOverlayModel &) = default;
};

QDebug operator<<(QDebug debug, const OverlayInfoRow &row);
QDebug operator<<(QDebug debug, const OverlayMethodChip &chip);
