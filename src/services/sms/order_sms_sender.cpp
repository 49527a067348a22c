/*
 * Turns a stored order into one customer SMS through the gateway the settings name. Each public
 * send passes the shared state to a static coroutine, which checks the phone and the message
 * switch, reads the provider, builds that gateway's configuration and awaits its client. A builder
 * that yields nothing lets control fall through to the configuration entry at the end, while an
 * unknown provider returns before it. The settings are asked again for each message; nothing read
 * is kept between sends.
 */
#include "order_sms_sender.h"

#include "models/order_adapter.h"
#include "services/sms/activetrail_bundled_certs.h"
#include "settings/screen_settings_service.h"
#include "utils/await_all.h"
#include "utils/blanks.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared with the stored text case by case and untrimmed: "ActiveTrail" matches neither name and
// ends in the branch that returns false without an entry.
const QString activeTrailProvider = u"activetrail"_s;
const QString messengerProvider = u"messenger"_s;

// An empty setting means "not set". Blanks are not empty, so a text of one space comes back as a
// value unless the caller trims it first.
std::optional<QString> unlessEmpty(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The stored category by its upper-case text; anything else is an order message.
MessageCategory categoryOf(const QString &stored) {
    // Upper-casing makes "Marketing" and "marketing" equal. Nothing is trimmed, so " marketing"
    // with a leading space becomes an order message, as an empty setting does.
    const QString upper = stored.toUpper();
    if (upper == u"NOTIFICATION"_s)
        return MessageCategory::notification;
    if (upper == u"MARKETING"_s)
        return MessageCategory::marketing;
    return MessageCategory::order;
}

} // namespace

struct DefaultOrderSmsSender::State {
    const std::shared_ptr<const ScreenSettingsService> settings;
};

DefaultOrderSmsSender::DefaultOrderSmsSender(std::shared_ptr<const ScreenSettingsService> settings)
    : _state(std::make_shared<State>(State{.settings = std::move(settings)})) {
    Q_ASSERT(_state->settings);
}

DefaultOrderSmsSender::~DefaultOrderSmsSender() = default;

QCoro::Task<std::optional<QString>> DefaultOrderSmsSender::_phoneIfMessagesOn(std::shared_ptr<State> state,
                                                                              Order order) {
    // The phone is tested before the switch, so an order without one costs no settings read. A
    // number made of blanks is not empty and goes on to the gateway client.
    const std::optional<QString> phone = order.phoneNumber();
    if (!phone || phone->isEmpty())
        co_return std::nullopt;
    if (!co_await state->settings->getSmsTemplateSendWhenReady())
        co_return std::nullopt;
    co_return phone;
}

QCoro::Task<std::optional<QString>>
DefaultOrderSmsSender::_messengerCustomerId(std::shared_ptr<State> state) {
    const QString customerId = co_await state->settings->getMessengerSmsCustomerId();
    co_return unlessEmpty(customerId);
}

QCoro::Task<bool> DefaultOrderSmsSender::sendFinalReadyNotification(Order order) {
    // This is no coroutine itself: it copies the shared pointer and moves the order into the
    // static one's frame. After that the running send has no use for this object, which may then
    // be destroyed.
    return _sendFinalReadyNotification(_state, std::move(order));
}

QCoro::Task<bool> DefaultOrderSmsSender::sendProgressUpdate(QString message, Order order) {
    return _sendProgressUpdate(_state, std::move(message), std::move(order));
}

