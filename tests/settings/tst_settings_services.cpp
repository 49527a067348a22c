#include "database/database_service.h"
#include "database/sqlite_connection.h"
#include "preferences/credential_protector.h"
#include "preferences/preference_store.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "settings/settings_keys.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QFile>
#include <QTest>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;

using ScreenSettings = ScreenSettingsService;
using DisplaySettings = DisplaySettingsService;

// Failure messages show the values compared.
char *toString(const SettingValue &value) {
    struct Text {
        QString operator()(bool flag) const { return flag ? u"true"_s : u"false"_s; }
        QString operator()(int number) const { return QString::number(number); }
        QString operator()(double number) const { return QString::number(number, 'g', 17) + u" (real)"_s; }
        QString operator()(const QString &text) const { return u'"' + text + u'"'; }
        QString operator()(const QStringList &texts) const { return u'[' + texts.join(u", "_s) + u']'; }
    };
    return qstrdup(std::visit(Text{}, value).toUtf8().constData());
}

char *toString(const std::optional<SettingValue> &value) {
    return value ? toString(*value) : qstrdup("none");
}

// A test column needs a debug stream; without this one, SqlValue's converting constructor would be taken.
QDebug operator<<(QDebug debug, const std::optional<SettingValue> &value) {
    const std::unique_ptr<char[]> text(toString(value));
    debug.noquote() << text.get();
    return debug;
}

