#include "ready_for_pickup_handler.h"

#include "utils/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<> saveBothInTurn(RukOrder marked, ReadyForPickupHandler::SaveOrder onOrderUpdated,
                             ReadyForPickupHandler::SaveOrder onReadyForPickup) {
    try {
        co_await onOrderUpdated(marked);
    } catch (const std::exception &error) {
        console(u"RukCard: Error saving order before ready for pickup: "_s + errorText(error));
    } catch (...) {
        console(u"RukCard: Error saving order before ready for pickup: Exception: unknown error"_s);
    }
    // Awaited here so both callbacks live until their saves end; nobody outside waits for this chain,
    // and its failure reaches the console through the detach that started it.
    co_await onReadyForPickup(marked);
}

} // namespace

void ReadyForPickupHandler::handleReadyForPickup(
    const RukOrder &order, SaveOrder onOrderUpdated, SaveOrder onReadyForPickup,
    const std::function<void(const RukOrder &)> &onLocalUpdate) const {
    const RukOrder marked = order.copyWith({
        .completedAt = DateTime::currentLocal(),
        .isCompleted = true,
        .isReadyForPickup = true,
        .status = QStringLiteral("waiting_for_pickup"),
    });
    onLocalUpdate(marked);
    detach(saveBothInTurn(marked, std::move(onOrderUpdated), std::move(onReadyForPickup)),
           u"RukCard: Error saving order ready for pickup: "_s);
}
