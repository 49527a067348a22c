#pragma once

#include "models/order.h"
#include "services/sms/activetrail_sms_service.h"
#include "services/sms/messenger_sms_service.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class DatabaseService;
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
// Its settings service is attached to the orders database (a DatabaseService of its own, which shares
// the one connection) before its first read, once per sender, so a check that sends nothing never
// attaches. Main thread only; the owner keeps the sender alive until a send has finished.
class DefaultOrderSmsSender : public OrderSmsSender {
public:
    DefaultOrderSmsSender();
    ~DefaultOrderSmsSender() override;

    QCoro::Task<bool> sendFinalReadyNotification(Order order) override;
    QCoro::Task<bool> sendProgressUpdate(QString message, Order order) override;

private:
    friend struct DefaultOrderSmsSenderTestAccess;

    // The first gateway's configuration: none while it is off, or with neither a from name (trimmed)
    // nor a profile id.
    QCoro::Task<std::optional<ActiveTrailSmsConfig>> _buildActiveTrailConfig();
    // The second gateway's configuration: none while it is off, or with an empty branch or parent
    // branch id.
    QCoro::Task<std::optional<MessengerSmsConfig>> _buildMessengerConfig();
    // The "error" entry of source "sms" for a chosen gateway that cannot send.
    static void _logProviderConfigError(const QString &invoiceId, const QString &provider);

    // The stored order's phone when messages are on; none (and nothing attached) without a phone.
    QCoro::Task<std::optional<QString>> _phoneIfMessagesOn(const Order &order);
    QCoro::Task<> _attachSettings();
    // "messenger_sms_customer_id", none when empty.
    QCoro::Task<std::optional<QString>> _messengerCustomerId();

    const std::shared_ptr<DatabaseService> _database;
    const std::shared_ptr<ScreenSettingsService> _settings;
    bool _attached = false;
};
