#pragma once

#include "models/order.h"

#include <QCoroTask>
#include <QString>

// Sends a customer message for a stored order through whichever SMS gateway the settings choose.
// Each answer is true only when the gateway accepted the message; a refusal, a missing phone number or
// messages switched off give false. A failure of the settings or of a gateway client is thrown and
// reaches the caller.
class OrderSmsSender {
public:
    virtual ~OrderSmsSender() = default;

    // The configured "ready" message for the order.
    virtual QCoro::Task<bool> sendFinalReadyNotification(Order order) = 0;
    // The given text: a progress message, or the message for one ready item.
    virtual QCoro::Task<bool> sendProgressUpdate(QString message, Order order) = 0;
};
