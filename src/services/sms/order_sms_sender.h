#pragma once

#include "models/order.h"
#include "services/sms/activetrail_sms_service.h"
#include "services/sms/messenger_sms_service.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class ScreenSettingsService;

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

// The program's sender: reads the SMS settings that the settings screen saves, gates every message on
// "sms_template_send_when_ready", picks the gateway named by "sms_provider" ("activetrail" or
// "messenger", exactly) and hands the message to that gateway's client with a fresh API log and
// application log. False without an entry for a missing phone, messages switched off or another
// provider; false with the "SMS configuration missing for order …" entry when the chosen gateway is off
// or incomplete; every other failure is the gateway client's to log. Nothing is caught here.
//
// It reads through the running system's settings service (attached to the orders database by its
// owner), so it opens nothing of its own. Main thread only; a send still running when the sender goes
// away runs to its end on what it shares with the sender.
class DefaultOrderSmsSender : public OrderSmsSender {
public:
    // The settings service may not be null.
    explicit DefaultOrderSmsSender(std::shared_ptr<const ScreenSettingsService> settings);
    ~DefaultOrderSmsSender() override;

    QCoro::Task<bool> sendFinalReadyNotification(Order order) override;
    QCoro::Task<bool> sendProgressUpdate(QString message, Order order) override;

private:
    friend struct DefaultOrderSmsSenderTestAccess;

    struct State;

    static QCoro::Task<bool> _sendFinalReadyNotification(std::shared_ptr<State> state, Order order);
    static QCoro::Task<bool> _sendProgressUpdate(std::shared_ptr<State> state, QString message, Order order);
    // The first gateway's configuration: none while it is off, or with neither a from name (trimmed)
    // nor a profile id.
    static QCoro::Task<std::optional<ActiveTrailSmsConfig>>
    _buildActiveTrailConfig(std::shared_ptr<State> state);
    // The second gateway's configuration: none while it is off, or with an empty branch or parent
    // branch id.
    static QCoro::Task<std::optional<MessengerSmsConfig>> _buildMessengerConfig(std::shared_ptr<State> state);
    // The "error" entry of source "sms" for a chosen gateway that cannot send.
    static void _logProviderConfigError(const QString &invoiceId, const QString &provider);

    // The stored order's phone when messages are on; none (and nothing read) without a phone.
    static QCoro::Task<std::optional<QString>> _phoneIfMessagesOn(std::shared_ptr<State> state, Order order);
    // "messenger_sms_customer_id", none when empty.
    static QCoro::Task<std::optional<QString>> _messengerCustomerId(std::shared_ptr<State> state);

    // Shared with every running send, which may outlive the sender.
    const std::shared_ptr<State> _state;
};
