/*
 * Gives the primary button's state a readable debug form; a new kind needs its own case in toText,
 * or it prints as empty.
 */
#include "order_primary_action_state.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

QString toText(OrderPrimaryActionKind kind) {
    switch (kind) {
    case OrderPrimaryActionKind::finalFlow:
        return u"OrderPrimaryActionKind.finalFlow"_s;
    }
    return QString();
}

QDebug operator<<(QDebug debug, const OrderPrimaryActionState &state) {
    // Restores the caller's spacing, which nospace changes.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OrderPrimaryActionState(" << toText(state.kind) << ", visible " << state.visible
                    << ", enabled " << state.enabled << ')';
    return debug;
}
