#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>

// A value of one of the types the settings services know. The alternatives stand in the order of
// SettingType, so value.index() names its type.
using SettingValue = std::variant<bool, int, double, QString, QStringList>;

enum class SettingType { Bool, Int, Double, String, StringList };

// Where a key lives. A table-capable key is kept in the orders database's settings table while its
// service object is attached to the database, and in the preference store while it is not; a
// preference-only key always lives in the preference store.
enum class SettingStore { Table, Preference };

// One key of a settings service, whatever its type.
struct SettingKey {
    QString name;
    SettingType type;
    // What the getter gives when the store holds no value; none for the keys whose getter gives none
    // (or derives its value) then.
    std::optional<SettingValue> defaultValue;
    SettingStore store;

    friend bool operator==(const SettingKey &, const SettingKey &) = default;
};

// The type of the keys that hold a T; T must be one of SettingValue's alternatives.
template<typename T> SettingType settingTypeOf() {
    return SettingType(SettingValue(std::in_place_type<T>).index());
}

template<typename T> struct Setting;
template<typename T> struct OptionalSetting;

// The keys of one settings service, each once, in the order its Setting members are declared (the
// settings screen's order): each key adds itself as it is made. Made once per program and never copied.
class SettingKeyTable {
public:
    SettingKeyTable(const SettingKeyTable &) = delete;
    SettingKeyTable &operator=(const SettingKeyTable &) = delete;

    const QList<SettingKey> &keys() const { return _keys; }

protected:
    SettingKeyTable() = default;
    ~SettingKeyTable() = default;

    static constexpr SettingStore table = SettingStore::Table;
    static constexpr SettingStore preference = SettingStore::Preference;

private:
    template<typename T> friend struct Setting;
    template<typename T> friend struct OptionalSetting;

    QList<SettingKey> _keys;
};

// One key holding a T with a default: its name, default and store, given once where the key is declared.
template<typename T> struct Setting {
    using Value = T;

    Setting(SettingKeyTable &table, QString name, T defaultValue, SettingStore store)
        : name(std::move(name))
        , defaultValue(std::move(defaultValue))
        , store(store) {
        table._keys.append(key());
    }

    // The key as its table lists it.
    SettingKey key() const {
        return {name, settingTypeOf<T>(), SettingValue(std::in_place_type<T>, defaultValue), store};
    }

    QString name;
    T defaultValue;
    SettingStore store;
};

// One key holding a T without a default: reading it gives none while its store holds no value.
template<typename T> struct OptionalSetting {
    using Value = T;

    OptionalSetting(SettingKeyTable &table, QString name, SettingStore store)
        : name(std::move(name))
        , store(store) {
        table._keys.append(key());
    }

    SettingKey key() const { return {name, settingTypeOf<T>(), std::nullopt, store}; }

    QString name;
    SettingStore store;
};

// The keys of ScreenSettingsService, named after its getters.
class ScreenSettingKeys : public SettingKeyTable {
public:
    static const ScreenSettingKeys &instance();

    // Screen, window and general behaviour
    const Setting<bool> fullscreenBorderless{*this, QStringLiteral("fullscreen_borderless"), true, table};
    const Setting<QString> appTheme{*this, QStringLiteral("app_theme"), QStringLiteral("hiTech"), table};
    const Setting<bool> showScreenTitle{*this, QStringLiteral("main_show_screen_title"), true, preference};
    const Setting<QString> screenTitle{*this, QStringLiteral("main_screen_title"), QStringLiteral("מסך ראשי"),
                                       preference};
    const Setting<bool> showRssFeed{*this, QStringLiteral("show_rss_feed"), false, table};
    const Setting<QString> rssFeedUrl{*this, QStringLiteral("rss_feed_url"), QStringLiteral(""), table};
    const Setting<QString> statusScreenLastUpdate{*this, QStringLiteral("status_screen_last_update"),
                                                  QStringLiteral(""), preference};
    const Setting<bool> promoteUpdatedOrdersToTop{*this, QStringLiteral("promote_updated_orders_to_top"),
                                                  true, preference};
    const Setting<bool> printSingleRukOnItemTap{*this, QStringLiteral("print_single_ruk_on_item_tap"), false,
                                                table};
    const Setting<QString> updateServerUrl{*this, QStringLiteral("update_server_url"), QStringLiteral(""),
                                           table};

    // Label printer
    const Setting<bool> labelPrinterEnabled{*this, QStringLiteral("label_printer_enabled"), false, table};
    const Setting<QString> labelPrinterIp{*this, QStringLiteral("label_printer_ip"), QStringLiteral(""),
                                          table};
    const Setting<int> labelPrinterPort{*this, QStringLiteral("label_printer_port"), 9100, table};
    const Setting<int> labelPrinterCopies{*this, QStringLiteral("label_printer_copies"), 1, table};
    const Setting<int> labelPrinterCodepage{*this, QStringLiteral("label_printer_codepage"), 13, table};
    const Setting<QString> labelPrinterProfile{*this, QStringLiteral("label_printer_profile"),
                                               QStringLiteral("sewoo"), table};

