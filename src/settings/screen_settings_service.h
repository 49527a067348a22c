/*
 * Gives each screen setting typed access by handing its key to the base class, which passes it on
 * to the store selector. Apart from the few accessors with rules of their own, values go through
 * unchanged, and no range or format is checked here. A getter returns a task, so its value, or a
 * failure, reaches the caller when the task is awaited. All instances share one key table, but
 * each has its own selector, which initialize attaches to a database.
 */
#pragma once

#include "settings/keyed_settings.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The settings of the screen and window, the SMS gateways and customer messages, the label printer,
// the HTTP API's authentication and public order status, the forwarding to an external ordering
// endpoint, the news feed and the update server: one getter and setter per key of ScreenSettingKeys
// (which gives each key's type, default and store), most of them passing straight to the key. Created
// unattached; how the stores are chosen, kept in step and fail: SettingsStoreSelector.
class ScreenSettingsService : public KeyedSettings {
public:
    // keys() is static, so it can be called here before the base is constructed. The base must get
    // the same table the accessors take their keys from, since a key of another table is refused.
    ScreenSettingsService()
        : KeyedSettings(keys()) {}

    // Screen, window and general behaviour
    QCoro::Task<bool> getFullscreenBorderless() const { return get(keys().fullscreenBorderless); }
    QCoro::Task<> setFullscreenBorderless(bool value) { return set(keys().fullscreenBorderless, value); }
    // Gives "hiTech" while nothing is stored. Any text can come back, because the setter does not
    // limit it to known themes.
    QCoro::Task<QString> getAppTheme() const { return get(keys().appTheme); }
    // The text is taken by value and moved on, so a caller passing a temporary causes no extra
    // copy; the other text setters work the same way.
    QCoro::Task<> setAppTheme(QString value) { return set(keys().appTheme, std::move(value)); }
    // A preference-only key, as is the title text: attaching a database does not change where the
    // two are read from, while the theme and the fullscreen flag move to the table.
    QCoro::Task<bool> getShowScreenTitle() const { return get(keys().showScreenTitle); }
    QCoro::Task<> setShowScreenTitle(bool value) { return set(keys().showScreenTitle, value); }
    QCoro::Task<QString> getScreenTitle() const { return get(keys().screenTitle); }
    QCoro::Task<> setScreenTitle(QString value) { return set(keys().screenTitle, std::move(value)); }
    // Off by default and stored apart from the feed's address, so the flag can be on while the
    // address is still empty.
    QCoro::Task<bool> getShowRssFeed() const { return get(keys().showRssFeed); }
    QCoro::Task<> setShowRssFeed(bool value) { return set(keys().showRssFeed, value); }
    // Unlike getUpdateServerUrl, this passes an empty address on as "", so a caller has to test
    // for empty text rather than for none.
    QCoro::Task<QString> getRssFeedUrl() const { return get(keys().rssFeedUrl); }
    QCoro::Task<> setRssFeedUrl(QString value) { return set(keys().rssFeedUrl, std::move(value)); }
    // An ISO-8601 time that the program only reads.
    QCoro::Task<QString> getStatusScreenLastUpdate() const { return get(keys().statusScreenLastUpdate); }
    QCoro::Task<bool> getPromoteUpdatedOrdersToTop() const { return get(keys().promoteUpdatedOrdersToTop); }
    QCoro::Task<> setPromoteUpdatedOrdersToTop(bool value) {
        return set(keys().promoteUpdatedOrdersToTop, value);
    }
    QCoro::Task<bool> getPrintSingleRukOnItemTap() const { return get(keys().printSingleRukOnItemTap); }
    QCoro::Task<> setPrintSingleRukOnItemTap(bool value) {
        return set(keys().printSingleRukOnItemTap, value);
    }
    // None when the address is empty: callers use their own built-in manifest address.
    QCoro::Task<std::optional<QString>> getUpdateServerUrl() const;
    // Storing "" is the way back to the callers' built-in address, because the getter turns empty
    // text into none.
    QCoro::Task<> setUpdateServerUrl(QString value) { return set(keys().updateServerUrl, std::move(value)); }