namespace {

constexpr SettingStore table = SettingStore::Table;
constexpr SettingStore preference = SettingStore::Preference;

// A service's getter and setter of one key, called through the names the callers use.
template<typename Service> struct Accessor {
    std::function<QCoro::Task<std::optional<SettingValue>>(const Service &)> get;
    std::function<QCoro::Task<>(Service &, SettingValue)> set; // empty for a key with a getter only
};

template<typename T> std::optional<SettingValue> asSetting(const T &value) {
    return SettingValue(value);
}

template<typename T> std::optional<SettingValue> asSetting(const std::optional<T> &value) {
    if (value)
        return SettingValue(*value);
    return std::nullopt;
}

template<typename T> T fromSetting(const SettingValue &value, std::type_identity<T>) {
    return std::get<T>(value);
}

template<typename T>
std::optional<T> fromSetting(const SettingValue &value, std::type_identity<std::optional<T>>) {
    return std::get<T>(value);
}

template<typename Service, typename Value>
Accessor<Service> accessor(QCoro::Task<Value> (Service::*get)() const) {
    return {[get](const Service &service) -> QCoro::Task<std::optional<SettingValue>> {
                co_return asSetting(co_await (service.*get)());
            },
            {}};
}

template<typename Service, typename Value, typename Argument>
Accessor<Service> accessor(QCoro::Task<Value> (Service::*get)() const,
                           QCoro::Task<> (Service::*set)(Argument)) {
    Accessor<Service> both = accessor(get);
    both.set = [set](Service &service, SettingValue value) -> QCoro::Task<> {
        Argument argument = fromSetting(value, std::type_identity<Argument>());
        co_await (service.*set)(std::move(argument));
    };
    return both;
}

template<typename Service> struct Keys;

template<> struct Keys<ScreenSettings> {
    static const QList<SettingKey> &list() { return screenSettingKeys(); }
    static const QHash<QString, Accessor<ScreenSettings>> &accessors() {
        static const QHash<QString, Accessor<ScreenSettings>> accessors{
            {u"fullscreen_borderless"_s,
             accessor(&ScreenSettings::getFullscreenBorderless, &ScreenSettings::setFullscreenBorderless)},
            {u"app_theme"_s, accessor(&ScreenSettings::getAppTheme, &ScreenSettings::setAppTheme)},
            {u"main_show_screen_title"_s,
             accessor(&ScreenSettings::getShowScreenTitle, &ScreenSettings::setShowScreenTitle)},
            {u"main_screen_title"_s,
             accessor(&ScreenSettings::getScreenTitle, &ScreenSettings::setScreenTitle)},
            {u"show_rss_feed"_s, accessor(&ScreenSettings::getShowRssFeed, &ScreenSettings::setShowRssFeed)},
            {u"rss_feed_url"_s, accessor(&ScreenSettings::getRssFeedUrl, &ScreenSettings::setRssFeedUrl)},
            {u"status_screen_last_update"_s, accessor(&ScreenSettings::getStatusScreenLastUpdate)},
            {u"promote_updated_orders_to_top"_s, accessor(&ScreenSettings::getPromoteUpdatedOrdersToTop,
                                                          &ScreenSettings::setPromoteUpdatedOrdersToTop)},
            {u"print_single_ruk_on_item_tap"_s, accessor(&ScreenSettings::getPrintSingleRukOnItemTap,
                                                         &ScreenSettings::setPrintSingleRukOnItemTap)},
            {u"update_server_url"_s,
             accessor(&ScreenSettings::getUpdateServerUrl, &ScreenSettings::setUpdateServerUrl)},
            {u"label_printer_enabled"_s,
             accessor(&ScreenSettings::getLabelPrinterEnabled, &ScreenSettings::setLabelPrinterEnabled)},
            {u"label_printer_ip"_s,
             accessor(&ScreenSettings::getLabelPrinterIp, &ScreenSettings::setLabelPrinterIp)},
            {u"label_printer_port"_s,
             accessor(&ScreenSettings::getLabelPrinterPort, &ScreenSettings::setLabelPrinterPort)},
            {u"label_printer_copies"_s,
             accessor(&ScreenSettings::getLabelPrinterCopies, &ScreenSettings::setLabelPrinterCopies)},
            {u"label_printer_codepage"_s,
             accessor(&ScreenSettings::getLabelPrinterCodepage, &ScreenSettings::setLabelPrinterCodepage)},
            {u"label_printer_profile"_s,
             accessor(&ScreenSettings::getLabelPrinterProfile, &ScreenSettings::setLabelPrinterProfile)},
            {u"sms_provider"_s, accessor(&ScreenSettings::getSmsProvider, &ScreenSettings::setSmsProvider)},
            {u"sms_template"_s, accessor(&ScreenSettings::getSmsTemplate, &ScreenSettings::setSmsTemplate)},
            {u"sms_template_send_when_ready"_s, accessor(&ScreenSettings::getSmsTemplateSendWhenReady,
                                                         &ScreenSettings::setSmsTemplateSendWhenReady)},
            {u"default_customer_notification_mode"_s,
             accessor(&ScreenSettings::getDefaultCustomerNotificationMode,
                      &ScreenSettings::setDefaultCustomerNotificationMode)},
            {u"customer_order_updates_enabled"_s, accessor(&ScreenSettings::getCustomerOrderUpdatesEnabled,
                                                           &ScreenSettings::setCustomerOrderUpdatesEnabled)},
            {u"sms_test_phone"_s,
             accessor(&ScreenSettings::getSmsTestPhone, &ScreenSettings::setSmsTestPhone)},
            {u"sms_enabled"_s, accessor(&ScreenSettings::getSmsEnabled, &ScreenSettings::setSmsEnabled)},
            {u"sms_api_gateway_url"_s,
             accessor(&ScreenSettings::getSmsApiGatewayUrl, &ScreenSettings::setSmsApiGatewayUrl)},
            {u"status_app_api_url"_s,
             accessor(&ScreenSettings::getStatusAppApiUrl, &ScreenSettings::setStatusAppApiUrl)},
            {u"activetrail_sms_enabled"_s,
             accessor(&ScreenSettings::getActiveTrailSmsEnabled, &ScreenSettings::setActiveTrailSmsEnabled)},
            {u"activetrail_sms_base_url"_s,
             accessor(&ScreenSettings::getActiveTrailSmsBaseUrl, &ScreenSettings::setActiveTrailSmsBaseUrl)},
            {u"activetrail_sms_auth_header"_s, accessor(&ScreenSettings::getActiveTrailSmsAuthHeader,
                                                        &ScreenSettings::setActiveTrailSmsAuthHeader)},
            {u"activetrail_sms_from_name"_s, accessor(&ScreenSettings::getActiveTrailSmsFromName,
                                                      &ScreenSettings::setActiveTrailSmsFromName)},
            {u"activetrail_sms_profile_id"_s, accessor(&ScreenSettings::getActiveTrailSmsProfileId,
                                                       &ScreenSettings::setActiveTrailSmsProfileId)},
            {u"activetrail_sms_campaign_prefix"_s,
             accessor(&ScreenSettings::getActiveTrailSmsCampaignPrefix,
                      &ScreenSettings::setActiveTrailSmsCampaignPrefix)},
            {u"activetrail_sms_unsubscribe_text"_s,
             accessor(&ScreenSettings::getActiveTrailSmsUnsubscribeText,
                      &ScreenSettings::setActiveTrailSmsUnsubscribeText)},
            {u"activetrail_sms_can_unsubscribe"_s,
             accessor(&ScreenSettings::getActiveTrailSmsCanUnsubscribe,
                      &ScreenSettings::setActiveTrailSmsCanUnsubscribe)},
            {u"activetrail_allow_insecure_ssl"_s, accessor(&ScreenSettings::getActiveTrailAllowInsecureSsl,
                                                           &ScreenSettings::setActiveTrailAllowInsecureSsl)},
            {u"messenger_sms_enabled"_s,
             accessor(&ScreenSettings::getMessengerSmsEnabled, &ScreenSettings::setMessengerSmsEnabled)},
            {u"messenger_sms_base_url"_s,
             accessor(&ScreenSettings::getMessengerSmsBaseUrl, &ScreenSettings::setMessengerSmsBaseUrl)},
            {u"messenger_sms_port"_s,
             accessor(&ScreenSettings::getMessengerSmsPort, &ScreenSettings::setMessengerSmsPort)},
            {u"messenger_sms_sender"_s,
             accessor(&ScreenSettings::getMessengerSmsSender, &ScreenSettings::setMessengerSmsSender)},
            {u"messenger_sms_branch_id"_s,
             accessor(&ScreenSettings::getMessengerSmsBranchId, &ScreenSettings::setMessengerSmsBranchId)},
            {u"messenger_sms_branch_group_id"_s, accessor(&ScreenSettings::getMessengerSmsBranchGroupId,
                                                          &ScreenSettings::setMessengerSmsBranchGroupId)},
            {u"messenger_sms_parent_branch_id"_s, accessor(&ScreenSettings::getMessengerSmsParentBranchId,
                                                           &ScreenSettings::setMessengerSmsParentBranchId)},
            {u"messenger_sms_customer_id"_s, accessor(&ScreenSettings::getMessengerSmsCustomerId,
                                                      &ScreenSettings::setMessengerSmsCustomerId)},
            {u"messenger_sms_category"_s,
             accessor(&ScreenSettings::getMessengerSmsCategory, &ScreenSettings::setMessengerSmsCategory)},
            {u"messenger_sms_should_not_save_record"_s,
             accessor(&ScreenSettings::getMessengerSmsShouldNotSaveRecord,
                      &ScreenSettings::setMessengerSmsShouldNotSaveRecord)},
            {u"api_server_auth_enabled"_s,
             accessor(&ScreenSettings::getApiServerAuthEnabled, &ScreenSettings::setApiServerAuthEnabled)},
            {u"api_server_auth_secret"_s,
             accessor(&ScreenSettings::getApiServerAuthSecret, &ScreenSettings::setApiServerAuthSecret)},
            {u"public_order_status_enabled"_s, accessor(&ScreenSettings::getPublicOrderStatusEnabled,
                                                        &ScreenSettings::setPublicOrderStatusEnabled)},
            {u"public_order_status_show_customer_name"_s,
             accessor(&ScreenSettings::getPublicOrderStatusShowCustomerName,
                      &ScreenSettings::setPublicOrderStatusShowCustomerName)},
            {u"public_order_status_ready_display_minutes"_s,
             accessor(&ScreenSettings::getPublicOrderStatusReadyDisplayMinutes,
                      &ScreenSettings::setPublicOrderStatusReadyDisplayMinutes)},
            {u"external_api_enabled"_s,
             accessor(&ScreenSettings::getExternalApiEnabled, &ScreenSettings::setExternalApiEnabled)},
            {u"external_api_url"_s,
             accessor(&ScreenSettings::getExternalApiUrl, &ScreenSettings::setExternalApiUrl)},
            {u"external_api_key"_s,
             accessor(&ScreenSettings::getExternalApiKey, &ScreenSettings::setExternalApiKey)},
            {u"external_api_chain_id"_s,
             accessor(&ScreenSettings::getExternalApiChainId, &ScreenSettings::setExternalApiChainId)},
            {u"external_api_store_id"_s,
             accessor(&ScreenSettings::getExternalApiStoreId, &ScreenSettings::setExternalApiStoreId)},
        };
        return accessors;
    }
};

template<> struct Keys<DisplaySettings> {
    static const QList<SettingKey> &list() { return displaySettingKeys(); }
    static const QHash<QString, Accessor<DisplaySettings>> &accessors() {
        static const QHash<QString, Accessor<DisplaySettings>> accessors{
            {u"grid_columns"_s, accessor(&DisplaySettings::getColumns, &DisplaySettings::setColumns)},
            {u"row_height"_s, accessor(&DisplaySettings::getRowHeight, &DisplaySettings::setRowHeight)},
            {u"ruk_font_size"_s,
             accessor(&DisplaySettings::getRukFontSize, &DisplaySettings::setRukFontSize)},
            {u"flexible_ruk_size"_s,
             accessor(&DisplaySettings::getFlexibleRukSize, &DisplaySettings::setFlexibleRukSize)},
            {u"always_show_full_ruk"_s,
             accessor(&DisplaySettings::getAlwaysShowFullRuk, &DisplaySettings::setAlwaysShowFullRuk)},
            {u"status_mode"_s, accessor(&DisplaySettings::getStatusMode, &DisplaySettings::setStatusMode)},
            {u"max_delivery_wait_minutes"_s, accessor(&DisplaySettings::getMaxDeliveryWaitMinutes,
                                                      &DisplaySettings::setMaxDeliveryWaitMinutes)},
            {u"allow_close_order_without_ready_items"_s,
             accessor(&DisplaySettings::getAllowCloseOrderWithoutReadyItems,
                      &DisplaySettings::setAllowCloseOrderWithoutReadyItems)},
            {u"show_ingredients"_s,
             accessor(&DisplaySettings::getShowIngredients, &DisplaySettings::setShowIngredients)},
            {u"show_terminal"_s,
             accessor(&DisplaySettings::getShowTerminal, &DisplaySettings::setShowTerminal)},
            {u"show_order_time"_s,
             accessor(&DisplaySettings::getShowOrderTime, &DisplaySettings::setShowOrderTime)},
            {u"show_branch"_s, accessor(&DisplaySettings::getShowBranch, &DisplaySettings::setShowBranch)},
            {u"show_cashier"_s, accessor(&DisplaySettings::getShowCashier, &DisplaySettings::setShowCashier)},
            {u"show_customer"_s,
             accessor(&DisplaySettings::getShowCustomer, &DisplaySettings::setShowCustomer)},
            {u"show_order_id"_s,
             accessor(&DisplaySettings::getShowOrderId, &DisplaySettings::setShowOrderId)},
            {u"show_amount"_s, accessor(&DisplaySettings::getShowAmount, &DisplaySettings::setShowAmount)},
            {u"show_item_number"_s,
             accessor(&DisplaySettings::getShowItemNumber, &DisplaySettings::setShowItemNumber)},
            {u"show_igul_agorot"_s,
             accessor(&DisplaySettings::getShowIgulAgorot, &DisplaySettings::setShowIgulAgorot)},
            {u"show_active_time"_s,
             accessor(&DisplaySettings::getShowActiveTime, &DisplaySettings::setShowActiveTime)},
            {u"show_comments_as_list"_s,
             accessor(&DisplaySettings::getShowCommentsAsList, &DisplaySettings::setShowCommentsAsList)},
            {u"hide_negative_price_items"_s, accessor(&DisplaySettings::getHideNegativePriceItems,
                                                      &DisplaySettings::setHideNegativePriceItems)},
            {u"hidden_item_names"_s,
             accessor(&DisplaySettings::getHiddenItemNames, &DisplaySettings::setHiddenItemNames)},
            {u"red_words"_s, accessor(&DisplaySettings::getRedWords, &DisplaySettings::setRedWords)},
            {u"green_words"_s, accessor(&DisplaySettings::getGreenWords, &DisplaySettings::setGreenWords)},
            {u"blue_words"_s, accessor(&DisplaySettings::getBlueWords, &DisplaySettings::setBlueWords)},
            {u"orange_words"_s, accessor(&DisplaySettings::getOrangeWords, &DisplaySettings::setOrangeWords)},
            {u"api_port"_s, accessor(&DisplaySettings::getApiPort, &DisplaySettings::setApiPort)},
            {u"use_https"_s, accessor(&DisplaySettings::getUseHttps, &DisplaySettings::setUseHttps)},
        };
        return accessors;
    }
};

// A value of the same type that differs from the default, and a second one that differs from it.
SettingValue sampleFor(const SettingValue &value) {
    struct Sample {
        SettingValue operator()(bool flag) const { return !flag; }
        SettingValue operator()(int) const { return 4242; }
        SettingValue operator()(double) const { return 180.0; }
        SettingValue operator()(const QString &) const { return u"sample ✓ שלום"_s; }
        SettingValue operator()(const QStringList &) const { return QStringList{u"red"_s, u"hot"_s}; }
    };
    return std::visit(Sample{}, value);
}

SettingValue otherThan(const SettingValue &value) {
    struct Other {
        SettingValue operator()(bool flag) const { return !flag; }
        SettingValue operator()(int number) const { return number + 101; }
        SettingValue operator()(double number) const { return number + 1.5; }
        SettingValue operator()(const QString &text) const { return text + u" (changed)"_s; }
        SettingValue operator()(const QStringList &texts) const { return texts + QStringList{u"blue"_s}; }
    };
    return std::visit(Other{}, value);
}

PreferenceValue preferenceForm(const SettingValue &value) {
    if (const int *number = std::get_if<int>(&value))
        return qint64(*number);
    return std::visit([](const auto &held) { return PreferenceValue(held); }, value);
}

// The row's text and type as the settings table should hold the value.
QString tableForm(const SettingValue &value) {
    struct Form {
        QString operator()(bool flag) const { return flag ? u"true:bool"_s : u"false:bool"_s; }
        QString operator()(int number) const { return QString::number(number) + u":int"_s; }
        QString operator()(double number) const { return QString::number(number, 'f', 1) + u":double"_s; }
        QString operator()(const QString &text) const { return text + u":string"_s; }
        QString operator()(const QStringList &texts) const {
            return u"[\""_s + texts.join(u"\",\""_s) + u"\"]:string_list"_s;
        }
    };
    return std::visit(Form{}, value);
}

// Rows: the key, what its getter gives on a fresh store, where it lives, a value to store in it.
void row(const QString &key, const std::optional<SettingValue> &expected, SettingStore store,
         const std::optional<SettingValue> &sample = std::nullopt) {
    QTest::newRow(qPrintable(key)) << key << expected << store << (sample ? *sample : sampleFor(*expected));
}

void addColumns() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<SettingValue>>("expected");
    QTest::addColumn<SettingStore>("store");
    QTest::addColumn<SettingValue>("sample");
}