QCoro::Task<bool> DefaultOrderSmsSender::_sendFinalReadyNotification(std::shared_ptr<State> state,
                                                                     Order order) {
    // Only the presence of a phone matters here; the client takes the number from the converted
    // order passed to it below.
    if (!co_await _phoneIfMessagesOn(state, order))
        co_return false;
    const QString provider = co_await state->settings->getSmsProvider();
    const QString templateText = co_await state->settings->getSmsTemplate();
    // The switch is set to true without a second read because _phoneIfMessagesOn has just found it
    // on.
    const SmsTemplateConfig smsTemplate{.sendWhenReady = true, .templateText = templateText};
    const RukOrder display = OrderAdapter::toRukOrder(order);
    if (provider == activeTrailProvider) {
        // With no configuration, control leaves the whole chain and reaches the error entry below.
        // A branch that can send must therefore co_return its client's answer, or a message
        // already sent would also be logged as a missing configuration.
        if (const std::optional<ActiveTrailSmsConfig> config = co_await _buildActiveTrailConfig(state)) {
            co_return co_await ActiveTrailSmsService::sendOrderReadySms(*config, ApiLogService(), display,
                                                                        LogService(), smsTemplate);
        }
    } else if (provider == messengerProvider) {
        if (const std::optional<MessengerSmsConfig> config = co_await _buildMessengerConfig(state)) {
            // Read only once the configuration is known to be usable; a missing customer id does
            // not stop the send.
            const std::optional<QString> customerId = co_await _messengerCustomerId(state);
            co_return co_await MessengerSmsService::sendOrderReadySms(*config, customerId, ApiLogService(),
                                                                      display, LogService(), smsTemplate);
        }
    } else {
        co_return false;
    }
    _logProviderConfigError(order.invoiceId, provider);
    co_return false;
}

QCoro::Task<bool> DefaultOrderSmsSender::_sendProgressUpdate(std::shared_ptr<State> state, QString message,
                                                             Order order) {
    // Unlike the ready message, the custom sends take the number as an argument of its own, so the
    // value is kept here.
    const std::optional<QString> phone = co_await _phoneIfMessagesOn(state, order);
    if (!phone)
        co_return false;
    const QString provider = co_await state->settings->getSmsProvider();
    if (provider == activeTrailProvider) {
        if (const std::optional<ActiveTrailSmsConfig> config = co_await _buildActiveTrailConfig(state)) {
            // For invoice id 1042 the first argument is "Order Update - 1042", while the bare id
            // is passed separately as well.
            co_return co_await ActiveTrailSmsService::sendCustomSms(u"Order Update - "_s + order.invoiceId,
                                                                    *config, ApiLogService(), message,
                                                                    order.invoiceId, *phone, LogService());
        }
    } else if (provider == messengerProvider) {
        if (const std::optional<MessengerSmsConfig> config = co_await _buildMessengerConfig(state)) {
            const std::optional<QString> customerId = co_await _messengerCustomerId(state);
            co_return co_await MessengerSmsService::sendCustomSms(
                order.branchName, *config, customerId, order.customerName, ApiLogService(), message,
                order.invoiceId, *phone, LogService());
        }
    } else {
        co_return false;
    }
    _logProviderConfigError(order.invoiceId, provider);
    co_return false;
}

QCoro::Task<std::optional<ActiveTrailSmsConfig>>
DefaultOrderSmsSender::_buildActiveTrailConfig(std::shared_ptr<State> state) {
    // The reference stays valid across every suspension because the state parameter lives in this
    // coroutine's frame and owns a share of the service.
    const ScreenSettingsService &settings = *state->settings;
    // Awaited alone before the other reads, so a gateway that is switched off costs one read and
    // loads no certificates.
    if (!co_await settings.getActiveTrailSmsEnabled())
        co_return std::nullopt;
    // Every read starts at once, so the configuration costs one wait on the settings, not ten.
    QString baseUrl;
    QString authHeader;
    QString storedFromName;
    std::optional<int> profileId;
    QString campaignPrefix;
    QString unsubscribeText;
    bool canUnsubscribe = false;
    bool allowInsecureSsl = false;
    std::optional<QByteArray> caCertBytes;
    // Each read writes into one of the variables above, which sit in the coroutine frame and keep
    // their addresses while it is suspended. They are declared before this vector, so they are
    // destroyed after the tasks that refer to them. None may be used until awaitAll has returned.
    std::vector<QCoro::Task<>> reads;
    reads.push_back(awaitInto(settings.getActiveTrailSmsBaseUrl(), baseUrl));
    reads.push_back(awaitInto(settings.getActiveTrailSmsAuthHeader(), authHeader));
    reads.push_back(awaitInto(settings.getActiveTrailSmsFromName(), storedFromName));
    reads.push_back(awaitInto(settings.getActiveTrailSmsProfileId(), profileId));
    reads.push_back(awaitInto(settings.getActiveTrailSmsCampaignPrefix(), campaignPrefix));
    reads.push_back(awaitInto(settings.getActiveTrailSmsUnsubscribeText(), unsubscribeText));
    reads.push_back(awaitInto(settings.getActiveTrailSmsCanUnsubscribe(), canUnsubscribe));
    reads.push_back(awaitInto(settings.getActiveTrailAllowInsecureSsl(), allowInsecureSsl));
    reads.push_back(awaitInto(loadBundledActiveTrailCerts(), caCertBytes));
    co_await awaitAll(reads);
    // A stored name of blanks counts as none, and "Shop " is passed on as "Shop". Either a name or
    // a profile id is enough; the base URL and the authorisation header play no part in this
    // decision.
    const std::optional<QString> fromName = unlessEmpty(trimBlanks(storedFromName));
    if (!fromName && !profileId)
        co_return std::nullopt;
    co_return ActiveTrailSmsConfig{.enabled = true,
                                   .baseUrl = baseUrl,
                                   .authHeader = authHeader,
                                   .fromName = fromName,
                                   .smsSendingProfileId = profileId,
                                   .campaignPrefix = campaignPrefix,
                                   .unsubscribeText = unlessEmpty(unsubscribeText),
                                   .canUnsubscribe = canUnsubscribe,
                                   .allowInsecureSsl = allowInsecureSsl,
                                   .caCertBytes = std::move(caCertBytes)};
}