    // Label printer
    QCoro::Task<bool> getLabelPrinterEnabled() const { return get(keys().labelPrinterEnabled); }
    QCoro::Task<> setLabelPrinterEnabled(bool value) { return set(keys().labelPrinterEnabled, value); }
    // The default is "", so a printer can be enabled without having an address; neither setter
    // looks at the other value.
    QCoro::Task<QString> getLabelPrinterIp() const { return get(keys().labelPrinterIp); }
    QCoro::Task<> setLabelPrinterIp(QString value) { return set(keys().labelPrinterIp, std::move(value)); }
    // Gives 9100 while nothing is stored. The setter takes any int, so a limit to valid port
    // numbers has to be applied before calling it.
    QCoro::Task<int> getLabelPrinterPort() const { return get(keys().labelPrinterPort); }
    QCoro::Task<> setLabelPrinterPort(int value) { return set(keys().labelPrinterPort, value); }
    // One copy by default. Zero and negative counts pass through the setter unchanged.
    QCoro::Task<int> getLabelPrinterCopies() const { return get(keys().labelPrinterCopies); }
    QCoro::Task<> setLabelPrinterCopies(int value) { return set(keys().labelPrinterCopies, value); }
    QCoro::Task<int> getLabelPrinterCodepage() const { return get(keys().labelPrinterCodepage); }
    QCoro::Task<> setLabelPrinterCodepage(int value) { return set(keys().labelPrinterCodepage, value); }
    // Independent of the codepage: starting from the defaults "sewoo" and 13, storing another
    // profile leaves the codepage at 13.
    QCoro::Task<QString> getLabelPrinterProfile() const { return get(keys().labelPrinterProfile); }
    QCoro::Task<> setLabelPrinterProfile(QString value) {
        return set(keys().labelPrinterProfile, std::move(value));
    }

    // Customer messages and the choice of SMS gateway
    QCoro::Task<QString> getSmsProvider() const { return get(keys().smsProvider); }
    QCoro::Task<> setSmsProvider(QString value) { return set(keys().smsProvider, std::move(value)); }
    // The text comes back as stored, placeholders included: the default contains {{order_id}},
    // which the code that builds the message has to replace.
    QCoro::Task<QString> getSmsTemplate() const { return get(keys().smsTemplate); }
    QCoro::Task<> setSmsTemplate(QString value) { return set(keys().smsTemplate, std::move(value)); }
    QCoro::Task<bool> getSmsTemplateSendWhenReady() const { return get(keys().smsTemplateSendWhenReady); }
    QCoro::Task<> setSmsTemplateSendWhenReady(bool value) {
        return set(keys().smsTemplateSendWhenReady, value);
    }
    // Gives "final_only" while nothing is stored. getCustomerOrderUpdatesEnabled also starts this
    // read, as its fallback for a missing flag.
    QCoro::Task<QString> getDefaultCustomerNotificationMode() const {
        return get(keys().defaultCustomerNotificationMode);
    }
    // Writes the mode alone. If the updates flag already has an entry, that entry still decides:
    // with false stored, setting "in_progress" here leaves getCustomerOrderUpdatesEnabled at
    // false. Use setCustomerOrderUpdatesEnabled to move both.
    QCoro::Task<> setDefaultCustomerNotificationMode(QString value) {
        return set(keys().defaultCustomerNotificationMode, std::move(value));
    }
    // Without an entry: true exactly when the default notification mode is "in_progress". The
    // setter also sets that mode ("in_progress" or "final_only"), so the two change together.
    QCoro::Task<bool> getCustomerOrderUpdatesEnabled() const;
    QCoro::Task<> setCustomerOrderUpdatesEnabled(bool value);
    // The default notification mode the flag stands for: "in_progress" when on, else "final_only".
    static QString notificationModeFor(bool updatesEnabled);
    // The one table-capable key of this group; the others are preference-only, so attaching a
    // database can change this reading but not theirs.
    QCoro::Task<QString> getSmsTestPhone() const { return get(keys().smsTestPhone); }
    QCoro::Task<> setSmsTestPhone(QString value) { return set(keys().smsTestPhone, std::move(value)); }
    QCoro::Task<bool> getSmsEnabled() const { return get(keys().smsEnabled); }
    QCoro::Task<> setSmsEnabled(bool value) { return set(keys().smsEnabled, value); }
    QCoro::Task<QString> getSmsApiGatewayUrl() const { return get(keys().smsApiGatewayUrl); }
    QCoro::Task<> setSmsApiGatewayUrl(QString value) {
        return set(keys().smsApiGatewayUrl, std::move(value));
    }
    QCoro::Task<QString> getStatusAppApiUrl() const { return get(keys().statusAppApiUrl); }
    QCoro::Task<> setStatusAppApiUrl(QString value) { return set(keys().statusAppApiUrl, std::move(value)); }

