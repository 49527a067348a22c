#pragma once

#include "models/ruk_order.h"

#include <QCoroTask>

#include <memory>

class ScreenSettingsService;

// Forwards each new order to the external ordering endpoint while the settings switch forwarding on and
// give the endpoint's address and key; the chain and store ids go along when they are set. The settings
// are read anew for every order, so a change takes effect with the next one.
class OrderForwardingService {
public:
    explicit OrderForwardingService(std::shared_ptr<const ScreenSettingsService> settings);

    // Never fails: failures are written to the console (and by the client to the application log).
    QCoro::Task<> forward(RukOrder order) const;

private:
    const std::shared_ptr<const ScreenSettingsService> _settings;
};
