#include "settings_keys.h"

#include "utils/kordal_error.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

const QString activeTrailDefaultBaseUrl = u"https://webapi.mymarketing.co.il"_s;

namespace {

constexpr SettingStore table = SettingStore::Table;
constexpr SettingStore preference = SettingStore::Preference;

template<typename T> std::optional<SettingValue> defaultOf(const std::optional<T> &value) {
    if (value)
        return SettingValue(*value);
    return std::nullopt;
}

SettingKey flag(QString name, std::optional<bool> value, SettingStore store) {
    return {std::move(name), SettingType::Bool, defaultOf(value), store};
}

SettingKey integer(QString name, std::optional<int> value, SettingStore store) {
    return {std::move(name), SettingType::Int, defaultOf(value), store};
}

SettingKey real(QString name, double value, SettingStore store) {
    return {std::move(name), SettingType::Double, value, store};
}

SettingKey text(QString name, QString value, SettingStore store) {
    return {std::move(name), SettingType::String, std::move(value), store};
}

SettingKey textList(QString name, SettingStore store) {
    return {std::move(name), SettingType::StringList, QStringList(), store};
}

} // namespace

const QList<SettingKey> &screenSettingKeys() {
    static const QList<SettingKey> keys{
        // Screen, window and general behaviour
        flag(u"fullscreen_borderless"_s, true, table),
        text(u"app_theme"_s, u"hiTech"_s, table),
        flag(u"main_show_screen_title"_s, true, preference),
        text(u"main_screen_title"_s, u"מסך ראשי"_s, preference),
        flag(u"show_rss_feed"_s, false, table),
        text(u"rss_feed_url"_s, u""_s, table),
        text(u"status_screen_last_update"_s, u""_s, preference),
        flag(u"promote_updated_orders_to_top"_s, true, preference),
        flag(u"print_single_ruk_on_item_tap"_s, false, table),
        text(u"update_server_url"_s, u""_s, table),
        // Label printer
        flag(u"label_printer_enabled"_s, false, table),
        text(u"label_printer_ip"_s, u""_s, table),
        integer(u"label_printer_port"_s, 9100, table),
        integer(u"label_printer_copies"_s, 1, table),
        integer(u"label_printer_codepage"_s, 13, table),
        text(u"label_printer_profile"_s, u"sewoo"_s, table),
        // Customer messages and the choice of SMS gateway
        text(u"sms_provider"_s, u"activetrail"_s, preference),
        text(u"sms_template"_s, u"הזמנה {{order_id}} מוכנה לאיסוף"_s, preference),
        flag(u"sms_template_send_when_ready"_s, true, preference),
        text(u"default_customer_notification_mode"_s, u"final_only"_s, preference),
        // Without an entry the flag follows the default notification mode.
        flag(u"customer_order_updates_enabled"_s, std::nullopt, preference),
        text(u"sms_test_phone"_s, u""_s, table),
        flag(u"sms_enabled"_s, false, preference),
        text(u"sms_api_gateway_url"_s, u""_s, preference),
        text(u"status_app_api_url"_s, u""_s, preference),
        // The first SMS gateway
        flag(u"activetrail_sms_enabled"_s, false, preference),
        text(u"activetrail_sms_base_url"_s, activeTrailDefaultBaseUrl, preference),
        text(u"activetrail_sms_auth_header"_s, u""_s, preference),
        text(u"activetrail_sms_from_name"_s, u""_s, preference),
        integer(u"activetrail_sms_profile_id"_s, std::nullopt, preference),
        text(u"activetrail_sms_campaign_prefix"_s, u"Order Ready - "_s, preference),
        text(u"activetrail_sms_unsubscribe_text"_s, u""_s, preference),
        flag(u"activetrail_sms_can_unsubscribe"_s, false, preference),
        flag(u"activetrail_allow_insecure_ssl"_s, false, table),
        // The second SMS gateway
        flag(u"messenger_sms_enabled"_s, false, table),
        text(u"messenger_sms_base_url"_s, u""_s, table),
        integer(u"messenger_sms_port"_s, 443, table),
        text(u"messenger_sms_sender"_s, u""_s, table),
        text(u"messenger_sms_branch_id"_s, u""_s, table),
        text(u"messenger_sms_branch_group_id"_s, u""_s, table),
        text(u"messenger_sms_parent_branch_id"_s, u""_s, table),
        text(u"messenger_sms_customer_id"_s, u""_s, table),
        text(u"messenger_sms_category"_s, u"ORDER"_s, table),
        flag(u"messenger_sms_should_not_save_record"_s, false, table),
        // HTTP API, public order status and forwarding to the external ordering endpoint
        flag(u"api_server_auth_enabled"_s, false, table),
        text(u"api_server_auth_secret"_s, u""_s, table),
        flag(u"public_order_status_enabled"_s, false, table),
        flag(u"public_order_status_show_customer_name"_s, false, table),
        integer(u"public_order_status_ready_display_minutes"_s, 5, table),
        flag(u"external_api_enabled"_s, false, table),
        text(u"external_api_url"_s, u""_s, table),
        text(u"external_api_key"_s, u""_s, table),
        text(u"external_api_chain_id"_s, u""_s, table),
        text(u"external_api_store_id"_s, u""_s, table),
    };
    return keys;
}

const QList<SettingKey> &displaySettingKeys() {
    static const QList<SettingKey> keys{
        // Grid and ticket behaviour
        integer(u"grid_columns"_s, 2, table),
        real(u"row_height"_s, 200.0, table),
        real(u"ruk_font_size"_s, 14.0, preference),
        flag(u"flexible_ruk_size"_s, false, preference),
        flag(u"always_show_full_ruk"_s, false, preference),
        text(u"status_mode"_s, u"timer"_s, preference),
        integer(u"max_delivery_wait_minutes"_s, 10, table),
        flag(u"allow_close_order_without_ready_items"_s, false, table),
        // Ticket fields shown
        flag(u"show_ingredients"_s, true, table),
        flag(u"show_terminal"_s, false, preference),
        flag(u"show_order_time"_s, false, preference),
        flag(u"show_branch"_s, false, preference),
        flag(u"show_cashier"_s, false, preference),
        flag(u"show_customer"_s, false, preference),
        flag(u"show_order_id"_s, true, preference),
        flag(u"show_amount"_s, true, preference),
        flag(u"show_item_number"_s, false, preference),
        flag(u"show_igul_agorot"_s, true, preference),
        flag(u"show_active_time"_s, true, preference),
        flag(u"show_comments_as_list"_s, false, preference),
        // Item filters and colour words
        flag(u"hide_negative_price_items"_s, false, preference),
        textList(u"hidden_item_names"_s, preference),
        textList(u"red_words"_s, table),
        textList(u"green_words"_s, table),
        textList(u"blue_words"_s, table),
        textList(u"orange_words"_s, table),
        // The settings screen's API section
        integer(u"api_port"_s, 9999, table),
        flag(u"use_https"_s, false, table),
    };
    return keys;
}

const SettingKey &settingKey(const QList<SettingKey> &keys, const QString &name) {
    const auto found =
        std::find_if(keys.cbegin(), keys.cend(), [&name](const SettingKey &key) { return key.name == name; });
    if (found == keys.cend())
        throw KordalError(u"Unknown setting: "_s + name);
    return *found;
}