    // The first SMS gateway
    QCoro::Task<bool> getActiveTrailSmsEnabled() const { return get(keys().activeTrailSmsEnabled); }
    QCoro::Task<> setActiveTrailSmsEnabled(bool value) { return set(keys().activeTrailSmsEnabled, value); }
    // Has a non-empty default, unlike the second gateway's address, so an empty result comes from
    // the store and not from a missing entry.
    QCoro::Task<QString> getActiveTrailSmsBaseUrl() const { return get(keys().activeTrailSmsBaseUrl); }
    QCoro::Task<> setActiveTrailSmsBaseUrl(QString value) {
        return set(keys().activeTrailSmsBaseUrl, std::move(value));
    }
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getActiveTrailSmsAuthHeader() const { return get(keys().activeTrailSmsAuthHeader); }
    // The default is "" too, so an empty reading does not tell a caller whether nothing was stored
    // or the stored form could not be decrypted.
    QCoro::Task<> setActiveTrailSmsAuthHeader(QString value) {
        return set(keys().activeTrailSmsAuthHeader, std::move(value));
    }
    QCoro::Task<QString> getActiveTrailSmsFromName() const { return get(keys().activeTrailSmsFromName); }
    QCoro::Task<> setActiveTrailSmsFromName(QString value) {
        return set(keys().activeTrailSmsFromName, std::move(value));
    }
    // None when the preference store holds no entry; setting none removes the entry.
    QCoro::Task<std::optional<int>> getActiveTrailSmsProfileId() const {
        return find(keys().activeTrailSmsProfileId);
    }
    // Zero counts as a value: passing 0 stores 0, and only an empty optional removes the entry.
    QCoro::Task<> setActiveTrailSmsProfileId(std::optional<int> value);
    // The default, "Order Ready - ", ends in a space so that text can follow it directly; trimming
    // it would join the two.
    QCoro::Task<QString> getActiveTrailSmsCampaignPrefix() const {
        return get(keys().activeTrailSmsCampaignPrefix);
    }
    QCoro::Task<> setActiveTrailSmsCampaignPrefix(QString value) {
        return set(keys().activeTrailSmsCampaignPrefix, std::move(value));
    }
    QCoro::Task<QString> getActiveTrailSmsUnsubscribeText() const {
        return get(keys().activeTrailSmsUnsubscribeText);
    }
    QCoro::Task<> setActiveTrailSmsUnsubscribeText(QString value) {
        return set(keys().activeTrailSmsUnsubscribeText, std::move(value));
    }
    // Stored apart from the unsubscribe text: the flag starts false and the text empty, and
    // setting one does not fill in the other.
    QCoro::Task<bool> getActiveTrailSmsCanUnsubscribe() const {
        return get(keys().activeTrailSmsCanUnsubscribe);
    }
    QCoro::Task<> setActiveTrailSmsCanUnsubscribe(bool value) {
        return set(keys().activeTrailSmsCanUnsubscribe, value);
    }
    // The only table-capable key of this gateway. While a database is attached it is read from the
    // settings table, whereas the gateway's other keys stay in the preference store. It is false
    // until set.
    QCoro::Task<bool> getActiveTrailAllowInsecureSsl() const {
        return get(keys().activeTrailAllowInsecureSsl);
    }
    QCoro::Task<> setActiveTrailAllowInsecureSsl(bool value) {
        return set(keys().activeTrailAllowInsecureSsl, value);
    }

    // The second SMS gateway
    QCoro::Task<bool> getMessengerSmsEnabled() const { return get(keys().messengerSmsEnabled); }
    // Every key of this gateway is table-capable, so its settings are kept together in the table
    // while attached and in the preference store otherwise.
    QCoro::Task<> setMessengerSmsEnabled(bool value) { return set(keys().messengerSmsEnabled, value); }
    QCoro::Task<QString> getMessengerSmsBaseUrl() const { return get(keys().messengerSmsBaseUrl); }
    QCoro::Task<> setMessengerSmsBaseUrl(QString value) {
        return set(keys().messengerSmsBaseUrl, std::move(value));
    }
    // Kept apart from the base address and 443 by default; storing a new address does not change
    // the port, even if the address names one itself.
    QCoro::Task<int> getMessengerSmsPort() const { return get(keys().messengerSmsPort); }
    QCoro::Task<> setMessengerSmsPort(int value) { return set(keys().messengerSmsPort, value); }
    QCoro::Task<QString> getMessengerSmsSender() const { return get(keys().messengerSmsSender); }
    QCoro::Task<> setMessengerSmsSender(QString value) {
        return set(keys().messengerSmsSender, std::move(value));
    }
    // The gateway's ids are text, unlike the first gateway's numeric profile id, so leading zeros
    // survive: "007" comes back as "007".
    QCoro::Task<QString> getMessengerSmsBranchId() const { return get(keys().messengerSmsBranchId); }
    QCoro::Task<> setMessengerSmsBranchId(QString value) {
        return set(keys().messengerSmsBranchId, std::move(value));
    }
    QCoro::Task<QString> getMessengerSmsBranchGroupId() const {
        return get(keys().messengerSmsBranchGroupId);
    }
    QCoro::Task<> setMessengerSmsBranchGroupId(QString value) {
        return set(keys().messengerSmsBranchGroupId, std::move(value));
    }
    QCoro::Task<QString> getMessengerSmsParentBranchId() const {
        return get(keys().messengerSmsParentBranchId);
    }
    QCoro::Task<> setMessengerSmsParentBranchId(QString value) {
        return set(keys().messengerSmsParentBranchId, std::move(value));
    }
    QCoro::Task<QString> getMessengerSmsCustomerId() const { return get(keys().messengerSmsCustomerId); }
    QCoro::Task<> setMessengerSmsCustomerId(QString value) {
        return set(keys().messengerSmsCustomerId, std::move(value));
    }
    // Gives "ORDER" while nothing is stored; this gateway's other text settings start empty.
    QCoro::Task<QString> getMessengerSmsCategory() const { return get(keys().messengerSmsCategory); }
    QCoro::Task<> setMessengerSmsCategory(QString value) {
        return set(keys().messengerSmsCategory, std::move(value));
    }
    // Worded as a negative, so a control that offers saving has to invert it. The default is
    // false.
    QCoro::Task<bool> getMessengerSmsShouldNotSaveRecord() const {
        return get(keys().messengerSmsShouldNotSaveRecord);
    }
    QCoro::Task<> setMessengerSmsShouldNotSaveRecord(bool value) {
        return set(keys().messengerSmsShouldNotSaveRecord, value);
    }

