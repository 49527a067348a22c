#pragma once

#include "settings/settings_store_selector.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class DatabaseService;

// The settings of the screen and window, the SMS gateways and customer messages, the label printer,
// the HTTP API's authentication and public order status, the forwarding to an external ordering
// endpoint, the news feed and the update server: one getter and setter per key (settings_keys.cpp lists
// each key with its type, default and store). Created unattached; how the stores are chosen, kept in
// step and fail: SettingsStoreSelector.
class ScreenSettingsService {
public:
    ScreenSettingsService();

    // See SettingsStoreSelector::initialize.
    QCoro::Task<> initialize(const DatabaseService *database);

    // Screen, window and general behaviour
    QCoro::Task<bool> getFullscreenBorderless() const;
    QCoro::Task<> setFullscreenBorderless(bool value);
    QCoro::Task<QString> getAppTheme() const;
    QCoro::Task<> setAppTheme(QString value);
    QCoro::Task<bool> getShowScreenTitle() const;
    QCoro::Task<> setShowScreenTitle(bool value);
    QCoro::Task<QString> getScreenTitle() const;
    QCoro::Task<> setScreenTitle(QString value);
    QCoro::Task<bool> getShowRssFeed() const;
    QCoro::Task<> setShowRssFeed(bool value);
    QCoro::Task<QString> getRssFeedUrl() const;
    QCoro::Task<> setRssFeedUrl(QString value);
    // An ISO-8601 time that the program only reads.
    QCoro::Task<QString> getStatusScreenLastUpdate() const;
    QCoro::Task<bool> getPromoteUpdatedOrdersToTop() const;
    QCoro::Task<> setPromoteUpdatedOrdersToTop(bool value);
    QCoro::Task<bool> getPrintSingleRukOnItemTap() const;
    QCoro::Task<> setPrintSingleRukOnItemTap(bool value);
    // None when the address is empty: callers use their own built-in manifest address.
    QCoro::Task<std::optional<QString>> getUpdateServerUrl() const;
    QCoro::Task<> setUpdateServerUrl(QString value);

    // Label printer
    QCoro::Task<bool> getLabelPrinterEnabled() const;
    QCoro::Task<> setLabelPrinterEnabled(bool value);
    QCoro::Task<QString> getLabelPrinterIp() const;
    QCoro::Task<> setLabelPrinterIp(QString value);
    QCoro::Task<int> getLabelPrinterPort() const;
    QCoro::Task<> setLabelPrinterPort(int value);
    QCoro::Task<int> getLabelPrinterCopies() const;
    QCoro::Task<> setLabelPrinterCopies(int value);
    QCoro::Task<int> getLabelPrinterCodepage() const;
    QCoro::Task<> setLabelPrinterCodepage(int value);
    QCoro::Task<QString> getLabelPrinterProfile() const;
    QCoro::Task<> setLabelPrinterProfile(QString value);

    // Customer messages and the choice of SMS gateway
    QCoro::Task<QString> getSmsProvider() const;
    QCoro::Task<> setSmsProvider(QString value);
    QCoro::Task<QString> getSmsTemplate() const;
    QCoro::Task<> setSmsTemplate(QString value);
    QCoro::Task<bool> getSmsTemplateSendWhenReady() const;
    QCoro::Task<> setSmsTemplateSendWhenReady(bool value);
    QCoro::Task<QString> getDefaultCustomerNotificationMode() const;
    QCoro::Task<> setDefaultCustomerNotificationMode(QString value);
    // Without an entry: true exactly when the default notification mode is "in_progress". The
    // setter also sets that mode ("in_progress" or "final_only"), so the two change together.
    QCoro::Task<bool> getCustomerOrderUpdatesEnabled() const;
    QCoro::Task<> setCustomerOrderUpdatesEnabled(bool value);
    QCoro::Task<QString> getSmsTestPhone() const;
    QCoro::Task<> setSmsTestPhone(QString value);
    QCoro::Task<bool> getSmsEnabled() const;
    QCoro::Task<> setSmsEnabled(bool value);
    QCoro::Task<QString> getSmsApiGatewayUrl() const;
    QCoro::Task<> setSmsApiGatewayUrl(QString value);
    QCoro::Task<QString> getStatusAppApiUrl() const;
    QCoro::Task<> setStatusAppApiUrl(QString value);