void screenRows() {
    addColumns();
    row(u"fullscreen_borderless"_s, true, table);
    row(u"app_theme"_s, u"hiTech"_s, table);
    row(u"main_show_screen_title"_s, true, preference);
    row(u"main_screen_title"_s, u"מסך ראשי"_s, preference);
    row(u"show_rss_feed"_s, false, table);
    row(u"rss_feed_url"_s, u""_s, table);
    row(u"status_screen_last_update"_s, u""_s, preference);
    row(u"promote_updated_orders_to_top"_s, true, preference);
    row(u"print_single_ruk_on_item_tap"_s, false, table);
    row(u"update_server_url"_s, std::nullopt, table, u"https://updates.example/releases/version.json"_s);
    row(u"label_printer_enabled"_s, false, table);
    row(u"label_printer_ip"_s, u""_s, table);
    row(u"label_printer_port"_s, 9100, table);
    row(u"label_printer_copies"_s, 1, table);
    row(u"label_printer_codepage"_s, 13, table);
    row(u"label_printer_profile"_s, u"sewoo"_s, table);
    row(u"sms_provider"_s, u"activetrail"_s, preference);
    row(u"sms_template"_s, u"הזמנה {{order_id}} מוכנה לאיסוף"_s, preference);
    row(u"sms_template_send_when_ready"_s, true, preference);
    row(u"default_customer_notification_mode"_s, u"final_only"_s, preference);
    // Derived: the default mode "final_only" gives false.
    row(u"customer_order_updates_enabled"_s, false, preference);
    row(u"sms_test_phone"_s, u""_s, table);
    row(u"sms_enabled"_s, false, preference);
    row(u"sms_api_gateway_url"_s, u""_s, preference);
    row(u"status_app_api_url"_s, u""_s, preference);
    row(u"activetrail_sms_enabled"_s, false, preference);
    row(u"activetrail_sms_base_url"_s, u"https://webapi.mymarketing.co.il"_s, preference);
    row(u"activetrail_sms_auth_header"_s, u""_s, preference);
    row(u"activetrail_sms_from_name"_s, u""_s, preference);
    row(u"activetrail_sms_profile_id"_s, std::nullopt, preference, 4242);
    row(u"activetrail_sms_campaign_prefix"_s, u"Order Ready - "_s, preference);
    row(u"activetrail_sms_unsubscribe_text"_s, u""_s, preference);
    row(u"activetrail_sms_can_unsubscribe"_s, false, preference);
    row(u"activetrail_allow_insecure_ssl"_s, false, table);
    row(u"messenger_sms_enabled"_s, false, table);
    row(u"messenger_sms_base_url"_s, u""_s, table);
    row(u"messenger_sms_port"_s, 443, table);
    row(u"messenger_sms_sender"_s, u""_s, table);
    row(u"messenger_sms_branch_id"_s, u""_s, table);
    row(u"messenger_sms_branch_group_id"_s, u""_s, table);
    row(u"messenger_sms_parent_branch_id"_s, u""_s, table);
    row(u"messenger_sms_customer_id"_s, u""_s, table);
    row(u"messenger_sms_category"_s, u"ORDER"_s, table);
    row(u"messenger_sms_should_not_save_record"_s, false, table);
    row(u"api_server_auth_enabled"_s, false, table);
    row(u"api_server_auth_secret"_s, u""_s, table);
    row(u"public_order_status_enabled"_s, false, table);
    row(u"public_order_status_show_customer_name"_s, false, table);
    row(u"public_order_status_ready_display_minutes"_s, 5, table);
    row(u"external_api_enabled"_s, false, table);
    row(u"external_api_url"_s, u""_s, table);
    row(u"external_api_key"_s, u""_s, table);
    row(u"external_api_chain_id"_s, u""_s, table);
    row(u"external_api_store_id"_s, u""_s, table);
}

