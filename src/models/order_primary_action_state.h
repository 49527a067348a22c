#pragma once

#include <QString>

class QDebug;

// What a ticket's primary button does; closing the order as delivered is the only action so far.
enum class OrderPrimaryActionKind { finalFlow };

// "OrderPrimaryActionKind.finalFlow"
QString toText(OrderPrimaryActionKind kind);

// The primary button of a ticket: shown only when visible, reacting to presses only when enabled
// (otherwise greyed out).
struct OrderPrimaryActionState {
    OrderPrimaryActionKind kind = OrderPrimaryActionKind::finalFlow;
    bool visible = false;
    bool enabled = false;

    friend bool operator==(const OrderPrimaryActionState &, const OrderPrimaryActionState &) = default;
};

QDebug operator<<(QDebug debug, const OrderPrimaryActionState &state);
