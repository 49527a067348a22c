#pragma once

#include "settings/settings_store_selector.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class DatabaseService;

// The settings of the screen and window, the SMS gateways and customer messages, the label printer,
// the HTTP API's authentication and public order status, the forwarding to an external ordering
// endpoint, the news feed and the update server: one getter and setter per key of ScreenSettingKeys
// (which gives each key's type, default and store), most of them passing straight to the key. Created
// unattached; how the stores are chosen, kept in step and fail: SettingsStoreSelector.
class ScreenSettingsService {
public:
    ScreenSettingsService()
        : _settings(keys()) {}

    // See SettingsStoreSelector::initialize.
    QCoro::Task<> initialize(const DatabaseService *database) { return _settings.initialize(database); }
    // Several keys saved as one; see SettingsStoreSelector::setMany.
    QCoro::Task<> setMany(QList<SettingChange> changes) { return _settings.setMany(std::move(changes)); }
    // By key of this service's table: the stored value or the key's default; find gives none while the
    // store holds no value. The rules some named getters add (a derived flag, an empty address read as
    // none) are theirs.
    template<typename T> QCoro::Task<T> get(const Setting<T> &setting) const {
        return _settings.get(setting);
    }
    template<typename T> QCoro::Task<std::optional<T>> find(const Setting<T> &setting) const {
        return _settings.find(setting);
    }

    // Screen, window and general behaviour
    QCoro::Task<bool> getFullscreenBorderless() const { return _settings.get(keys().fullscreenBorderless); }
    QCoro::Task<> setFullscreenBorderless(bool value) {
        return _settings.set(keys().fullscreenBorderless, value);
    }
    QCoro::Task<QString> getAppTheme() const { return _settings.get(keys().appTheme); }
    QCoro::Task<> setAppTheme(QString value) { return _settings.set(keys().appTheme, std::move(value)); }
    QCoro::Task<bool> getShowScreenTitle() const { return _settings.get(keys().showScreenTitle); }
    QCoro::Task<> setShowScreenTitle(bool value) { return _settings.set(keys().showScreenTitle, value); }
    QCoro::Task<QString> getScreenTitle() const { return _settings.get(keys().screenTitle); }
    QCoro::Task<> setScreenTitle(QString value) {
        return _settings.set(keys().screenTitle, std::move(value));
    }
    QCoro::Task<bool> getShowRssFeed() const { return _settings.get(keys().showRssFeed); }
    QCoro::Task<> setShowRssFeed(bool value) { return _settings.set(keys().showRssFeed, value); }
    QCoro::Task<QString> getRssFeedUrl() const { return _settings.get(keys().rssFeedUrl); }
    QCoro::Task<> setRssFeedUrl(QString value) { return _settings.set(keys().rssFeedUrl, std::move(value)); }
    // An ISO-8601 time that the program only reads.
    QCoro::Task<QString> getStatusScreenLastUpdate() const {
        return _settings.get(keys().statusScreenLastUpdate);
    }
    QCoro::Task<bool> getPromoteUpdatedOrdersToTop() const {
        return _settings.get(keys().promoteUpdatedOrdersToTop);
    }
    QCoro::Task<> setPromoteUpdatedOrdersToTop(bool value) {
        return _settings.set(keys().promoteUpdatedOrdersToTop, value);
    }
    QCoro::Task<bool> getPrintSingleRukOnItemTap() const {
        return _settings.get(keys().printSingleRukOnItemTap);
    }
    QCoro::Task<> setPrintSingleRukOnItemTap(bool value) {
        return _settings.set(keys().printSingleRukOnItemTap, value);
    }
    // None when the address is empty: callers use their own built-in manifest address.
    QCoro::Task<std::optional<QString>> getUpdateServerUrl() const;
    QCoro::Task<> setUpdateServerUrl(QString value) {
        return _settings.set(keys().updateServerUrl, std::move(value));
    }