void displayRows() {
    addColumns();
    row(u"grid_columns"_s, 2, table);
    row(u"row_height"_s, 200.0, table);
    row(u"ruk_font_size"_s, 14.0, preference);
    row(u"flexible_ruk_size"_s, false, preference);
    row(u"always_show_full_ruk"_s, false, preference);
    row(u"status_mode"_s, u"timer"_s, preference);
    row(u"max_delivery_wait_minutes"_s, 10, table);
    row(u"allow_close_order_without_ready_items"_s, false, table);
    row(u"show_ingredients"_s, true, table);
    row(u"show_terminal"_s, false, preference);
    row(u"show_order_time"_s, false, preference);
    row(u"show_branch"_s, false, preference);
    row(u"show_cashier"_s, false, preference);
    row(u"show_customer"_s, false, preference);
    row(u"show_order_id"_s, true, preference);
    row(u"show_amount"_s, true, preference);
    row(u"show_item_number"_s, false, preference);
    row(u"show_igul_agorot"_s, true, preference);
    row(u"show_active_time"_s, true, preference);
    row(u"show_comments_as_list"_s, false, preference);
    row(u"hide_negative_price_items"_s, false, preference);
    row(u"hidden_item_names"_s, QStringList(), preference);
    row(u"red_words"_s, QStringList(), table);
    row(u"green_words"_s, QStringList(), table);
    row(u"blue_words"_s, QStringList(), table);
    row(u"orange_words"_s, QStringList(), table);
    row(u"api_port"_s, 9999, table);
    row(u"use_https"_s, false, table);
}

