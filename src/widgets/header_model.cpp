#include "header_model.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<int> noneWhenZero(int count) {
    return count > 0 ? std::optional<int>(count) : std::nullopt;
}

QString countText(const std::optional<int> &count) {
    return count ? QString::number(*count) : u"none"_s;
}

} // namespace

bool HeaderModel::isDelivered(const RukOrder &order) {
    return order.status == u"delivered"_s;
}

bool HeaderModel::isReadyForPickup(const RukOrder &order) {
    return order.isReadyForPickup || order.status == u"waiting_for_pickup"_s ||
           (order.isCompleted && !isDelivered(order));
}

void HeaderModel::countTickets(bool controllerLoaded, const QList<RukOrder> &orders) {
    int ready = 0;
    int open = 0;
    if (controllerLoaded) {
        for (const RukOrder &order : orders) {
            if (isDelivered(order))
                continue;
            ++(isReadyForPickup(order) ? ready : open);
        }
    }
    readyCount = noneWhenZero(ready);
    openCount = noneWhenZero(open);
}

QDebug operator<<(QDebug debug, const HeaderModel &model) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "HeaderModel(" << model.title << ", db " << model.isDbHealthy << ", status screen "
                    << model.isStatusScreenActive << ", ready " << countText(model.readyCount) << ", open "
                    << countText(model.openCount) << ')';
    return debug;
}