    // Customer messages and the choice of SMS gateway
    const Setting<QString> smsProvider{*this, QStringLiteral("sms_provider"), QStringLiteral("activetrail"),
                                       preference};
    const Setting<QString> smsTemplate{*this, QStringLiteral("sms_template"),
                                       QStringLiteral("הזמנה {{order_id}} מוכנה לאיסוף"), preference};
    const Setting<bool> smsTemplateSendWhenReady{*this, QStringLiteral("sms_template_send_when_ready"), true,
                                                 preference};
    const Setting<QString> defaultCustomerNotificationMode{
        *this, QStringLiteral("default_customer_notification_mode"), QStringLiteral("final_only"),
        preference};
    // Without an entry the flag follows the default notification mode.
    const OptionalSetting<bool> customerOrderUpdatesEnabled{
        *this, QStringLiteral("customer_order_updates_enabled"), preference};
    const Setting<QString> smsTestPhone{*this, QStringLiteral("sms_test_phone"), QStringLiteral(""), table};
    const Setting<bool> smsEnabled{*this, QStringLiteral("sms_enabled"), false, preference};
    const Setting<QString> smsApiGatewayUrl{*this, QStringLiteral("sms_api_gateway_url"), QStringLiteral(""),
                                            preference};
    const Setting<QString> statusAppApiUrl{*this, QStringLiteral("status_app_api_url"), QStringLiteral(""),
                                           preference};

    // The first SMS gateway
    const Setting<bool> activeTrailSmsEnabled{*this, QStringLiteral("activetrail_sms_enabled"), false,
                                              preference};
    const Setting<QString> activeTrailSmsBaseUrl{*this, QStringLiteral("activetrail_sms_base_url"),
                                                 QStringLiteral("https://webapi.mymarketing.co.il"),
                                                 preference};
    const Setting<QString> activeTrailSmsAuthHeader{*this, QStringLiteral("activetrail_sms_auth_header"),
                                                    QStringLiteral(""), preference};
    const Setting<QString> activeTrailSmsFromName{*this, QStringLiteral("activetrail_sms_from_name"),
                                                  QStringLiteral(""), preference};
    const OptionalSetting<int> activeTrailSmsProfileId{*this, QStringLiteral("activetrail_sms_profile_id"),
                                                       preference};
    const Setting<QString> activeTrailSmsCampaignPrefix{*this,
                                                        QStringLiteral("activetrail_sms_campaign_prefix"),
                                                        QStringLiteral("Order Ready - "), preference};
    const Setting<QString> activeTrailSmsUnsubscribeText{
        *this, QStringLiteral("activetrail_sms_unsubscribe_text"), QStringLiteral(""), preference};
    const Setting<bool> activeTrailSmsCanUnsubscribe{*this, QStringLiteral("activetrail_sms_can_unsubscribe"),
                                                     false, preference};
    const Setting<bool> activeTrailAllowInsecureSsl{*this, QStringLiteral("activetrail_allow_insecure_ssl"),
                                                    false, table};

    // The second SMS gateway
    const Setting<bool> messengerSmsEnabled{*this, QStringLiteral("messenger_sms_enabled"), false, table};
    const Setting<QString> messengerSmsBaseUrl{*this, QStringLiteral("messenger_sms_base_url"),
                                               QStringLiteral(""), table};
    const Setting<int> messengerSmsPort{*this, QStringLiteral("messenger_sms_port"), 443, table};
    const Setting<QString> messengerSmsSender{*this, QStringLiteral("messenger_sms_sender"),
                                              QStringLiteral(""), table};
    const Setting<QString> messengerSmsBranchId{*this, QStringLiteral("messenger_sms_branch_id"),
                                                QStringLiteral(""), table};
    const Setting<QString> messengerSmsBranchGroupId{*this, QStringLiteral("messenger_sms_branch_group_id"),
                                                     QStringLiteral(""), table};
    const Setting<QString> messengerSmsParentBranchId{*this, QStringLiteral("messenger_sms_parent_branch_id"),
                                                      QStringLiteral(""), table};
    const Setting<QString> messengerSmsCustomerId{*this, QStringLiteral("messenger_sms_customer_id"),
                                                  QStringLiteral(""), table};
    const Setting<QString> messengerSmsCategory{*this, QStringLiteral("messenger_sms_category"),
                                                QStringLiteral("ORDER"), table};
    const Setting<bool> messengerSmsShouldNotSaveRecord{
        *this, QStringLiteral("messenger_sms_should_not_save_record"), false, table};