QString ordersDatabasePath() {
    return Paths::join(Paths::documents(), {u"ruk_orders_central"_s, u"orders.db"_s});
}

QCoro::Task<QList<SqlRow>> query(DatabaseService &database, QString sql, QList<SqlValue> values = {}) {
    const DatabaseConnection connection = co_await database.database();
    const auto work = [sql, values](SqliteConnection &sqlite) { return sqlite.query(sql, values); };
    co_return co_await connection.run(work);
}

// "<value>:<value_type>" of the key's row; none without one.
QCoro::Task<std::optional<QString>> tableRow(DatabaseService &database, QString key) {
    const QList<SqlValue> values{key};
    const QList<SqlRow> rows = co_await query(
        database, u"SELECT value || ':' || value_type AS form FROM settings WHERE key = ?"_s, values);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().value(u"form"_s).text();
}

QCoro::Task<> putRow(DatabaseService &database, QString key, QString value) {
    const QList<SqlValue> values{key, value};
    co_await query(database,
                   u"INSERT OR REPLACE INTO settings (key, value, value_type, updated_at) "
                   u"VALUES (?, ?, 'string', '2024-01-01T00:00:00.000')"_s,
                   values);
}

bool isCredential(const QString &key) {
    return CredentialProtector::isCredentialKey(key);
}

// Whether the preference store holds the value (a credential protected, revealing it).
bool preferencesHold(const QString &key, const SettingValue &value) {
    const PreferenceStore &store = PreferenceStore::instance();
    if (!isCredential(key))
        return store.value(key) == preferenceForm(value);
    return CredentialProtector::isProtected(store.getString(key).value_or(QString())) &&
           store.getCredential(key) == std::get<QString>(value);
}

// Whether the table's row holds the value (a credential protected, revealing it).
bool rowHolds(const QString &key, const QString &form, const SettingValue &value) {
    if (!isCredential(key))
        return form == tableForm(value);
    const QString stored = form.chopped(u":string"_s.size());
    return CredentialProtector::isProtected(stored) &&
           PreferenceStore::instance().credentials().reveal(key, stored) == std::get<QString>(value);
}

// A key with a getter only is written the way an outside writer would: into the preference store.
template<typename Service>
QCoro::Task<> storeValue(const Accessor<Service> &access, Service &service, QString key, SettingValue value) {
    if (access.set)
        co_await access.set(service, value);
    else
        co_await PreferenceStore::instance().set(key, preferenceForm(value));
}