    // Label printer
    QCoro::Task<bool> getLabelPrinterEnabled() const { return _settings.get(keys().labelPrinterEnabled); }
    QCoro::Task<> setLabelPrinterEnabled(bool value) {
        return _settings.set(keys().labelPrinterEnabled, value);
    }
    QCoro::Task<QString> getLabelPrinterIp() const { return _settings.get(keys().labelPrinterIp); }
    QCoro::Task<> setLabelPrinterIp(QString value) {
        return _settings.set(keys().labelPrinterIp, std::move(value));
    }
    QCoro::Task<int> getLabelPrinterPort() const { return _settings.get(keys().labelPrinterPort); }
    QCoro::Task<> setLabelPrinterPort(int value) { return _settings.set(keys().labelPrinterPort, value); }
    QCoro::Task<int> getLabelPrinterCopies() const { return _settings.get(keys().labelPrinterCopies); }
    QCoro::Task<> setLabelPrinterCopies(int value) { return _settings.set(keys().labelPrinterCopies, value); }
    QCoro::Task<int> getLabelPrinterCodepage() const { return _settings.get(keys().labelPrinterCodepage); }
    QCoro::Task<> setLabelPrinterCodepage(int value) {
        return _settings.set(keys().labelPrinterCodepage, value);
    }
    QCoro::Task<QString> getLabelPrinterProfile() const { return _settings.get(keys().labelPrinterProfile); }
    QCoro::Task<> setLabelPrinterProfile(QString value) {
        return _settings.set(keys().labelPrinterProfile, std::move(value));
    }

    // Customer messages and the choice of SMS gateway
    QCoro::Task<QString> getSmsProvider() const { return _settings.get(keys().smsProvider); }
    QCoro::Task<> setSmsProvider(QString value) {
        return _settings.set(keys().smsProvider, std::move(value));
    }
    QCoro::Task<QString> getSmsTemplate() const { return _settings.get(keys().smsTemplate); }
    QCoro::Task<> setSmsTemplate(QString value) {
        return _settings.set(keys().smsTemplate, std::move(value));
    }
    QCoro::Task<bool> getSmsTemplateSendWhenReady() const {
        return _settings.get(keys().smsTemplateSendWhenReady);
    }
    QCoro::Task<> setSmsTemplateSendWhenReady(bool value) {
        return _settings.set(keys().smsTemplateSendWhenReady, value);
    }
    QCoro::Task<QString> getDefaultCustomerNotificationMode() const {
        return _settings.get(keys().defaultCustomerNotificationMode);
    }
    QCoro::Task<> setDefaultCustomerNotificationMode(QString value) {
        return _settings.set(keys().defaultCustomerNotificationMode, std::move(value));
    }
    // Without an entry: true exactly when the default notification mode is "in_progress". The
    // setter also sets that mode ("in_progress" or "final_only"), so the two change together.
    QCoro::Task<bool> getCustomerOrderUpdatesEnabled() const;
    QCoro::Task<> setCustomerOrderUpdatesEnabled(bool value);
    // The default notification mode the flag stands for: "in_progress" when on, else "final_only".
    static QString notificationModeFor(bool updatesEnabled);
    QCoro::Task<QString> getSmsTestPhone() const { return _settings.get(keys().smsTestPhone); }
    QCoro::Task<> setSmsTestPhone(QString value) {
        return _settings.set(keys().smsTestPhone, std::move(value));
    }
    QCoro::Task<bool> getSmsEnabled() const { return _settings.get(keys().smsEnabled); }
    QCoro::Task<> setSmsEnabled(bool value) { return _settings.set(keys().smsEnabled, value); }
    QCoro::Task<QString> getSmsApiGatewayUrl() const { return _settings.get(keys().smsApiGatewayUrl); }
    QCoro::Task<> setSmsApiGatewayUrl(QString value) {
        return _settings.set(keys().smsApiGatewayUrl, std::move(value));
    }
    QCoro::Task<QString> getStatusAppApiUrl() const { return _settings.get(keys().statusAppApiUrl); }
    QCoro::Task<> setStatusAppApiUrl(QString value) {
        return _settings.set(keys().statusAppApiUrl, std::move(value));
    }