    // HTTP API, public order status and forwarding to the external ordering endpoint
    QCoro::Task<bool> getApiServerAuthEnabled() const { return get(keys().apiServerAuthEnabled); }
    // Turning this on does not create a secret: the secret is a separate entry that starts as "".
    QCoro::Task<> setApiServerAuthEnabled(bool value) { return set(keys().apiServerAuthEnabled, value); }
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getApiServerAuthSecret() const { return get(keys().apiServerAuthSecret); }
    QCoro::Task<> setApiServerAuthSecret(QString value) {
        return set(keys().apiServerAuthSecret, std::move(value));
    }
    QCoro::Task<bool> getPublicOrderStatusEnabled() const { return get(keys().publicOrderStatusEnabled); }
    QCoro::Task<> setPublicOrderStatusEnabled(bool value) {
        return set(keys().publicOrderStatusEnabled, value);
    }
    // Separate from the flag that enables the public status and false by default, so enabling the
    // status does not by itself turn the names on.
    QCoro::Task<bool> getPublicOrderStatusShowCustomerName() const {
        return get(keys().publicOrderStatusShowCustomerName);
    }
    QCoro::Task<> setPublicOrderStatusShowCustomerName(bool value) {
        return set(keys().publicOrderStatusShowCustomerName, value);
    }
    // Whole minutes, 5 by default; a caller that needs milliseconds multiplies by 60,000, which
    // makes the default 300,000.
    QCoro::Task<int> getPublicOrderStatusReadyDisplayMinutes() const {
        return get(keys().publicOrderStatusReadyDisplayMinutes);
    }
    QCoro::Task<> setPublicOrderStatusReadyDisplayMinutes(int value) {
        return set(keys().publicOrderStatusReadyDisplayMinutes, value);
    }
    // Off by default. The address, key, chain id and store id are entries of their own that start
    // empty, so this flag says nothing about whether they are filled in.
    QCoro::Task<bool> getExternalApiEnabled() const { return get(keys().externalApiEnabled); }
    QCoro::Task<> setExternalApiEnabled(bool value) { return set(keys().externalApiEnabled, value); }
    QCoro::Task<QString> getExternalApiUrl() const { return get(keys().externalApiUrl); }
    QCoro::Task<> setExternalApiUrl(QString value) { return set(keys().externalApiUrl, std::move(value)); }
    // A credential: kept protected; "" when the stored form cannot be decrypted.
    QCoro::Task<QString> getExternalApiKey() const { return get(keys().externalApiKey); }
    // Takes the plain key; as with the other credentials, reading "" back can mean either no entry
    // or a stored form that cannot be decrypted.
    QCoro::Task<> setExternalApiKey(QString value) { return set(keys().externalApiKey, std::move(value)); }
    QCoro::Task<QString> getExternalApiChainId() const { return get(keys().externalApiChainId); }
    QCoro::Task<> setExternalApiChainId(QString value) {
        return set(keys().externalApiChainId, std::move(value));
    }
    QCoro::Task<QString> getExternalApiStoreId() const { return get(keys().externalApiStoreId); }
    QCoro::Task<> setExternalApiStoreId(QString value) {
        return set(keys().externalApiStoreId, std::move(value));
    }

private:
    // The table lives until the program ends, so a key reference taken from it stays valid in a
    // read or write that is still running after this object has gone.
    static const ScreenSettingKeys &keys() { return ScreenSettingKeys::instance(); }
};