template<typename Service> void checkDefault() {
    QFETCH(QString, key);
    QFETCH(std::optional<SettingValue>, expected);
    QFETCH(SettingStore, store);
    QCOMPARE(settingKey(Keys<Service>::list(), key).store, store);
    const Accessor<Service> access = Keys<Service>::accessors().value(key);
    runCoroutine([&]() -> QCoro::Task<> {
        const Service unattached;
        CO_COMPARE(co_await access.get(unattached), expected);
        DatabaseService database;
        Service attached;
        co_await attached.initialize(&database);
        CO_COMPARE(co_await access.get(attached), expected);
        co_await database.close();
    });
}

template<typename Service> void checkLanding() {
    QFETCH(QString, key);
    QFETCH(SettingStore, store);
    QFETCH(SettingValue, sample);
    const SettingValue other = otherThan(sample);
    const Accessor<Service> access = Keys<Service>::accessors().value(key);
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        Service attached;
        co_await attached.initialize(&database);
        const std::optional<SettingValue> stored = sample, changed = other;
        const std::optional<SettingValue> attachedReads = store == table ? sample : other;
        co_await storeValue(access, attached, key, sample);
        const std::optional<QString> form = co_await tableRow(database, key);
        CO_COMPARE(form.has_value(), store == table);
        CO_VERIFY2(!form || rowHolds(key, *form, sample), qPrintable(form.value_or(QString())));
        // Attached writes reach the preference store too, so objects that are never attached see them.
        CO_VERIFY(preferencesHold(key, sample));
        CO_COMPARE(co_await access.get(attached), stored);
        Service unattached;
        CO_COMPARE(co_await access.get(unattached), stored);

        // An unattached write reaches the preference store only; an attached object reads the table.
        co_await storeValue(access, unattached, key, other);
        CO_VERIFY(preferencesHold(key, other));
        CO_COMPARE(co_await tableRow(database, key), form);
        CO_COMPARE(co_await access.get(unattached), changed);
        CO_COMPARE(co_await access.get(attached), attachedReads);
        co_await database.close();
    });
}

} // namespace

class TestSettingsServices : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyTablesHoldEveryKeyOnce();
    void screenDefaults_data() { screenRows(); }
    void screenDefaults() { checkDefault<ScreenSettings>(); }
    void displayDefaults_data() { displayRows(); }
    void displayDefaults() { checkDefault<DisplaySettings>(); }
    void screenKeysLandInTheirStore_data() { screenRows(); }
    void screenKeysLandInTheirStore() { checkLanding<ScreenSettings>(); }
    void displayKeysLandInTheirStore_data() { displayRows(); }
    void displayKeysLandInTheirStore() { checkLanding<DisplaySettings>(); }

    void customerOrderUpdatesFollowTheDefaultMode();
    void optionalSettingsGiveNone();
    void colourListReadsCommaText();
    void attachingFillsMissingKeysAndTheTableWins();
    void attachingCopiesOncePerObject();
    void attachingWithoutDatabaseKeepsThePreferenceStore();
    void credentialsAreNeverStoredInPlainText();
    void plainCredentialInTableIsProtectedAtAttach();
    void undecryptableCredentialReadsEmpty();
    void failedTableWriteLeavesThePreferenceStore();
    void resetRemovesTheCopiesOfTableKeys();

private:
    // Every test has an orders database and a preference store of its own.
    std::optional<TemporaryHome> _home;
    std::optional<TemporaryPreferenceStore> _preferences;
};

void TestSettingsServices::init() {
    _home.emplace();
    _preferences.emplace();
}

void TestSettingsServices::cleanup() {
    _preferences.reset();
    _home.reset();
}

void TestSettingsServices::keyTablesHoldEveryKeyOnce() {
    const auto tableCapable = [](const QList<SettingKey> &keys) {
        return std::count_if(keys.cbegin(), keys.cend(),
                             [](const SettingKey &key) { return key.store == SettingStore::Table; });
    };
    QCOMPARE(screenSettingKeys().size(), 54);
    QCOMPARE(tableCapable(screenSettingKeys()), 34);
    QCOMPARE(displaySettingKeys().size(), 28);
    QCOMPARE(tableCapable(displaySettingKeys()), 11);

    QSet<QString> names;
    for (const QList<SettingKey> *keys : {&screenSettingKeys(), &displaySettingKeys()}) {
        for (const SettingKey &key : *keys) {
            QVERIFY2(!names.contains(key.name), qPrintable(key.name));
            names.insert(key.name);
            if (key.defaultValue)
                QCOMPARE(SettingType(key.defaultValue->index()), key.type);
        }
    }
    // Every key of each table has its getter under test, and nothing else has.
    QSet<QString> screenNames, displayNames;
    for (const SettingKey &key : screenSettingKeys())
        screenNames.insert(key.name);
    for (const SettingKey &key : displaySettingKeys())
        displayNames.insert(key.name);
    const QStringList screenAccessors = Keys<ScreenSettings>::accessors().keys();
    const QStringList displayAccessors = Keys<DisplaySettings>::accessors().keys();
    QCOMPARE(QSet<QString>(screenAccessors.cbegin(), screenAccessors.cend()), screenNames);
    QCOMPARE(QSet<QString>(displayAccessors.cbegin(), displayAccessors.cend()), displayNames);
}