    // The first SMS gateway
    QCoro::Task<bool> getActiveTrailSmsEnabled() const { return _settings.get(keys().activeTrailSmsEnabled); }
    QCoro::Task<> setActiveTrailSmsEnabled(bool value) {
        return _settings.set(keys().activeTrailSmsEnabled, value);
    }
    QCoro::Task<QString> getActiveTrailSmsBaseUrl() const {
        return _settings.get(keys().activeTrailSmsBaseUrl);
    }
    QCoro::Task<> setActiveTrailSmsBaseUrl(QString value) {
        return _settings.set(keys().activeTrailSmsBaseUrl, std::move(value));
    }
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getActiveTrailSmsAuthHeader() const {
        return _settings.get(keys().activeTrailSmsAuthHeader);
    }
    QCoro::Task<> setActiveTrailSmsAuthHeader(QString value) {
        return _settings.set(keys().activeTrailSmsAuthHeader, std::move(value));
    }
    QCoro::Task<QString> getActiveTrailSmsFromName() const {
        return _settings.get(keys().activeTrailSmsFromName);
    }
    QCoro::Task<> setActiveTrailSmsFromName(QString value) {
        return _settings.set(keys().activeTrailSmsFromName, std::move(value));
    }
    // None when the preference store holds no entry; setting none removes the entry.
    QCoro::Task<std::optional<int>> getActiveTrailSmsProfileId() const {
        return _settings.find(keys().activeTrailSmsProfileId);
    }
    QCoro::Task<> setActiveTrailSmsProfileId(std::optional<int> value);
    QCoro::Task<QString> getActiveTrailSmsCampaignPrefix() const {
        return _settings.get(keys().activeTrailSmsCampaignPrefix);
    }
    QCoro::Task<> setActiveTrailSmsCampaignPrefix(QString value) {
        return _settings.set(keys().activeTrailSmsCampaignPrefix, std::move(value));
    }
    QCoro::Task<QString> getActiveTrailSmsUnsubscribeText() const {
        return _settings.get(keys().activeTrailSmsUnsubscribeText);
    }
    QCoro::Task<> setActiveTrailSmsUnsubscribeText(QString value) {
        return _settings.set(keys().activeTrailSmsUnsubscribeText, std::move(value));
    }
    QCoro::Task<bool> getActiveTrailSmsCanUnsubscribe() const {
        return _settings.get(keys().activeTrailSmsCanUnsubscribe);
    }
    QCoro::Task<> setActiveTrailSmsCanUnsubscribe(bool value) {
        return _settings.set(keys().activeTrailSmsCanUnsubscribe, value);
    }
    QCoro::Task<bool> getActiveTrailAllowInsecureSsl() const {
        return _settings.get(keys().activeTrailAllowInsecureSsl);
    }
    QCoro::Task<> setActiveTrailAllowInsecureSsl(bool value) {
        return _settings.set(keys().activeTrailAllowInsecureSsl, value);
    }

    // The second SMS gateway
    QCoro::Task<bool> getMessengerSmsEnabled() const { return _settings.get(keys().messengerSmsEnabled); }
    QCoro::Task<> setMessengerSmsEnabled(bool value) {
        return _settings.set(keys().messengerSmsEnabled, value);
    }
    QCoro::Task<QString> getMessengerSmsBaseUrl() const { return _settings.get(keys().messengerSmsBaseUrl); }
    QCoro::Task<> setMessengerSmsBaseUrl(QString value) {
        return _settings.set(keys().messengerSmsBaseUrl, std::move(value));
    }
    QCoro::Task<int> getMessengerSmsPort() const { return _settings.get(keys().messengerSmsPort); }
    QCoro::Task<> setMessengerSmsPort(int value) { return _settings.set(keys().messengerSmsPort, value); }
    QCoro::Task<QString> getMessengerSmsSender() const { return _settings.get(keys().messengerSmsSender); }
    QCoro::Task<> setMessengerSmsSender(QString value) {
        return _settings.set(keys().messengerSmsSender, std::move(value));
    }
    QCoro::Task<QString> getMessengerSmsBranchId() const {
        return _settings.get(keys().messengerSmsBranchId);
    }
    QCoro::Task<> setMessengerSmsBranchId(QString value) {
        return _settings.set(keys().messengerSmsBranchId, std::move(value));
    }
    QCoro::Task<QString> getMessengerSmsBranchGroupId() const {
        return _settings.get(keys().messengerSmsBranchGroupId);
    }
    QCoro::Task<> setMessengerSmsBranchGroupId(QString value) {
        return _settings.set(keys().messengerSmsBranchGroupId, std::move(value));
    }
    QCoro::Task<QString> getMessengerSmsParentBranchId() const {
        return _settings.get(keys().messengerSmsParentBranchId);
    }
    QCoro::Task<> setMessengerSmsParentBranchId(QString value) {
        return _settings.set(keys().messengerSmsParentBranchId, std::move(value));
    }
    QCoro::Task<QString> getMessengerSmsCustomerId() const {
        return _settings.get(keys().messengerSmsCustomerId);
    }
    QCoro::Task<> setMessengerSmsCustomerId(QString value) {
        return _settings.set(keys().messengerSmsCustomerId, std::move(value));
    }
    QCoro::Task<QString> getMessengerSmsCategory() const {
        return _settings.get(keys().messengerSmsCategory);
    }
    QCoro::Task<> setMessengerSmsCategory(QString value) {
        return _settings.set(keys().messengerSmsCategory, std::move(value));
    }
    QCoro::Task<bool> getMessengerSmsShouldNotSaveRecord() const {
        return _settings.get(keys().messengerSmsShouldNotSaveRecord);
    }
    QCoro::Task<> setMessengerSmsShouldNotSaveRecord(bool value) {
        return _settings.set(keys().messengerSmsShouldNotSaveRecord, value);
    }