    // HTTP API, public order status and forwarding to the external ordering endpoint
    const Setting<bool> apiServerAuthEnabled{*this, QStringLiteral("api_server_auth_enabled"), false, table};
    const Setting<QString> apiServerAuthSecret{*this, QStringLiteral("api_server_auth_secret"),
                                               QStringLiteral(""), table};
    const Setting<bool> publicOrderStatusEnabled{*this, QStringLiteral("public_order_status_enabled"), false,
                                                 table};
    const Setting<bool> publicOrderStatusShowCustomerName{
        *this, QStringLiteral("public_order_status_show_customer_name"), false, table};
    const Setting<int> publicOrderStatusReadyDisplayMinutes{
        *this, QStringLiteral("public_order_status_ready_display_minutes"), 5, table};
    const Setting<bool> externalApiEnabled{*this, QStringLiteral("external_api_enabled"), false, table};
    const Setting<QString> externalApiUrl{*this, QStringLiteral("external_api_url"), QStringLiteral(""),
                                          table};
    const Setting<QString> externalApiKey{*this, QStringLiteral("external_api_key"), QStringLiteral(""),
                                          table};
    const Setting<QString> externalApiChainId{*this, QStringLiteral("external_api_chain_id"),
                                              QStringLiteral(""), table};
    const Setting<QString> externalApiStoreId{*this, QStringLiteral("external_api_store_id"),
                                              QStringLiteral(""), table};

private:
    ScreenSettingKeys() = default;
};

// The keys of DisplaySettingsService, named after its getters.
class DisplaySettingKeys : public SettingKeyTable {
public:
    static const DisplaySettingKeys &instance();

    // Grid and ticket behaviour
    const Setting<int> columns{*this, QStringLiteral("grid_columns"), 2, table};
    const Setting<double> rowHeight{*this, QStringLiteral("row_height"), 200.0, table};
    const Setting<double> rukFontSize{*this, QStringLiteral("ruk_font_size"), 14.0, preference};
    const Setting<bool> flexibleRukSize{*this, QStringLiteral("flexible_ruk_size"), false, preference};
    const Setting<bool> alwaysShowFullRuk{*this, QStringLiteral("always_show_full_ruk"), false, preference};
    const Setting<QString> statusMode{*this, QStringLiteral("status_mode"), QStringLiteral("timer"),
                                      preference};
    const Setting<int> maxDeliveryWaitMinutes{*this, QStringLiteral("max_delivery_wait_minutes"), 10, table};
    const Setting<bool> allowCloseOrderWithoutReadyItems{
        *this, QStringLiteral("allow_close_order_without_ready_items"), false, table};

    // Ticket fields shown
    const Setting<bool> showIngredients{*this, QStringLiteral("show_ingredients"), true, table};
    const Setting<bool> showTerminal{*this, QStringLiteral("show_terminal"), false, preference};
    const Setting<bool> showOrderTime{*this, QStringLiteral("show_order_time"), false, preference};
    const Setting<bool> showBranch{*this, QStringLiteral("show_branch"), false, preference};
    const Setting<bool> showCashier{*this, QStringLiteral("show_cashier"), false, preference};
    const Setting<bool> showCustomer{*this, QStringLiteral("show_customer"), false, preference};
    const Setting<bool> showOrderId{*this, QStringLiteral("show_order_id"), true, preference};
    const Setting<bool> showAmount{*this, QStringLiteral("show_amount"), true, preference};
    const Setting<bool> showItemNumber{*this, QStringLiteral("show_item_number"), false, preference};
    const Setting<bool> showIgulAgorot{*this, QStringLiteral("show_igul_agorot"), true, preference};
    const Setting<bool> showActiveTime{*this, QStringLiteral("show_active_time"), true, preference};
    const Setting<bool> showCommentsAsList{*this, QStringLiteral("show_comments_as_list"), false, preference};

    // Item filters and colour words
    const Setting<bool> hideNegativePriceItems{*this, QStringLiteral("hide_negative_price_items"), false,
                                               preference};
    const Setting<QStringList> hiddenItemNames{*this, QStringLiteral("hidden_item_names"), QStringList(),
                                               preference};
    const Setting<QStringList> redWords{*this, QStringLiteral("red_words"), QStringList(), table};
    const Setting<QStringList> greenWords{*this, QStringLiteral("green_words"), QStringList(), table};
    const Setting<QStringList> blueWords{*this, QStringLiteral("blue_words"), QStringList(), table};
    const Setting<QStringList> orangeWords{*this, QStringLiteral("orange_words"), QStringList(), table};

    // The settings screen's API section
    const Setting<int> apiPort{*this, QStringLiteral("api_port"), 9999, table};
    const Setting<bool> useHttps{*this, QStringLiteral("use_https"), false, table};

private:
    DisplaySettingKeys() = default;
};

// The keys of ScreenSettingsService and of DisplaySettingsService, each once, in the settings screen's
// order.
const QList<SettingKey> &screenSettingKeys();
const QList<SettingKey> &displaySettingKeys();

// Whether customers get order updates while "customer_order_updates_enabled" has no entry: exactly
// when the notification mode is "in_progress"; ByDefault under the mode's default.
bool customerOrderUpdatesFor(const QString &notificationMode);
bool customerOrderUpdatesByDefault();

// The key of that name in the list. Throws KordalError for a name the list does not hold.
const SettingKey &settingKey(const QList<SettingKey> &keys, const QString &name);