    // The first SMS gateway
    QCoro::Task<bool> getActiveTrailSmsEnabled() const;
    QCoro::Task<> setActiveTrailSmsEnabled(bool value);
    QCoro::Task<QString> getActiveTrailSmsBaseUrl() const;
    QCoro::Task<> setActiveTrailSmsBaseUrl(QString value);
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getActiveTrailSmsAuthHeader() const;
    QCoro::Task<> setActiveTrailSmsAuthHeader(QString value);
    QCoro::Task<QString> getActiveTrailSmsFromName() const;
    QCoro::Task<> setActiveTrailSmsFromName(QString value);
    // None when the preference store holds no entry; setting none removes the entry.
    QCoro::Task<std::optional<int>> getActiveTrailSmsProfileId() const;
    QCoro::Task<> setActiveTrailSmsProfileId(std::optional<int> value);
    QCoro::Task<QString> getActiveTrailSmsCampaignPrefix() const;
    QCoro::Task<> setActiveTrailSmsCampaignPrefix(QString value);
    QCoro::Task<QString> getActiveTrailSmsUnsubscribeText() const;
    QCoro::Task<> setActiveTrailSmsUnsubscribeText(QString value);
    QCoro::Task<bool> getActiveTrailSmsCanUnsubscribe() const;
    QCoro::Task<> setActiveTrailSmsCanUnsubscribe(bool value);
    QCoro::Task<bool> getActiveTrailAllowInsecureSsl() const;
    QCoro::Task<> setActiveTrailAllowInsecureSsl(bool value);

    // The second SMS gateway
    QCoro::Task<bool> getMessengerSmsEnabled() const;
    QCoro::Task<> setMessengerSmsEnabled(bool value);
    QCoro::Task<QString> getMessengerSmsBaseUrl() const;
    QCoro::Task<> setMessengerSmsBaseUrl(QString value);
    QCoro::Task<int> getMessengerSmsPort() const;
    QCoro::Task<> setMessengerSmsPort(int value);
    QCoro::Task<QString> getMessengerSmsSender() const;
    QCoro::Task<> setMessengerSmsSender(QString value);
    QCoro::Task<QString> getMessengerSmsBranchId() const;
    QCoro::Task<> setMessengerSmsBranchId(QString value);
    QCoro::Task<QString> getMessengerSmsBranchGroupId() const;
    QCoro::Task<> setMessengerSmsBranchGroupId(QString value);
    QCoro::Task<QString> getMessengerSmsParentBranchId() const;
    QCoro::Task<> setMessengerSmsParentBranchId(QString value);
    QCoro::Task<QString> getMessengerSmsCustomerId() const;
    QCoro::Task<> setMessengerSmsCustomerId(QString value);
    QCoro::Task<QString> getMessengerSmsCategory() const;
    QCoro::Task<> setMessengerSmsCategory(QString value);
    QCoro::Task<bool> getMessengerSmsShouldNotSaveRecord() const;
    QCoro::Task<> setMessengerSmsShouldNotSaveRecord(bool value);

    // HTTP API, public order status and forwarding to the external ordering endpoint
    QCoro::Task<bool> getApiServerAuthEnabled() const;
    QCoro::Task<> setApiServerAuthEnabled(bool value);
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getApiServerAuthSecret() const;
    QCoro::Task<> setApiServerAuthSecret(QString value);
    QCoro::Task<bool> getPublicOrderStatusEnabled() const;
    QCoro::Task<> setPublicOrderStatusEnabled(bool value);
    QCoro::Task<bool> getPublicOrderStatusShowCustomerName() const;
    QCoro::Task<> setPublicOrderStatusShowCustomerName(bool value);
    QCoro::Task<int> getPublicOrderStatusReadyDisplayMinutes() const;
    QCoro::Task<> setPublicOrderStatusReadyDisplayMinutes(int value);
    QCoro::Task<bool> getExternalApiEnabled() const;
    QCoro::Task<> setExternalApiEnabled(bool value);
    QCoro::Task<QString> getExternalApiUrl() const;
    QCoro::Task<> setExternalApiUrl(QString value);
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getExternalApiKey() const;
    QCoro::Task<> setExternalApiKey(QString value);
    QCoro::Task<QString> getExternalApiChainId() const;
    QCoro::Task<> setExternalApiChainId(QString value);
    QCoro::Task<QString> getExternalApiStoreId() const;
    QCoro::Task<> setExternalApiStoreId(QString value);

private:
    SettingsStoreSelector _settings;
};
