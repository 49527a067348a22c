#include "screen_settings_service.h"

using namespace Qt::Literals::StringLiterals;

ScreenSettingsService::ScreenSettingsService()
    : _settings(screenSettingKeys()) {}

QCoro::Task<> ScreenSettingsService::initialize(const DatabaseService *database) {
    return _settings.initialize(database);
}

QCoro::Task<bool> ScreenSettingsService::getFullscreenBorderless() const {
    return _settings.get<bool>(u"fullscreen_borderless"_s);
}

QCoro::Task<> ScreenSettingsService::setFullscreenBorderless(bool value) {
    return _settings.set(u"fullscreen_borderless"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getAppTheme() const {
    return _settings.get<QString>(u"app_theme"_s);
}

QCoro::Task<> ScreenSettingsService::setAppTheme(QString value) {
    return _settings.set(u"app_theme"_s, std::move(value));
}

QCoro::Task<bool> ScreenSettingsService::getShowScreenTitle() const {
    return _settings.get<bool>(u"main_show_screen_title"_s);
}

QCoro::Task<> ScreenSettingsService::setShowScreenTitle(bool value) {
    return _settings.set(u"main_show_screen_title"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getScreenTitle() const {
    return _settings.get<QString>(u"main_screen_title"_s);
}

QCoro::Task<> ScreenSettingsService::setScreenTitle(QString value) {
    return _settings.set(u"main_screen_title"_s, std::move(value));
}

QCoro::Task<bool> ScreenSettingsService::getShowRssFeed() const {
    return _settings.get<bool>(u"show_rss_feed"_s);
}

QCoro::Task<> ScreenSettingsService::setShowRssFeed(bool value) {
    return _settings.set(u"show_rss_feed"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getRssFeedUrl() const {
    return _settings.get<QString>(u"rss_feed_url"_s);
}

QCoro::Task<> ScreenSettingsService::setRssFeedUrl(QString value) {
    return _settings.set(u"rss_feed_url"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getStatusScreenLastUpdate() const {
    return _settings.get<QString>(u"status_screen_last_update"_s);
}

QCoro::Task<bool> ScreenSettingsService::getPromoteUpdatedOrdersToTop() const {
    return _settings.get<bool>(u"promote_updated_orders_to_top"_s);
}

QCoro::Task<> ScreenSettingsService::setPromoteUpdatedOrdersToTop(bool value) {
    return _settings.set(u"promote_updated_orders_to_top"_s, value);
}

QCoro::Task<bool> ScreenSettingsService::getPrintSingleRukOnItemTap() const {
    return _settings.get<bool>(u"print_single_ruk_on_item_tap"_s);
}

QCoro::Task<> ScreenSettingsService::setPrintSingleRukOnItemTap(bool value) {
    return _settings.set(u"print_single_ruk_on_item_tap"_s, value);
}

QCoro::Task<bool> ScreenSettingsService::getLabelPrinterEnabled() const {
    return _settings.get<bool>(u"label_printer_enabled"_s);
}

QCoro::Task<> ScreenSettingsService::setLabelPrinterEnabled(bool value) {
    return _settings.set(u"label_printer_enabled"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getLabelPrinterIp() const {
    return _settings.get<QString>(u"label_printer_ip"_s);
}

QCoro::Task<> ScreenSettingsService::setLabelPrinterIp(QString value) {
    return _settings.set(u"label_printer_ip"_s, std::move(value));
}

QCoro::Task<int> ScreenSettingsService::getLabelPrinterPort() const {
    return _settings.get<int>(u"label_printer_port"_s);
}

QCoro::Task<> ScreenSettingsService::setLabelPrinterPort(int value) {
    return _settings.set(u"label_printer_port"_s, value);
}

QCoro::Task<int> ScreenSettingsService::getLabelPrinterCopies() const {
    return _settings.get<int>(u"label_printer_copies"_s);
}

QCoro::Task<> ScreenSettingsService::setLabelPrinterCopies(int value) {
    return _settings.set(u"label_printer_copies"_s, value);
}

QCoro::Task<int> ScreenSettingsService::getLabelPrinterCodepage() const {
    return _settings.get<int>(u"label_printer_codepage"_s);
}

QCoro::Task<> ScreenSettingsService::setLabelPrinterCodepage(int value) {
    return _settings.set(u"label_printer_codepage"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getLabelPrinterProfile() const {
    return _settings.get<QString>(u"label_printer_profile"_s);
}

QCoro::Task<> ScreenSettingsService::setLabelPrinterProfile(QString value) {
    return _settings.set(u"label_printer_profile"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getSmsProvider() const {
    return _settings.get<QString>(u"sms_provider"_s);
}

QCoro::Task<> ScreenSettingsService::setSmsProvider(QString value) {
    return _settings.set(u"sms_provider"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getSmsTemplate() const {
    return _settings.get<QString>(u"sms_template"_s);
}

QCoro::Task<> ScreenSettingsService::setSmsTemplate(QString value) {
    return _settings.set(u"sms_template"_s, std::move(value));
}

QCoro::Task<bool> ScreenSettingsService::getSmsTemplateSendWhenReady() const {
    return _settings.get<bool>(u"sms_template_send_when_ready"_s);
}

QCoro::Task<> ScreenSettingsService::setSmsTemplateSendWhenReady(bool value) {
    return _settings.set(u"sms_template_send_when_ready"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getDefaultCustomerNotificationMode() const {
    return _settings.get<QString>(u"default_customer_notification_mode"_s);
}

QCoro::Task<> ScreenSettingsService::setDefaultCustomerNotificationMode(QString value) {
    return _settings.set(u"default_customer_notification_mode"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getSmsTestPhone() const {
    return _settings.get<QString>(u"sms_test_phone"_s);
}

QCoro::Task<> ScreenSettingsService::setSmsTestPhone(QString value) {
    return _settings.set(u"sms_test_phone"_s, std::move(value));
}

QCoro::Task<bool> ScreenSettingsService::getSmsEnabled() const {
    return _settings.get<bool>(u"sms_enabled"_s);
}

QCoro::Task<> ScreenSettingsService::setSmsEnabled(bool value) {
    return _settings.set(u"sms_enabled"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getSmsApiGatewayUrl() const {
    return _settings.get<QString>(u"sms_api_gateway_url"_s);
}

QCoro::Task<> ScreenSettingsService::setSmsApiGatewayUrl(QString value) {
    return _settings.set(u"sms_api_gateway_url"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getStatusAppApiUrl() const {
    return _settings.get<QString>(u"status_app_api_url"_s);
}

QCoro::Task<> ScreenSettingsService::setStatusAppApiUrl(QString value) {
    return _settings.set(u"status_app_api_url"_s, std::move(value));
}

QCoro::Task<bool> ScreenSettingsService::getActiveTrailSmsEnabled() const {
    return _settings.get<bool>(u"activetrail_sms_enabled"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsEnabled(bool value) {
    return _settings.set(u"activetrail_sms_enabled"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getActiveTrailSmsBaseUrl() const {
    return _settings.get<QString>(u"activetrail_sms_base_url"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsBaseUrl(QString value) {
    return _settings.set(u"activetrail_sms_base_url"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getActiveTrailSmsAuthHeader() const {
    return _settings.get<QString>(u"activetrail_sms_auth_header"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsAuthHeader(QString value) {
    return _settings.set(u"activetrail_sms_auth_header"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getActiveTrailSmsFromName() const {
    return _settings.get<QString>(u"activetrail_sms_from_name"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsFromName(QString value) {
    return _settings.set(u"activetrail_sms_from_name"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getActiveTrailSmsCampaignPrefix() const {
    return _settings.get<QString>(u"activetrail_sms_campaign_prefix"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsCampaignPrefix(QString value) {
    return _settings.set(u"activetrail_sms_campaign_prefix"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getActiveTrailSmsUnsubscribeText() const {
    return _settings.get<QString>(u"activetrail_sms_unsubscribe_text"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsUnsubscribeText(QString value) {
    return _settings.set(u"activetrail_sms_unsubscribe_text"_s, std::move(value));
}

QCoro::Task<bool> ScreenSettingsService::getActiveTrailSmsCanUnsubscribe() const {
    return _settings.get<bool>(u"activetrail_sms_can_unsubscribe"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsCanUnsubscribe(bool value) {
    return _settings.set(u"activetrail_sms_can_unsubscribe"_s, value);
}

QCoro::Task<bool> ScreenSettingsService::getActiveTrailAllowInsecureSsl() const {
    return _settings.get<bool>(u"activetrail_allow_insecure_ssl"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailAllowInsecureSsl(bool value) {
    return _settings.set(u"activetrail_allow_insecure_ssl"_s, value);
}

QCoro::Task<bool> ScreenSettingsService::getMessengerSmsEnabled() const {
    return _settings.get<bool>(u"messenger_sms_enabled"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsEnabled(bool value) {
    return _settings.set(u"messenger_sms_enabled"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getMessengerSmsBaseUrl() const {
    return _settings.get<QString>(u"messenger_sms_base_url"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsBaseUrl(QString value) {
    return _settings.set(u"messenger_sms_base_url"_s, std::move(value));
}

QCoro::Task<int> ScreenSettingsService::getMessengerSmsPort() const {
    return _settings.get<int>(u"messenger_sms_port"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsPort(int value) {
    return _settings.set(u"messenger_sms_port"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getMessengerSmsSender() const {
    return _settings.get<QString>(u"messenger_sms_sender"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsSender(QString value) {
    return _settings.set(u"messenger_sms_sender"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getMessengerSmsBranchId() const {
    return _settings.get<QString>(u"messenger_sms_branch_id"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsBranchId(QString value) {
    return _settings.set(u"messenger_sms_branch_id"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getMessengerSmsBranchGroupId() const {
    return _settings.get<QString>(u"messenger_sms_branch_group_id"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsBranchGroupId(QString value) {
    return _settings.set(u"messenger_sms_branch_group_id"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getMessengerSmsParentBranchId() const {
    return _settings.get<QString>(u"messenger_sms_parent_branch_id"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsParentBranchId(QString value) {
    return _settings.set(u"messenger_sms_parent_branch_id"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getMessengerSmsCustomerId() const {
    return _settings.get<QString>(u"messenger_sms_customer_id"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsCustomerId(QString value) {
    return _settings.set(u"messenger_sms_customer_id"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getMessengerSmsCategory() const {
    return _settings.get<QString>(u"messenger_sms_category"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsCategory(QString value) {
    return _settings.set(u"messenger_sms_category"_s, std::move(value));
}

QCoro::Task<bool> ScreenSettingsService::getMessengerSmsShouldNotSaveRecord() const {
    return _settings.get<bool>(u"messenger_sms_should_not_save_record"_s);
}

QCoro::Task<> ScreenSettingsService::setMessengerSmsShouldNotSaveRecord(bool value) {
    return _settings.set(u"messenger_sms_should_not_save_record"_s, value);
}

QCoro::Task<bool> ScreenSettingsService::getApiServerAuthEnabled() const {
    return _settings.get<bool>(u"api_server_auth_enabled"_s);
}

QCoro::Task<> ScreenSettingsService::setApiServerAuthEnabled(bool value) {
    return _settings.set(u"api_server_auth_enabled"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getApiServerAuthSecret() const {
    return _settings.get<QString>(u"api_server_auth_secret"_s);
}

QCoro::Task<> ScreenSettingsService::setApiServerAuthSecret(QString value) {
    return _settings.set(u"api_server_auth_secret"_s, std::move(value));
}

QCoro::Task<bool> ScreenSettingsService::getPublicOrderStatusEnabled() const {
    return _settings.get<bool>(u"public_order_status_enabled"_s);
}

QCoro::Task<> ScreenSettingsService::setPublicOrderStatusEnabled(bool value) {
    return _settings.set(u"public_order_status_enabled"_s, value);
}

QCoro::Task<bool> ScreenSettingsService::getPublicOrderStatusShowCustomerName() const {
    return _settings.get<bool>(u"public_order_status_show_customer_name"_s);
}

QCoro::Task<> ScreenSettingsService::setPublicOrderStatusShowCustomerName(bool value) {
    return _settings.set(u"public_order_status_show_customer_name"_s, value);
}

QCoro::Task<int> ScreenSettingsService::getPublicOrderStatusReadyDisplayMinutes() const {
    return _settings.get<int>(u"public_order_status_ready_display_minutes"_s);
}

QCoro::Task<> ScreenSettingsService::setPublicOrderStatusReadyDisplayMinutes(int value) {
    return _settings.set(u"public_order_status_ready_display_minutes"_s, value);
}

QCoro::Task<bool> ScreenSettingsService::getExternalApiEnabled() const {
    return _settings.get<bool>(u"external_api_enabled"_s);
}

QCoro::Task<> ScreenSettingsService::setExternalApiEnabled(bool value) {
    return _settings.set(u"external_api_enabled"_s, value);
}

QCoro::Task<QString> ScreenSettingsService::getExternalApiUrl() const {
    return _settings.get<QString>(u"external_api_url"_s);
}

QCoro::Task<> ScreenSettingsService::setExternalApiUrl(QString value) {
    return _settings.set(u"external_api_url"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getExternalApiKey() const {
    return _settings.get<QString>(u"external_api_key"_s);
}

QCoro::Task<> ScreenSettingsService::setExternalApiKey(QString value) {
    return _settings.set(u"external_api_key"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getExternalApiChainId() const {
    return _settings.get<QString>(u"external_api_chain_id"_s);
}

QCoro::Task<> ScreenSettingsService::setExternalApiChainId(QString value) {
    return _settings.set(u"external_api_chain_id"_s, std::move(value));
}

QCoro::Task<QString> ScreenSettingsService::getExternalApiStoreId() const {
    return _settings.get<QString>(u"external_api_store_id"_s);
}

QCoro::Task<> ScreenSettingsService::setExternalApiStoreId(QString value) {
    return _settings.set(u"external_api_store_id"_s, std::move(value));
}

QCoro::Task<std::optional<QString>> ScreenSettingsService::getUpdateServerUrl() const {
    const QString url = co_await _settings.get<QString>(u"update_server_url"_s);
    if (url.isEmpty())
        co_return std::nullopt;
    co_return url;
}

QCoro::Task<> ScreenSettingsService::setUpdateServerUrl(QString value) {
    return _settings.set(u"update_server_url"_s, std::move(value));
}

QCoro::Task<std::optional<int>> ScreenSettingsService::getActiveTrailSmsProfileId() const {
    return _settings.find<int>(u"activetrail_sms_profile_id"_s);
}

QCoro::Task<> ScreenSettingsService::setActiveTrailSmsProfileId(std::optional<int> value) {
    if (value)
        return _settings.set(u"activetrail_sms_profile_id"_s, *value);
    return _settings.remove(u"activetrail_sms_profile_id"_s);
}

// Both reads start before the first wait, so the object may go meanwhile.
QCoro::Task<bool> ScreenSettingsService::getCustomerOrderUpdatesEnabled() const {
    QCoro::Task<std::optional<bool>> stored = _settings.find<bool>(u"customer_order_updates_enabled"_s);
    QCoro::Task<QString> mode = getDefaultCustomerNotificationMode();
    if (const std::optional<bool> enabled = co_await stored)
        co_return *enabled;
    co_return (co_await mode) == u"in_progress"_s;
}

QCoro::Task<> ScreenSettingsService::setCustomerOrderUpdatesEnabled(bool value) {
    QCoro::Task<> flag = _settings.set(u"customer_order_updates_enabled"_s, value);
    QCoro::Task<> mode = setDefaultCustomerNotificationMode(value ? u"in_progress"_s : u"final_only"_s);
    co_await flag;
    co_await mode;
}