QCoro::Task<std::optional<MessengerSmsConfig>>
DefaultOrderSmsSender::_buildMessengerConfig(std::shared_ptr<State> state) {
    const ScreenSettingsService &settings = *state->settings;
    if (!co_await settings.getMessengerSmsEnabled())
        co_return std::nullopt;
    QString baseUrl;
    // Only a place for the read to write to; the stored port replaces it before the configuration
    // is built.
    int port = 0;
    QString sender;
    QString branchId;
    QString branchGroupId;
    QString parentBranchId;
    QString category;
    bool shouldNotSaveRecord = false;
    std::vector<QCoro::Task<>> reads;
    reads.push_back(awaitInto(settings.getMessengerSmsBaseUrl(), baseUrl));
    reads.push_back(awaitInto(settings.getMessengerSmsPort(), port));
    reads.push_back(awaitInto(settings.getMessengerSmsSender(), sender));
    reads.push_back(awaitInto(settings.getMessengerSmsBranchId(), branchId));
    reads.push_back(awaitInto(settings.getMessengerSmsBranchGroupId(), branchGroupId));
    reads.push_back(awaitInto(settings.getMessengerSmsParentBranchId(), parentBranchId));
    reads.push_back(awaitInto(settings.getMessengerSmsCategory(), category));
    reads.push_back(awaitInto(settings.getMessengerSmsShouldNotSaveRecord(), shouldNotSaveRecord));
    co_await awaitAll(reads);
    // Not trimmed: an id of blanks is the user's to see rejected by the gateway.
    if (branchId.isEmpty() || parentBranchId.isEmpty())
        co_return std::nullopt;
    // An empty sender or branch group id becomes none, while the two required ids go in as stored,
    // placeholders included. The port and base URL are copied unchanged, and validate() is not
    // called here.
    co_return MessengerSmsConfig{.enabled = true,
                                 .baseUrl = baseUrl,
                                 .port = port,
                                 .sender = unlessEmpty(sender),
                                 .branchId = branchId,
                                 .branchGroupId = unlessEmpty(branchGroupId),
                                 .parentBranchId = parentBranchId,
                                 .category = categoryOf(category),
                                 .shouldNotSaveRecord = shouldNotSaveRecord};
}

void DefaultOrderSmsSender::_logProviderConfigError(const QString &invoiceId, const QString &provider) {
    // The provider tells which gateway's settings to look at; the customer's phone stays out of
    // the entry.
    const Json details = {{"orderId", toJson(invoiceId)}, {"provider", toJson(provider)}};
    LogService().addLog(u"error"_s, u"SMS configuration missing for order "_s + invoiceId,
                        dumpJsonText(details), u"sms"_s);
}