void TestSettingsServices::customerOrderUpdatesFollowTheDefaultMode() {
    runCoroutine([&]() -> QCoro::Task<> {
        ScreenSettings settings;
        CO_COMPARE(co_await settings.getCustomerOrderUpdatesEnabled(), false);
        co_await settings.setDefaultCustomerNotificationMode(u"in_progress"_s);
        CO_COMPARE(co_await settings.getCustomerOrderUpdatesEnabled(), true);
        co_await settings.setCustomerOrderUpdatesEnabled(false);
        CO_COMPARE(co_await settings.getCustomerOrderUpdatesEnabled(), false);
        CO_COMPARE(co_await settings.getDefaultCustomerNotificationMode(), u"final_only"_s);
        co_await settings.setCustomerOrderUpdatesEnabled(true);
        CO_COMPARE(co_await settings.getDefaultCustomerNotificationMode(), u"in_progress"_s);
        // The mode set on its own leaves the stored flag as it is.
        co_await settings.setDefaultCustomerNotificationMode(u"final_only"_s);
        CO_COMPARE(co_await settings.getCustomerOrderUpdatesEnabled(), true);
    });
}

void TestSettingsServices::optionalSettingsGiveNone() {
    runCoroutine([&]() -> QCoro::Task<> {
        ScreenSettings settings;
        const QString manifest = u"https://updates.example/releases/version.json"_s;
        co_await settings.setUpdateServerUrl(manifest);
        CO_COMPARE(co_await settings.getUpdateServerUrl(), std::optional<QString>(manifest));
        co_await settings.setUpdateServerUrl(QString());
        CO_COMPARE(co_await settings.getUpdateServerUrl(), std::optional<QString>());

        co_await settings.setActiveTrailSmsProfileId(17);
        CO_COMPARE(co_await settings.getActiveTrailSmsProfileId(), std::optional<int>(17));
        co_await settings.setActiveTrailSmsProfileId(std::nullopt);
        CO_COMPARE(co_await settings.getActiveTrailSmsProfileId(), std::optional<int>());
        CO_VERIFY(!PreferenceStore::instance().contains(u"activetrail_sms_profile_id"_s));
    });
}

void TestSettingsServices::colourListReadsCommaText() {
    const QStringList words{u"red"_s, u"hot"_s};
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        co_await putRow(database, u"red_words"_s, u"red, hot"_s);
        DisplaySettings attached;
        co_await attached.initialize(&database);
        CO_COMPARE(co_await attached.getRedWords(), words);
        const DisplaySettings unattached;
        CO_COMPARE(co_await unattached.getRedWords(), words);
        co_await database.close();
    });
}

void TestSettingsServices::attachingFillsMissingKeysAndTheTableWins() {
    runCoroutine([&]() -> QCoro::Task<> {
        PreferenceStore &preferences = PreferenceStore::instance();
        co_await preferences.setInt(u"label_printer_port"_s, 9200);
        co_await preferences.setInt(u"label_printer_copies"_s, 3);
        co_await preferences.setString(u"app_theme"_s, u"israeliNature"_s);
        co_await preferences.setDouble(u"row_height"_s, 150.0);
        DatabaseService database;
        // Saved by the settings screen before: the table's rows win over the preference store's copies.
        co_await putRow(database, u"label_printer_port"_s, u"9300"_s);
        co_await putRow(database, u"label_printer_copies"_s, u"three"_s);

        ScreenSettings attached;
        co_await attached.initialize(&database);
        CO_COMPARE(co_await tableRow(database, u"label_printer_port"_s),
                   std::optional<QString>(u"9300:string"_s));
        CO_COMPARE(co_await tableRow(database, u"app_theme"_s),
                   std::optional<QString>(u"israeliNature:string"_s));
        CO_COMPARE(co_await tableRow(database, u"row_height"_s), std::optional<QString>(u"150.0:double"_s));
        CO_COMPARE(preferences.getInt(u"label_printer_port"_s), std::optional<qint64>(9300));
        // A row that gives no value leaves no entry: both objects give the default.
        CO_VERIFY(!preferences.contains(u"label_printer_copies"_s));

        const ScreenSettings unattached;
        const std::array<const ScreenSettings *, 2> readers{&attached, &unattached};
        for (const ScreenSettings *settings : readers) {
            CO_COMPARE(co_await settings->getLabelPrinterPort(), 9300);
            CO_COMPARE(co_await settings->getLabelPrinterCopies(), 1);
            CO_COMPARE(co_await settings->getAppTheme(), u"israeliNature"_s);
        }
        co_await database.close();
    });
}

void TestSettingsServices::attachingCopiesOncePerObject() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings first;
        co_await first.initialize(&database);
        co_await PreferenceStore::instance().setString(u"app_theme"_s, u"israeliNature"_s);
        co_await first.initialize(&database);
        CO_COMPARE(co_await tableRow(database, u"app_theme"_s), std::optional<QString>());
        DisplaySettings second;
        co_await second.initialize(&database);
        CO_COMPARE(co_await tableRow(database, u"app_theme"_s),
                   std::optional<QString>(u"israeliNature:string"_s));
        co_await database.close();
    });
}

void TestSettingsServices::attachingWithoutDatabaseKeepsThePreferenceStore() {
    runCoroutine([&]() -> QCoro::Task<> {
        ScreenSettings settings;
        co_await settings.initialize(nullptr);
        co_await settings.setLabelPrinterPort(9300);
        CO_COMPARE(PreferenceStore::instance().getInt(u"label_printer_port"_s), std::optional<qint64>(9300));
        CO_COMPARE(co_await settings.getLabelPrinterPort(), 9300);
    });
    QVERIFY(!QFile::exists(ordersDatabasePath()));
}