    // HTTP API, public order status and forwarding to the external ordering endpoint
    QCoro::Task<bool> getApiServerAuthEnabled() const { return _settings.get(keys().apiServerAuthEnabled); }
    QCoro::Task<> setApiServerAuthEnabled(bool value) {
        return _settings.set(keys().apiServerAuthEnabled, value);
    }
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getApiServerAuthSecret() const { return _settings.get(keys().apiServerAuthSecret); }
    QCoro::Task<> setApiServerAuthSecret(QString value) {
        return _settings.set(keys().apiServerAuthSecret, std::move(value));
    }
    QCoro::Task<bool> getPublicOrderStatusEnabled() const {
        return _settings.get(keys().publicOrderStatusEnabled);
    }
    QCoro::Task<> setPublicOrderStatusEnabled(bool value) {
        return _settings.set(keys().publicOrderStatusEnabled, value);
    }
    QCoro::Task<bool> getPublicOrderStatusShowCustomerName() const {
        return _settings.get(keys().publicOrderStatusShowCustomerName);
    }
    QCoro::Task<> setPublicOrderStatusShowCustomerName(bool value) {
        return _settings.set(keys().publicOrderStatusShowCustomerName, value);
    }
    QCoro::Task<int> getPublicOrderStatusReadyDisplayMinutes() const {
        return _settings.get(keys().publicOrderStatusReadyDisplayMinutes);
    }
    QCoro::Task<> setPublicOrderStatusReadyDisplayMinutes(int value) {
        return _settings.set(keys().publicOrderStatusReadyDisplayMinutes, value);
    }
    QCoro::Task<bool> getExternalApiEnabled() const { return _settings.get(keys().externalApiEnabled); }
    QCoro::Task<> setExternalApiEnabled(bool value) {
        return _settings.set(keys().externalApiEnabled, value);
    }
    QCoro::Task<QString> getExternalApiUrl() const { return _settings.get(keys().externalApiUrl); }
    QCoro::Task<> setExternalApiUrl(QString value) {
        return _settings.set(keys().externalApiUrl, std::move(value));
    }
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getExternalApiKey() const { return _settings.get(keys().externalApiKey); }
    QCoro::Task<> setExternalApiKey(QString value) {
        return _settings.set(keys().externalApiKey, std::move(value));
    }
    QCoro::Task<QString> getExternalApiChainId() const { return _settings.get(keys().externalApiChainId); }
    QCoro::Task<> setExternalApiChainId(QString value) {
        return _settings.set(keys().externalApiChainId, std::move(value));
    }
    QCoro::Task<QString> getExternalApiStoreId() const { return _settings.get(keys().externalApiStoreId); }
    QCoro::Task<> setExternalApiStoreId(QString value) {
        return _settings.set(keys().externalApiStoreId, std::move(value));
    }

private:
    static const ScreenSettingKeys &keys() { return ScreenSettingKeys::instance(); }

    SettingsStoreSelector _settings;
};