void TestSettingsServices::credentialsAreNeverStoredInPlainText() {
    const QStringList secrets{u"secret-one-1"_s, u"secret-two-2"_s, u"secret-three-3"_s, u"secret-four-4"_s};
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings attached;
        co_await attached.initialize(&database);
        co_await attached.setApiServerAuthSecret(secrets[0]);
        co_await attached.setExternalApiKey(secrets[1]);
        co_await attached.setActiveTrailSmsAuthHeader(secrets[2]);
        ScreenSettings unattached;
        co_await unattached.setExternalApiKey(secrets[3]);
        // A second attaching copies the preference store's credentials into the table.
        DisplaySettings other;
        co_await other.initialize(&database);
        CO_VERIFY(co_await tableRow(database, u"activetrail_sms_auth_header"_s));

        CO_COMPARE(co_await attached.getApiServerAuthSecret(), secrets[0]);
        CO_COMPARE(co_await unattached.getApiServerAuthSecret(), secrets[0]);
        CO_COMPARE(co_await attached.getExternalApiKey(), secrets[1]);
        CO_COMPARE(co_await unattached.getExternalApiKey(), secrets[3]);
        CO_COMPARE(co_await attached.getActiveTrailSmsAuthHeader(), secrets[2]);
        CO_COMPARE(co_await unattached.getActiveTrailSmsAuthHeader(), secrets[2]);
        co_await database.close();
    });
    QFile ordersFile(ordersDatabasePath());
    QVERIFY(ordersFile.open(QIODevice::ReadOnly));
    const QByteArray orders = ordersFile.readAll();
    const QByteArray preferences = _preferences->fileContent(u"preferences.json"_s);
    QVERIFY(preferences.contains("enc:v1:"));
    for (const QString &secret : secrets) {
        QVERIFY2(!orders.contains(secret.toUtf8()), qPrintable(secret));
        QVERIFY2(!preferences.contains(secret.toUtf8()), qPrintable(secret));
    }
}

void TestSettingsServices::plainCredentialInTableIsProtectedAtAttach() {
    const QString secret = u"legacy-plain-secret"_s;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        co_await putRow(database, u"api_server_auth_secret"_s, secret);
        ScreenSettings attached;
        co_await attached.initialize(&database);
        const QString stored = (co_await tableRow(database, u"api_server_auth_secret"_s)).value_or(QString());
        CO_VERIFY2(stored.startsWith(u"enc:v1:"_s) && !stored.contains(secret), qPrintable(stored));
        CO_VERIFY(preferencesHold(u"api_server_auth_secret"_s, secret));
        CO_COMPARE(co_await attached.getApiServerAuthSecret(), secret);
        const ScreenSettings unattached;
        CO_COMPARE(co_await unattached.getApiServerAuthSecret(), secret);
        co_await database.close();
    });
}

void TestSettingsServices::undecryptableCredentialReadsEmpty() {
    const QString foreign = u"enc:v1:c2VhbGVkIG9uIGFub3RoZXIgbWFjaGluZSB3aXRoIGFub3RoZXIga2V5IQ=="_s;
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        co_await putRow(database, u"external_api_key"_s, foreign);
        ScreenSettings attached;
        co_await attached.initialize(&database);
        CO_COMPARE(co_await attached.getExternalApiKey(), QString());
        const ScreenSettings unattached;
        CO_COMPARE(co_await unattached.getExternalApiKey(), QString());
        co_await database.close();
    });
    QVERIFY(console.contains(u"external_api_key"_s));
    QVERIFY(!console.contains(foreign.mid(7)));
}

void TestSettingsServices::failedTableWriteLeavesThePreferenceStore() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings attached;
        co_await attached.initialize(&database);
        co_await attached.setLabelPrinterPort(9300);
        co_await query(database, u"CREATE TRIGGER refuse BEFORE INSERT ON settings "
                                 u"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s);
        QString failure;
        try {
            co_await attached.setLabelPrinterPort(9400);
        } catch (const KordalError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"Exception: the disk is full"_s);
        CO_COMPARE(PreferenceStore::instance().getInt(u"label_printer_port"_s), std::optional<qint64>(9300));
        CO_COMPARE(co_await attached.getLabelPrinterPort(), 9300);
        co_await database.close();
    });
}

void TestSettingsServices::resetRemovesTheCopiesOfTableKeys() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings screen;
        DisplaySettings display;
        co_await display.initialize(&database);
        co_await screen.initialize(&database);
        co_await screen.setLabelPrinterPort(9300);
        co_await display.setRowHeight(150.0);
        co_await screen.setSmsProvider(u"messenger"_s);
        co_await display.setRukFontSize(18.0);
        co_await database.resetDatabase();

        CO_COMPARE(co_await screen.getLabelPrinterPort(), 9100);
        CO_COMPARE(co_await display.getRowHeight(), 200.0);
        const ScreenSettings unattachedScreen;
        const DisplaySettings unattachedDisplay;
        CO_COMPARE(co_await unattachedScreen.getLabelPrinterPort(), 9100);
        CO_COMPARE(co_await unattachedDisplay.getRowHeight(), 200.0);
        // Preference-only keys never lived in the table and stay.
        CO_COMPARE(co_await unattachedScreen.getSmsProvider(), u"messenger"_s);
        CO_COMPARE(co_await unattachedDisplay.getRukFontSize(), 18.0);
        co_await database.close();
    });
    // The next start does not bring the old values back.
    const PreferenceStore &reloaded = _preferences->reload();
    QVERIFY(!reloaded.contains(u"label_printer_port"_s));
    QVERIFY(!reloaded.contains(u"row_height"_s));
    QCOMPARE(reloaded.getString(u"sms_provider"_s), std::optional<QString>(u"messenger"_s));
}

KORDAL_TEST_MAIN(TestSettingsServices)
#include "tst_settings_services.moc"
