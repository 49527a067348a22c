/*
 * Checks that the screen and display settings services keep each setting in its proper place:
 * table keys in the settings table of the orders database with a copy in the preference store, the
 * other keys in the preference store alone. A list of accessors for each service ties a key to its
 * getter and setter, and templates run the same default and landing checks over every key in it.
 * An object counts as attached once initialize() has been given a database; unattached objects
 * work on the shared PreferenceStore, so many tests compare the two views. Further tests cover
 * attaching, credentials, failed writes, saving several keys at once and reset. Each test builds
 * its database and services inside a coroutine given to runCoroutine, and reads files left on disk
 * after that coroutine has ended.
 */
#include "database/database_service.h"
#include "database/sqlite_connection.h"
#include "preferences/credential_protector.h"
#include "preferences/preference_store.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "settings/settings_keys.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/statement_trace.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;

// Lets a SettingChange travel through the QTest data columns: severalKeysSaveAllOrNothing fetches
// a QList of them.
Q_DECLARE_METATYPE(SettingChange)

using ScreenSettings = ScreenSettingsService;
using DisplaySettings = DisplaySettingsService;

namespace {

Json jsonOf(const std::optional<SettingValue> &value) {
    // std::visit needs a call that fits every alternative of the variant. The two text forms go
    // through toJson and a list becomes an array of such texts, so that keyLine can print any
    // default.
    struct Form {
        Json operator()(bool flag) const { return flag; }
        Json operator()(int number) const { return number; }
        Json operator()(double number) const { return number; }
        Json operator()(const QString &text) const { return toJson(text); }
        Json operator()(const QStringList &texts) const {
            Json list = Json::array();
            for (const QString &text : texts)
                list.push_back(toJson(text));
            return list;
        }
    };
    return value ? std::visit(Form{}, *value) : Json();
}

// A key as one line: its name, type, store and default (JSON; null for none).
QByteArray keyLine(const SettingKey &key) {
    // The order must follow the enumerators of SettingType, because the type's number is the
    // index: the int type, number 1, prints "int". at() throws for a type past the end, so a new
    // type needs its name added here.
    static const std::array<QByteArray, 5> types{"bool", "int", "double", "string", "string_list"};
    return key.name.toUtf8() + '\t' + types.at(std::size_t(key.type)) + '\t' +
           (key.store == SettingStore::Table ? "table" : "preference") + '\t' +
           dumpJson(jsonOf(key.defaultValue));
}

} // namespace

// Failure messages show the values compared.
char *toString(const std::optional<SettingValue> &value) {
    // Qt Test frees the text with delete[], which is why it is made with qstrdup. The three
    // toString overloads stand outside the anonymous namespace because argument-dependent lookup
    // from the comparing templates searches the global namespace but does not follow into an
    // anonymous one.
    return qstrdup(dumpJson(jsonOf(value)).constData());
}

// Wrapping the value explicitly selects the overload above. A plain toString(value) here would
// call itself without end.
char *toString(const SettingValue &value) {
    return toString(std::optional<SettingValue>(value));
}

// A failed key comparison prints the same tab-separated line as the data files hold, so the
// differing field can be read off directly.
char *toString(const SettingKey &key) {
    return qstrdup(keyLine(key).constData());
}

namespace {

// A service's getter and setter of one key, called through the names the callers use, and the key they
// pass to. The getter gives the key's type (or none of it), and so does the setter take it.
template<typename Service> struct Accessor {
    // The key with its value type erased, taken from the typed key by accessor(). Name, store and
    // default are read from here.
    SettingKey key;
    // Takes a const service, so it also reads the const objects that the tests never attach. A
    // getter that gives a plain T and one that gives an optional T both end in the same optional
    // form.
    std::function<QCoro::Task<std::optional<SettingValue>>(const Service &)> get;
    std::function<QCoro::Task<>(Service &, SettingValue)> set; // empty for a key with a getter only
};

// A getter's plain value always counts as present. For an argument that is itself an optional, the
// overload below is more specialised and wins, which keeps an empty optional from being wrapped as
// if it were a value.
template<typename T> std::optional<SettingValue> asSetting(const T &value) {
    return SettingValue(value);
}

template<typename T> std::optional<SettingValue> asSetting(const std::optional<T> &value) {
    if (value)
        return SettingValue(*value);
    return std::nullopt;
}

// The unused second argument is a tag that carries the wanted type, so overload resolution can
// tell a plain T from an optional T. std::get throws std::bad_variant_access if the variant holds
// another alternative; the samples avoid that by having the key's own type.
template<typename T> T fromSetting(const SettingValue &value, std::type_identity<T>) {
    return std::get<T>(value);
}

template<typename T>
std::optional<T> fromSetting(const SettingValue &value, std::type_identity<std::optional<T>>) {
    return std::get<T>(value);
}

// Accepts exactly the key's type or an optional of it. A setter that takes a const reference or a
// wider number fails the static_assert in accessor(), so tying a key to a function of the wrong
// type is a compile error and not a failed test.
template<typename Value, typename T>
constexpr bool holds = std::is_same_v<Value, T> || std::is_same_v<Value, std::optional<T>>;

// Builds the read-only form, with an empty set function. The key and the getter are checked
// against each other at compile time by type only; that the getter reads this very key is shown by
// checkLanding, which writes a sample and reads it back.
template<typename Service, typename Key, typename Value>
Accessor<Service> accessor(const Key &key, QCoro::Task<Value> (Service::*get)() const) {
    static_assert(holds<Value, typename Key::Value>);
    return {key.key(),
            [get](const Service &service) -> QCoro::Task<std::optional<SettingValue>> {
                const auto value = co_await (service.*get)();
                co_return asSetting(value);
            },
            {}};
}

// Takes the getter part from the overload above and adds the setter, whose argument type is
// deduced from the member pointer.
template<typename Service, typename Key, typename Value, typename Argument>
Accessor<Service> accessor(const Key &key, QCoro::Task<Value> (Service::*get)() const,
                           QCoro::Task<> (Service::*set)(Argument)) {
    static_assert(holds<Argument, typename Key::Value>);
    Accessor<Service> both = accessor(key, get);
    both.set = [set](Service &service, SettingValue value) -> QCoro::Task<> {
        // The argument is built in the coroutine's own frame and then moved into the setter. For a
        // setter of an optional type, such as that of the profile id, it is an optional holding
        // the value; clearing a key is therefore not reached this way and has a test of its own.
        Argument argument = fromSetting(value, std::type_identity<Argument>());
        co_await (service.*set)(std::move(argument));
    };
    return both;
}

// A key without a default is read with find, which may give none; get, which always gives a value,
// does not take it (today's getters of those keys give an optional or follow a rule).
template<typename Service, typename Key>
constexpr bool getTakes = requires(const Service &service, const Key &key) {
    service.get(key);
};
template<typename Service, typename Key>
constexpr bool findTakes = requires(const Service &service, const Key &key) {
    service.find(key);
};
// These checks run at compile time and fix which keys each call accepts. The port has a default
// and goes through get; the profile id and the order updates flag are refused there.
static_assert(getTakes<ScreenSettings, decltype(ScreenSettingKeys::instance().labelPrinterPort)>);
static_assert(!getTakes<ScreenSettings, decltype(ScreenSettingKeys::instance().activeTrailSmsProfileId)>);
static_assert(!getTakes<ScreenSettings, decltype(ScreenSettingKeys::instance().customerOrderUpdatesEnabled)>);
static_assert(findTakes<ScreenSettings, decltype(ScreenSettingKeys::instance().activeTrailSmsProfileId)>);
// The reverse rule: a key that has a default cannot be read with find, so callers do not have to
// handle a missing value that cannot occur.
static_assert(!findTakes<DisplaySettings, decltype(DisplaySettingKeys::instance().columns)>);
// find must give one optional level, std::optional<int>, and not an optional inside an optional.
// std::declval only supplies a type here; no service is built and no coroutine starts.
static_assert(std::is_same_v<decltype(std::declval<const ScreenSettings &>().find(
                                 ScreenSettingKeys::instance().activeTrailSmsProfileId)),
                             QCoro::Task<std::optional<int>>>);

// Left without a definition on purpose of the templates below: a service that has no
// specialisation cannot be used with them and fails to compile.
template<typename Service> struct Keys;

template<> struct Keys<ScreenSettings> {
    static const QList<SettingKey> &list() { return screenSettingKeys(); }
    // A new screen setting needs its line here, because checkKeyTable compares this list with
    // screenSettingKeys() in size and by name. The data rows of the screen tests come from this
    // list too, in this order.
    static const QList<Accessor<ScreenSettings>> &accessors() {
        const ScreenSettingKeys &keys = ScreenSettingKeys::instance();
        using S = ScreenSettings;
        // Built at the first call and kept until the program ends, so the references that
        // accessorOf hands out stay valid while coroutines use them. The entry for
        // statusScreenLastUpdate is the one without a setter; storeValue treats it separately.
        static const QList<Accessor<ScreenSettings>> accessors{
            accessor(keys.fullscreenBorderless, &S::getFullscreenBorderless, &S::setFullscreenBorderless),
            accessor(keys.appTheme, &S::getAppTheme, &S::setAppTheme),
            accessor(keys.showScreenTitle, &S::getShowScreenTitle, &S::setShowScreenTitle),
            accessor(keys.screenTitle, &S::getScreenTitle, &S::setScreenTitle),
            accessor(keys.showRssFeed, &S::getShowRssFeed, &S::setShowRssFeed),
            accessor(keys.rssFeedUrl, &S::getRssFeedUrl, &S::setRssFeedUrl),
            accessor(keys.statusScreenLastUpdate, &S::getStatusScreenLastUpdate),
            accessor(keys.promoteUpdatedOrdersToTop, &S::getPromoteUpdatedOrdersToTop,
                     &S::setPromoteUpdatedOrdersToTop),
            accessor(keys.printSingleRukOnItemTap, &S::getPrintSingleRukOnItemTap,
                     &S::setPrintSingleRukOnItemTap),
            accessor(keys.updateServerUrl, &S::getUpdateServerUrl, &S::setUpdateServerUrl),
            accessor(keys.labelPrinterEnabled, &S::getLabelPrinterEnabled, &S::setLabelPrinterEnabled),
            accessor(keys.labelPrinterIp, &S::getLabelPrinterIp, &S::setLabelPrinterIp),
            accessor(keys.labelPrinterPort, &S::getLabelPrinterPort, &S::setLabelPrinterPort),
            accessor(keys.labelPrinterCopies, &S::getLabelPrinterCopies, &S::setLabelPrinterCopies),
            accessor(keys.labelPrinterCodepage, &S::getLabelPrinterCodepage, &S::setLabelPrinterCodepage),
            accessor(keys.labelPrinterProfile, &S::getLabelPrinterProfile, &S::setLabelPrinterProfile),
            accessor(keys.smsProvider, &S::getSmsProvider, &S::setSmsProvider),
            accessor(keys.smsTemplate, &S::getSmsTemplate, &S::setSmsTemplate),
            accessor(keys.smsTemplateSendWhenReady, &S::getSmsTemplateSendWhenReady,
                     &S::setSmsTemplateSendWhenReady),
            accessor(keys.defaultCustomerNotificationMode, &S::getDefaultCustomerNotificationMode,
                     &S::setDefaultCustomerNotificationMode),
            accessor(keys.customerOrderUpdatesEnabled, &S::getCustomerOrderUpdatesEnabled,
                     &S::setCustomerOrderUpdatesEnabled),
            accessor(keys.smsTestPhone, &S::getSmsTestPhone, &S::setSmsTestPhone),
            accessor(keys.smsEnabled, &S::getSmsEnabled, &S::setSmsEnabled),
            accessor(keys.smsApiGatewayUrl, &S::getSmsApiGatewayUrl, &S::setSmsApiGatewayUrl),
            accessor(keys.statusAppApiUrl, &S::getStatusAppApiUrl, &S::setStatusAppApiUrl),
            accessor(keys.activeTrailSmsEnabled, &S::getActiveTrailSmsEnabled, &S::setActiveTrailSmsEnabled),
            accessor(keys.activeTrailSmsBaseUrl, &S::getActiveTrailSmsBaseUrl, &S::setActiveTrailSmsBaseUrl),
            accessor(keys.activeTrailSmsAuthHeader, &S::getActiveTrailSmsAuthHeader,
                     &S::setActiveTrailSmsAuthHeader),
            accessor(keys.activeTrailSmsFromName, &S::getActiveTrailSmsFromName,
                     &S::setActiveTrailSmsFromName),
            accessor(keys.activeTrailSmsProfileId, &S::getActiveTrailSmsProfileId,
                     &S::setActiveTrailSmsProfileId),
            accessor(keys.activeTrailSmsCampaignPrefix, &S::getActiveTrailSmsCampaignPrefix,
                     &S::setActiveTrailSmsCampaignPrefix),
            accessor(keys.activeTrailSmsUnsubscribeText, &S::getActiveTrailSmsUnsubscribeText,
                     &S::setActiveTrailSmsUnsubscribeText),
            accessor(keys.activeTrailSmsCanUnsubscribe, &S::getActiveTrailSmsCanUnsubscribe,
                     &S::setActiveTrailSmsCanUnsubscribe),
            accessor(keys.activeTrailAllowInsecureSsl, &S::getActiveTrailAllowInsecureSsl,
                     &S::setActiveTrailAllowInsecureSsl),
            accessor(keys.messengerSmsEnabled, &S::getMessengerSmsEnabled, &S::setMessengerSmsEnabled),
            accessor(keys.messengerSmsBaseUrl, &S::getMessengerSmsBaseUrl, &S::setMessengerSmsBaseUrl),
            accessor(keys.messengerSmsPort, &S::getMessengerSmsPort, &S::setMessengerSmsPort),
            accessor(keys.messengerSmsSender, &S::getMessengerSmsSender, &S::setMessengerSmsSender),
            accessor(keys.messengerSmsBranchId, &S::getMessengerSmsBranchId, &S::setMessengerSmsBranchId),
            accessor(keys.messengerSmsBranchGroupId, &S::getMessengerSmsBranchGroupId,
                     &S::setMessengerSmsBranchGroupId),
            accessor(keys.messengerSmsParentBranchId, &S::getMessengerSmsParentBranchId,
                     &S::setMessengerSmsParentBranchId),
            accessor(keys.messengerSmsCustomerId, &S::getMessengerSmsCustomerId,
                     &S::setMessengerSmsCustomerId),
            accessor(keys.messengerSmsCategory, &S::getMessengerSmsCategory, &S::setMessengerSmsCategory),
            accessor(keys.messengerSmsShouldNotSaveRecord, &S::getMessengerSmsShouldNotSaveRecord,
                     &S::setMessengerSmsShouldNotSaveRecord),
            accessor(keys.apiServerAuthEnabled, &S::getApiServerAuthEnabled, &S::setApiServerAuthEnabled),
            accessor(keys.apiServerAuthSecret, &S::getApiServerAuthSecret, &S::setApiServerAuthSecret),
            accessor(keys.publicOrderStatusEnabled, &S::getPublicOrderStatusEnabled,
                     &S::setPublicOrderStatusEnabled),
            accessor(keys.publicOrderStatusShowCustomerName, &S::getPublicOrderStatusShowCustomerName,
                     &S::setPublicOrderStatusShowCustomerName),
            accessor(keys.publicOrderStatusReadyDisplayMinutes, &S::getPublicOrderStatusReadyDisplayMinutes,
                     &S::setPublicOrderStatusReadyDisplayMinutes),
            accessor(keys.externalApiEnabled, &S::getExternalApiEnabled, &S::setExternalApiEnabled),
            accessor(keys.externalApiUrl, &S::getExternalApiUrl, &S::setExternalApiUrl),
            accessor(keys.externalApiKey, &S::getExternalApiKey, &S::setExternalApiKey),
            accessor(keys.externalApiChainId, &S::getExternalApiChainId, &S::setExternalApiChainId),
            accessor(keys.externalApiStoreId, &S::getExternalApiStoreId, &S::setExternalApiStoreId),
        };
        return accessors;
    }
};

template<> struct Keys<DisplaySettings> {
    static const QList<SettingKey> &list() { return displaySettingKeys(); }
    // Works as the screen list does, against displaySettingKeys(). Every key here has both a
    // getter and a setter.
    static const QList<Accessor<DisplaySettings>> &accessors() {
        const DisplaySettingKeys &keys = DisplaySettingKeys::instance();
        using D = DisplaySettings;
        static const QList<Accessor<DisplaySettings>> accessors{
            accessor(keys.columns, &D::getColumns, &D::setColumns),
            accessor(keys.rowHeight, &D::getRowHeight, &D::setRowHeight),
            accessor(keys.rukFontSize, &D::getRukFontSize, &D::setRukFontSize),
            accessor(keys.flexibleRukSize, &D::getFlexibleRukSize, &D::setFlexibleRukSize),
            accessor(keys.alwaysShowFullRuk, &D::getAlwaysShowFullRuk, &D::setAlwaysShowFullRuk),
            accessor(keys.statusMode, &D::getStatusMode, &D::setStatusMode),
            accessor(keys.maxDeliveryWaitMinutes, &D::getMaxDeliveryWaitMinutes,
                     &D::setMaxDeliveryWaitMinutes),
            accessor(keys.allowCloseOrderWithoutReadyItems, &D::getAllowCloseOrderWithoutReadyItems,
                     &D::setAllowCloseOrderWithoutReadyItems),
            accessor(keys.showIngredients, &D::getShowIngredients, &D::setShowIngredients),
            accessor(keys.showTerminal, &D::getShowTerminal, &D::setShowTerminal),
            accessor(keys.showOrderTime, &D::getShowOrderTime, &D::setShowOrderTime),
            accessor(keys.showBranch, &D::getShowBranch, &D::setShowBranch),
            accessor(keys.showCashier, &D::getShowCashier, &D::setShowCashier),
            accessor(keys.showCustomer, &D::getShowCustomer, &D::setShowCustomer),
            accessor(keys.showOrderId, &D::getShowOrderId, &D::setShowOrderId),
            accessor(keys.showAmount, &D::getShowAmount, &D::setShowAmount),
            accessor(keys.showItemNumber, &D::getShowItemNumber, &D::setShowItemNumber),
            accessor(keys.showIgulAgorot, &D::getShowIgulAgorot, &D::setShowIgulAgorot),
            accessor(keys.showActiveTime, &D::getShowActiveTime, &D::setShowActiveTime),
            accessor(keys.showCommentsAsList, &D::getShowCommentsAsList, &D::setShowCommentsAsList),
            accessor(keys.hideNegativePriceItems, &D::getHideNegativePriceItems,
                     &D::setHideNegativePriceItems),
            accessor(keys.hiddenItemNames, &D::getHiddenItemNames, &D::setHiddenItemNames),
            accessor(keys.redWords, &D::getRedWords, &D::setRedWords),
            accessor(keys.greenWords, &D::getGreenWords, &D::setGreenWords),
            accessor(keys.blueWords, &D::getBlueWords, &D::setBlueWords),
            accessor(keys.orangeWords, &D::getOrangeWords, &D::setOrangeWords),
            accessor(keys.apiPort, &D::getApiPort, &D::setApiPort),
            accessor(keys.useHttps, &D::getUseHttps, &D::setUseHttps),
        };
        return accessors;
    }
};

// The name has to be one that keyRows put into a data row, since both read the same list; the
// assertion holds callers to that. The result refers into the static list and is not a copy.
template<typename Service> const Accessor<Service> &accessorOf(const QString &key) {
    const QList<Accessor<Service>> &accessors = Keys<Service>::accessors();
    const auto found =
        std::find_if(accessors.cbegin(), accessors.cend(),
                     [&key](const Accessor<Service> &access) { return access.key.name == key; });
    Q_ASSERT(found != accessors.cend());
    return *found;
}

// What the getter gives on a fresh store: the key's default, but for the getters with a rule of their own.
std::optional<SettingValue> freshReading(const SettingKey &key) {
    const ScreenSettingKeys &keys = ScreenSettingKeys::instance();
    // The flag follows the default mode, "final_only".
    if (key.name == keys.customerOrderUpdatesEnabled.name)
        return false;
    // An empty address gives none.
    if (key.name == keys.updateServerUrl.name)
        return std::nullopt;
    // For a key without a default, such as the profile id, this is an empty optional, and the
    // getter is expected to give none as well.
    return key.defaultValue;
}

// A value of the key's type that differs from what its getter gives on a fresh store.
SettingValue sampleFor(const SettingKey &key) {
    struct Sample {
        SettingValue operator()(bool flag) const { return !flag; }
        SettingValue operator()(int) const { return 4242; }
        SettingValue operator()(double) const { return 180.0; }
        SettingValue operator()(const QString &) const { return u"sample ✓ שלום"_s; }
        SettingValue operator()(const QStringList &) const { return QStringList{u"red"_s, u"hot"_s}; }
    };
    if (const std::optional<SettingValue> fresh = freshReading(key))
        return std::visit(Sample{}, *fresh);
    // The two keys that may give none: the profile id and the update address.
    if (key.type == SettingType::Int)
        return 4242;
    return u"https://updates.example/releases/version.json"_s;
}

// A second value of the same type that differs from the first.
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
    // The preference store gives whole numbers as qint64, so an int has to be widened before it is
    // compared or stored. The visit below is still compiled for int, though no int reaches it at
    // run time.
    if (const int *number = std::get_if<int>(&value))
        return qint64(*number);
    return std::visit([](const auto &held) { return PreferenceValue(held); }, value);
}

// The row's text and type as the settings table should hold the value.
QString tableForm(const SettingValue &value) {
    struct Form {
        QString operator()(bool flag) const { return flag ? u"true:bool"_s : u"false:bool"_s; }
        QString operator()(int number) const { return QString::number(number) + u":int"_s; }
        // One decimal is enough for the values compared here, 180.0 and 181.5. A sample with more
        // decimals would be rounded in this text and would need another format.
        QString operator()(double number) const { return QString::number(number, 'f', 1) + u":double"_s; }
        QString operator()(const QString &text) const { return text + u":string"_s; }
        QString operator()(const QStringList &texts) const {
            // Writes the compact JSON array by hand, for example ["red","hot"]:string_list.
            // Nothing is escaped, so sample words must stay free of quotes and backslashes.
            return u"[\""_s + texts.join(u"\",\""_s) + u"\"]:string_list"_s;
        }
    };
    return std::visit(Form{}, value);
}

// Rows: one a key of the service, named after it.
template<typename Service> void keyRows() {
    QTest::addColumn<QString>("key");
    for (const Accessor<Service> &access : Keys<Service>::accessors())
        QTest::newRow(qPrintable(access.key.name)) << access.key.name;
}

// Where the orders database is expected under the documents folder. One test requires that this
// file was not created, another reads its raw bytes.
QString ordersDatabasePath() {
    return Paths::join(Paths::documents(), {u"ruk_orders_central"_s, u"orders.db"_s});
}

// Text and values are taken by value, so the coroutine's frame owns them across each suspension,
// and the work function has copies of its own. The database is taken by reference and must outlive
// the task. Statements that give no rows, such as INSERT and CREATE TRIGGER, go through here too
// and their result is ignored.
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

// Writes past the services, so a test can give the table contents that no setter would write, such
// as "three" for a number. The type is 'string' whatever the key's own type is. Tests call it
// before initialize(), because attaching is the step that reads such rows.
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
    // An ordinary value is compared in the form the store holds, so an int has to be there as a
    // qint64.
    const PreferenceStore &store = PreferenceStore::instance();
    if (!isCredential(key))
        return store.value(key) == preferenceForm(value);
    // Both halves are needed: the raw entry must be in protected form, and revealing it must give
    // the original text. The second alone would also pass for an entry stored plain if revealing
    // left such text unchanged.
    return CredentialProtector::isProtected(store.getString(key).value_or(QString())) &&
           store.getCredential(key) == std::get<QString>(value);
}

// Whether the table's row holds the value (a credential protected, revealing it).
bool rowHolds(const QString &key, const QString &form, const SettingValue &value) {
    if (!isCredential(key))
        return form == tableForm(value);
    // Removes the 7 characters of ":string" from the end. Splitting at the first colon would not
    // do, because protected text begins with "enc:v1:" and has colons of its own.
    const QString stored = form.chopped(u":string"_s.size());
    return CredentialProtector::isProtected(stored) &&
           PreferenceStore::instance().credentials().reveal(key, stored) == std::get<QString>(value);
}

// A key with a getter only is written the way an outside writer would: into the preference store.
template<typename Service>
QCoro::Task<> storeValue(const Accessor<Service> &access, Service &service, QString key, SettingValue value) {
    // A std::function without a target tests as false. The other branch writes no table row, so it
    // suits a key of the preference store only; for a table key checkLanding would miss the row.
    if (access.set)
        co_await access.set(service, value);
    else
        co_await PreferenceStore::instance().set(key, preferenceForm(value));
}

// Reads the key twice on a fresh store, first from an object that was never attached and then from
// an attached one. Both must give the same value, so attaching to an empty database must not
// change a reading.
template<typename Service> void checkDefault() {
    QFETCH(QString, key);
    const Accessor<Service> &access = accessorOf<Service>(key);
    const std::optional<SettingValue> expected = freshReading(access.key);
    // The lambda takes the locals by reference, so the coroutine must have finished when
    // runCoroutine returns. Other tests rely on this as well when they read results or files after
    // the call.
    runCoroutine([&]() -> QCoro::Task<> {
        const Service unattached;
        const auto unattachedValue = co_await access.get(unattached);
        CO_COMPARE(unattachedValue, expected);
        // Declared before the service, so it is destroyed after it; the service is given its
        // address.
        DatabaseService database;
        Service attached;
        co_await attached.initialize(&database);
        const auto attachedValue = co_await access.get(attached);
        CO_COMPARE(attachedValue, expected);
        co_await database.close();
    });
}

// Writes a sample through an attached object and a second value through an unattached one, and
// checks row, preference entry and both readings after each write. Take a table key of type int:
// after the first write everything holds 4242. After the second the preference entry and the
// unattached reading are 4343, while the row and the attached reading stay at 4242.
template<typename Service> void checkLanding() {
    QFETCH(QString, key);
    const Accessor<Service> &access = accessorOf<Service>(key);
    const bool inTable = access.key.store == SettingStore::Table;
    const SettingValue sample = sampleFor(access.key);
    const SettingValue other = otherThan(sample);
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        Service attached;
        co_await attached.initialize(&database);
        const std::optional<SettingValue> stored = sample, changed = other;
        // What the attached object should read at the end. A table key is read from its row, which
        // the unattached write does not touch; a preference key is read from the shared store, so
        // the second value shows through.
        const std::optional<SettingValue> attachedReads = inTable ? sample : other;
        co_await storeValue(access, attached, key, sample);
        const std::optional<QString> form = co_await tableRow(database, key);
        // A row must exist exactly when the key belongs to the table. This also catches a
        // preference key that leaks into the database.
        CO_COMPARE(form.has_value(), inTable);
        // For a key without a row the first half is true and the row check is skipped; the line
        // above has already settled that this is right.
        CO_VERIFY2(!form || rowHolds(key, *form, sample), qPrintable(form.value_or(QString())));
        // Attached writes reach the preference store too, so objects that are never attached see them.
        CO_VERIFY(preferencesHold(key, sample));
        const auto attachedValue = co_await access.get(attached);
        CO_COMPARE(attachedValue, stored);
        Service unattached;
        const auto unattachedValue = co_await access.get(unattached);
        CO_COMPARE(unattachedValue, stored);

        // An unattached write reaches the preference store only; an attached object reads the table.
        co_await storeValue(access, unattached, key, other);
        CO_VERIFY(preferencesHold(key, other));
        const auto rowAfterWrite = co_await tableRow(database, key);
        // Compares the optionals, so a preference key must still have no row at all, and a table
        // key must have an unchanged one.
        CO_COMPARE(rowAfterWrite, form);
        const auto unattachedAfterWrite = co_await access.get(unattached);
        CO_COMPARE(unattachedAfterWrite, changed);
        const auto attachedAfterWrite = co_await access.get(attached);
        CO_COMPARE(attachedAfterWrite, attachedReads);
        co_await database.close();
    });
}

// Each key the accessors are tied to stands in its service's table once, as it is declared, and the
// table holds no other; no name stands in both tables. (The landing rows show that each getter and
// setter reach their own key.)
template<typename Service> void checkKeyTable(QSet<QString> &names) {
    const QList<SettingKey> &table = Keys<Service>::list();
    const QList<Accessor<Service>> &accessors = Keys<Service>::accessors();
    QCOMPARE(accessors.size(), table.size());
    for (const Accessor<Service> &access : accessors) {
        QVERIFY2(!names.contains(access.key.name), qPrintable(access.key.name));
        names.insert(access.key.name);
        QCOMPARE(settingKey(table, access.key.name), access.key);
        // The index of the variant's alternative is read as a SettingType, so the enumerators and
        // the alternatives of SettingValue must keep the same order. Keys without a default have
        // nothing to check here.
        if (access.key.defaultValue)
            QCOMPARE(SettingType(access.key.defaultValue->index()), access.key.type);
    }
}

QByteArrayList keyLines(const QList<SettingKey> &keys) {
    QByteArrayList lines;
    for (const SettingKey &key : keys)
        lines.append(keyLine(key));
    return lines;
}

// Every row of the settings table as text, times of the writes included.
QCoro::Task<QStringList> tableSnapshot(DatabaseService &database) {
    QStringList rows;
    for (const SqlRow &row : co_await query(database, u"SELECT * FROM settings ORDER BY key"_s)) {
        QStringList texts;
        for (const SqlValue &value : row.values())
            texts.append(value.text().value_or(u"(null)"_s));
        rows.append(texts.join(u'|'));
    }
    co_return rows;
}

// The lines of a file of the test's data.
QByteArrayList dataLines(const QString &name) {
    QFile file(QStringLiteral(KORDAL_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    // Drops the final newline before splitting, since it would add an empty last line: "a\nb\n"
    // must give two lines, not three.
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

} // namespace

// Qt Test runs the private slots, calling init() before and cleanup() after each test function and
// each of its data rows. No stored setting is carried from one key's row to the next, which the
// default checks depend on.
class TestSettingsServices : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyKeyStandsInItsTableOnce();
    void keyTablesKeepTheirKeys();
    // A slot cannot be a template, so each pair of slots forwards to the templates above for one
    // service. Qt Test matches a test with its rows through the _data suffix.
    void screenDefaults_data() { keyRows<ScreenSettings>(); }
    void screenDefaults() { checkDefault<ScreenSettings>(); }
    void displayDefaults_data() { keyRows<DisplaySettings>(); }
    void displayDefaults() { checkDefault<DisplaySettings>(); }
    void screenKeysLandInTheirStore_data() { keyRows<ScreenSettings>(); }
    void screenKeysLandInTheirStore() { checkLanding<ScreenSettings>(); }
    void displayKeysLandInTheirStore_data() { keyRows<DisplaySettings>(); }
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
    void byKeyAndByNameReachOneKey();
    void severalKeysSaveInOneCommit();
    void severalKeysSaveAllOrNothing_data();
    void severalKeysSaveAllOrNothing();
    void resetRemovesTheCopiesOfTableKeys();

private:
    // Every test has an orders database and a preference store of its own.
    std::optional<TemporaryHome> _home;
    std::optional<TemporaryPreferenceStore> _preferences;
};

// The home comes first, so the preference store is set up inside the temporary environment.
// cleanup() takes them down in the opposite order.
void TestSettingsServices::init() {
    _home.emplace();
    _preferences.emplace();
}

void TestSettingsServices::cleanup() {
    _preferences.reset();
    _home.reset();
}

// One set serves both calls; with a set for each service, a name used by both would go unnoticed.
void TestSettingsServices::everyKeyStandsInItsTableOnce() {
    QSet<QString> names;
    checkKeyTable<ScreenSettings>(names);
    checkKeyTable<DisplaySettings>(names);
}

// The stored keys, their types, stores and defaults, in the settings screen's order.
void TestSettingsServices::keyTablesKeepTheirKeys() {
    QCOMPARE(keyLines(screenSettingKeys()), dataLines(u"screen_setting_keys.txt"_s));
    QCOMPARE(keyLines(displaySettingKeys()), dataLines(u"display_setting_keys.txt"_s));
}

void TestSettingsServices::customerOrderUpdatesFollowTheDefaultMode() {
    runCoroutine([&]() -> QCoro::Task<> {
        // Not attached, so the flag and the mode are both read from and written to the preference
        // store.
        ScreenSettings settings;
        const auto updatesByDefault = co_await settings.getCustomerOrderUpdatesEnabled();
        CO_COMPARE(updatesByDefault, false);
        co_await settings.setDefaultCustomerNotificationMode(u"in_progress"_s);
        // No flag has been stored yet, so the getter derives it from the mode that was just set.
        const auto updatesInProgressMode = co_await settings.getCustomerOrderUpdatesEnabled();
        CO_COMPARE(updatesInProgressMode, true);
        // Setting the flag stores it and also moves the mode: false gives "final_only", true gives
        // "in_progress". From here on the stored flag decides the reading, not the mode.
        co_await settings.setCustomerOrderUpdatesEnabled(false);
        const auto updatesSwitchedOff = co_await settings.getCustomerOrderUpdatesEnabled();
        CO_COMPARE(updatesSwitchedOff, false);
        const auto modeWhenOff = co_await settings.getDefaultCustomerNotificationMode();
        CO_COMPARE(modeWhenOff, u"final_only"_s);
        co_await settings.setCustomerOrderUpdatesEnabled(true);
        const auto modeWhenOn = co_await settings.getDefaultCustomerNotificationMode();
        CO_COMPARE(modeWhenOn, u"in_progress"_s);
        // The mode set on its own leaves the stored flag as it is.
        co_await settings.setDefaultCustomerNotificationMode(u"final_only"_s);
        const auto updatesAfterModeSet = co_await settings.getCustomerOrderUpdatesEnabled();
        // Had the flag still been derived from the mode, "final_only" would give false here.
        CO_COMPARE(updatesAfterModeSet, true);
    });
}

void TestSettingsServices::optionalSettingsGiveNone() {
    runCoroutine([&]() -> QCoro::Task<> {
        ScreenSettings settings;
        const QString manifest = u"https://updates.example/releases/version.json"_s;
        co_await settings.setUpdateServerUrl(manifest);
        const auto storedUrl = co_await settings.getUpdateServerUrl();
        CO_COMPARE(storedUrl, std::optional<QString>(manifest));
        // An empty address is the way to clear this setting; the getter turns it into none, so
        // callers do not have to test for empty text.
        co_await settings.setUpdateServerUrl(QString());
        const auto clearedUrl = co_await settings.getUpdateServerUrl();
        CO_COMPARE(clearedUrl, std::optional<QString>());

        co_await settings.setActiveTrailSmsProfileId(17);
        const auto storedProfile = co_await settings.getActiveTrailSmsProfileId();
        CO_COMPARE(storedProfile, std::optional<int>(17));
        // Setting none removes the entry and does not leave a zero or an empty value behind, as
        // the check on the store below shows.
        co_await settings.setActiveTrailSmsProfileId(std::nullopt);
        const auto clearedProfile = co_await settings.getActiveTrailSmsProfileId();
        CO_COMPARE(clearedProfile, std::optional<int>());
        CO_VERIFY(!PreferenceStore::instance().contains(u"activetrail_sms_profile_id"_s));
    });
}

// The row holds plain "red, hot" typed as a string, not the JSON array that the setter writes.
// Reading must split at the comma and drop the space. The unattached object sees the same words
// because attaching carries the row's value over to the preference store.
void TestSettingsServices::colourListReadsCommaText() {
    const QStringList words{u"red"_s, u"hot"_s};
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        co_await putRow(database, u"red_words"_s, u"red, hot"_s);
        DisplaySettings attached;
        co_await attached.initialize(&database);
        const auto attachedRedWords = co_await attached.getRedWords();
        CO_COMPARE(attachedRedWords, words);
        const DisplaySettings unattached;
        const auto unattachedRedWords = co_await unattached.getRedWords();
        CO_COMPARE(unattachedRedWords, words);
        co_await database.close();
    });
}

void TestSettingsServices::attachingFillsMissingKeysAndTheTableWins() {
    runCoroutine([&]() -> QCoro::Task<> {
        PreferenceStore &preferences = PreferenceStore::instance();
        // Four starting cases: the port is in both stores with different values (9200 here, 9300
        // in the table), the copies have a bad row, and the theme and row height are in the
        // preference store alone.
        co_await preferences.setInt(u"label_printer_port"_s, 9200);
        co_await preferences.setInt(u"label_printer_copies"_s, 3);
        co_await preferences.setString(u"app_theme"_s, u"israeliNature"_s);
        co_await preferences.setDouble(u"row_height"_s, 150.0);
        DatabaseService database;
        // Saved by the settings screen before: the table's rows win over the preference store's copies.
        co_await putRow(database, u"label_printer_port"_s, u"9300"_s);
        // Text that is no number, so this row yields no value for an int key.
        co_await putRow(database, u"label_printer_copies"_s, u"three"_s);

        ScreenSettings attached;
        // A single attaching handles the table keys of both services: row_height belongs to the
        // display service, yet its row is expected below though only a screen service was
        // initialised.
        co_await attached.initialize(&database);
        const auto portRow = co_await tableRow(database, u"label_printer_port"_s);
        // The row keeps its type 'string'. Attaching reads 9300 from the text and puts it into the
        // preference store as a number, but does not rewrite the row.
        CO_COMPARE(portRow, std::optional<QString>(u"9300:string"_s));
        const auto themeRow = co_await tableRow(database, u"app_theme"_s);
        CO_COMPARE(themeRow, std::optional<QString>(u"israeliNature:string"_s));
        const auto rowHeightRow = co_await tableRow(database, u"row_height"_s);
        CO_COMPARE(rowHeightRow, std::optional<QString>(u"150.0:double"_s));
        CO_COMPARE(preferences.getInt(u"label_printer_port"_s), std::optional<qint64>(9300));
        // A row that gives no value leaves no entry: both objects give the default.
        CO_VERIFY(!preferences.contains(u"label_printer_copies"_s));

        const ScreenSettings unattached;
        // Both objects are held to the same expectations, so the table and the preference store
        // must agree after attaching. For the copies that means the default of 1, not the 3 that
        // was stored before.
        const std::array<const ScreenSettings *, 2> readers{&attached, &unattached};
        for (const ScreenSettings *settings : readers) {
            const auto labelPrinterPort = co_await settings->getLabelPrinterPort();
            CO_COMPARE(labelPrinterPort, 9300);
            const auto labelPrinterCopies = co_await settings->getLabelPrinterCopies();
            CO_COMPARE(labelPrinterCopies, 1);
            const auto appTheme = co_await settings->getAppTheme();
            CO_COMPARE(appTheme, u"israeliNature"_s);
        }
        co_await database.close();
    });
}

void TestSettingsServices::attachingCopiesOncePerObject() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings first;
        co_await first.initialize(&database);
        // Placed in the store after the first attaching, so only another copying step could bring
        // it into the table.
        co_await PreferenceStore::instance().setString(u"app_theme"_s, u"israeliNature"_s);
        // The second call on the same object does not copy again, hence no row for the theme.
        co_await first.initialize(&database);
        const auto themeAfterFirst = co_await tableRow(database, u"app_theme"_s);
        CO_COMPARE(themeAfterFirst, std::optional<QString>());
        // A new object does copy on its first attaching, and a display service is enough to bring
        // over a screen key.
        DisplaySettings second;
        co_await second.initialize(&database);
        const auto themeAfterSecond = co_await tableRow(database, u"app_theme"_s);
        CO_COMPARE(themeAfterSecond, std::optional<QString>(u"israeliNature:string"_s));
        co_await database.close();
    });
}

void TestSettingsServices::attachingWithoutDatabaseKeepsThePreferenceStore() {
    runCoroutine([&]() -> QCoro::Task<> {
        ScreenSettings settings;
        // With no database the service stays on the preference store: the setter and getter below
        // work as they do for an object that was never initialised.
        co_await settings.initialize(nullptr);
        co_await settings.setLabelPrinterPort(9300);
        CO_COMPARE(PreferenceStore::instance().getInt(u"label_printer_port"_s), std::optional<qint64>(9300));
        const auto labelPrinterPort = co_await settings.getLabelPrinterPort();
        CO_COMPARE(labelPrinterPort, 9300);
    });
    // Neither the call with a null pointer nor the write may have created the orders database.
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
        // Leaves the two stores with different API keys: the row keeps the second secret and the
        // preference store gets the fourth. All four texts have thus been handed to a setter
        // before the files are searched.
        co_await unattached.setExternalApiKey(secrets[3]);
        // A second attaching copies the preference store's credentials into the table.
        DisplaySettings other;
        co_await other.initialize(&database);
        const auto headerRow = co_await tableRow(database, u"activetrail_sms_auth_header"_s);
        CO_VERIFY(headerRow);

        // A credential as the attached object, then the unattached one, reads it.
        const auto readByBoth = [&](QCoro::Task<QString> (ScreenSettings::*get)()
                                        const) -> QCoro::Task<QStringList> {
            const QString attachedText = co_await (attached.*get)();
            const QString unattachedText = co_await (unattached.*get)();
            co_return QStringList{attachedText, unattachedText};
        };
        const QStringList authSecrets = co_await readByBoth(&ScreenSettings::getApiServerAuthSecret);
        CO_COMPARE(authSecrets, QStringList({secrets[0], secrets[0]}));
        const QStringList apiKeys = co_await readByBoth(&ScreenSettings::getExternalApiKey);
        // The one case where the two objects differ: the attached one reads its row, the
        // unattached one reads what it wrote to the preference store itself.
        CO_COMPARE(apiKeys, QStringList({secrets[1], secrets[3]}));
        const QStringList smsHeaders = co_await readByBoth(&ScreenSettings::getActiveTrailSmsAuthHeader);
        CO_COMPARE(smsHeaders, QStringList({secrets[2], secrets[2]}));
        co_await database.close();
    });
    // Reads the raw bytes after the database was closed and not its rows through SQL, so text left
    // over anywhere in the file would be found too.
    QFile ordersFile(ordersDatabasePath());
    QVERIFY(ordersFile.open(QIODevice::ReadOnly));
    const QByteArray orders = ordersFile.readAll();
    const QByteArray preferences = _preferences->fileContent(u"preferences.json"_s);
    // Shows that protected entries really were written. Without this, an empty file would pass the
    // searches below.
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
        // Stands for a row written as plain text; it has to be there before initialize(), which is
        // the step expected to protect it.
        co_await putRow(database, u"api_server_auth_secret"_s, secret);
        ScreenSettings attached;
        co_await attached.initialize(&database);
        const QString stored = (co_await tableRow(database, u"api_server_auth_secret"_s)).value_or(QString());
        // The text still has ":string" at its end, which affects neither check: the start must be
        // the protected form, and the secret must not occur anywhere in it.
        CO_VERIFY2(stored.startsWith(u"enc:v1:"_s) && !stored.contains(secret), qPrintable(stored));
        // Attaching also carries the credential into the preference store, again in protected
        // form, where the unattached object below finds it.
        CO_VERIFY(preferencesHold(u"api_server_auth_secret"_s, secret));
        const auto attachedSecret = co_await attached.getApiServerAuthSecret();
        CO_COMPARE(attachedSecret, secret);
        const ScreenSettings unattached;
        const auto unattachedSecret = co_await unattached.getApiServerAuthSecret();
        CO_COMPARE(unattachedSecret, secret);
        co_await database.close();
    });
}

// A row that has the protected prefix but cannot be revealed here must not make attaching or
// reading fail. Both objects give an empty text, and the console names the key concerned.
void TestSettingsServices::undecryptableCredentialReadsEmpty() {
    const QString foreign = u"enc:v1:c2VhbGVkIG9uIGFub3RoZXIgbWFjaGluZSB3aXRoIGFub3RoZXIga2V5IQ=="_s;
    // Created before the coroutine, so it catches messages from attaching as well as from reading.
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        co_await putRow(database, u"external_api_key"_s, foreign);
        ScreenSettings attached;
        co_await attached.initialize(&database);
        const auto attachedApiKey = co_await attached.getExternalApiKey();
        CO_COMPARE(attachedApiKey, QString());
        const ScreenSettings unattached;
        const auto unattachedApiKey = co_await unattached.getExternalApiKey();
        CO_COMPARE(unattachedApiKey, QString());
        co_await database.close();
    });
    QVERIFY(console.contains(u"external_api_key"_s));
    // Searches for the part after the 7 characters of "enc:v1:", so the stored text must not be
    // printed even without its prefix.
    QVERIFY(!console.contains(foreign.mid(7)));
}

void TestSettingsServices::failedTableWriteLeavesThePreferenceStore() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings attached;
        co_await attached.initialize(&database);
        co_await attached.setLabelPrinterPort(9300);
        // Created after the port was saved as 9300, so that write succeeds and gives a known
        // value; from here on each insert into the table is refused.
        co_await query(database, u"CREATE TRIGGER refuse BEFORE INSERT ON settings "
                                 u"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s);
        // Stays empty if nothing is thrown, and the comparison after the catch then fails. No
        // separate check for a missing exception is needed.
        QString failure;
        try {
            co_await attached.setLabelPrinterPort(9400);
        } catch (const KordalError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"Exception: the disk is full"_s);
        // A failed table write must not reach the preference store, which requires the table to be
        // written first. The other order would leave 9400 here and 9300 in the row.
        CO_COMPARE(PreferenceStore::instance().getInt(u"label_printer_port"_s), std::optional<qint64>(9300));
        const auto attachedPort = co_await attached.getLabelPrinterPort();
        CO_COMPARE(attachedPort, 9300);
        co_await database.close();
    });
}

void TestSettingsServices::byKeyAndByNameReachOneKey() {
    const ScreenSettingKeys &screenKeys = ScreenSettingKeys::instance();
    const DisplaySettingKeys &displayKeys = DisplaySettingKeys::instance();
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings screen;
        DisplaySettings display;
        // Only the screen service is attached. The row height thus passes through the preference
        // store and the port through the table, and in both cases the typed key and the named
        // function must meet at the same value.
        co_await screen.initialize(&database);
        const double defaultRowHeight = co_await display.get(displayKeys.rowHeight);
        CO_COMPARE(defaultRowHeight, 200.0);
        co_await display.set(displayKeys.rowHeight, 150.0);
        const double rowHeightByName = co_await display.getRowHeight();
        CO_COMPARE(rowHeightByName, 150.0);
        co_await screen.setLabelPrinterPort(9300);
        const int portByKey = co_await screen.get(screenKeys.labelPrinterPort);
        CO_COMPARE(portByKey, 9300);
        const std::optional<int> profileBefore = co_await screen.find(screenKeys.activeTrailSmsProfileId);
        CO_COMPARE(profileBefore, std::optional<int>());
        // The key's type is int, so set takes a bare 17, while the named getter returns it as an
        // optional.
        co_await screen.set(screenKeys.activeTrailSmsProfileId, 17);
        const std::optional<int> profileByName = co_await screen.getActiveTrailSmsProfileId();
        CO_COMPARE(profileByName, std::optional<int>(17));
        co_await database.close();
    });
}

void TestSettingsServices::severalKeysSaveInOneCommit() {
    const ScreenSettingKeys &keys = ScreenSettingKeys::instance();
    const QString secret = u"several-keys-secret"_s;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings attached;
        co_await attached.initialize(&database);
        const auto connection = co_await database.database();
        StatementTrace trace(connection);
        // Tracing starts after attaching and stops before the checks read any rows, so the counts
        // below belong to setMany alone.
        co_await trace.start();
        // of() pairs a typed key with its value. Three of these keys live in the table; the SMS
        // provider belongs to the preference store only.
        const QList<SettingChange> changes{SettingChange::of(keys.labelPrinterPort, 9300),
                                           SettingChange::of(keys.appTheme, u"israeliNature"_s),
                                           SettingChange::of(keys.apiServerAuthSecret, secret),
                                           SettingChange::of(keys.smsProvider, u"messenger"_s)};
        co_await attached.setMany(changes);
        co_await trace.stop();
        // One commit covers the whole batch, and three inserts match the three table keys. Saving
        // the keys one by one would show more commits.
        CO_COMPARE(trace.count(u"COMMIT"_s), 1);
        CO_COMPARE(trace.count(u"INSERT OR REPLACE INTO settings"_s), 3);

        const std::optional<QString> portRow = co_await tableRow(database, u"label_printer_port"_s);
        CO_COMPARE(portRow, std::optional<QString>(u"9300:int"_s));
        const std::optional<QString> providerRow = co_await tableRow(database, u"sms_provider"_s);
        CO_COMPARE(providerRow, std::optional<QString>());
        const std::optional<QString> secretRow = co_await tableRow(database, u"api_server_auth_secret"_s);
        const QString storedSecret = secretRow.value_or(QString());
        CO_VERIFY(rowHolds(u"api_server_auth_secret"_s, storedSecret, secret));
        // All four must be in the preference store, table keys included; preferencesHold expects
        // the secret there in protected form.
        for (const SettingChange &change : changes)
            CO_VERIFY2(preferencesHold(change.name, change.value), qPrintable(change.name));
        const ScreenSettings unattached;
        const QString unattachedSecret = co_await unattached.getApiServerAuthSecret();
        CO_COMPARE(unattachedSecret, secret);
        const QString theme = co_await attached.getAppTheme();
        CO_COMPARE(theme, u"israeliNature"_s);
        co_await database.close();
    });
    const QByteArray file = _preferences->fileContent(u"preferences.json"_s);
    // Checks the file itself, so the values must have been written to disk and not just kept in
    // memory. The search depends on how the store prints JSON, with one space after the colon.
    QVERIFY(file.contains("\"sms_provider\": \"messenger\"") &&
            file.contains("\"label_printer_port\": 9300"));
    QVERIFY(!file.contains(secret.toUtf8()));
}

// The bad changes are added to four good ones. refusedKey names a key whose insert a trigger will
// refuse and is empty when the bad change itself is the cause; failure is the full error text
// expected.
void TestSettingsServices::severalKeysSaveAllOrNothing_data() {
    QTest::addColumn<QList<SettingChange>>("bad");
    QTest::addColumn<QString>("refusedKey");
    QTest::addColumn<QString>("failure");

    const QList<SettingChange> none;
    // red_words is the last of the four good changes, so the failure can come after other rows
    // were written and those have to be undone.
    QTest::newRow("a row the table refuses") << none << u"red_words"_s << u"Exception: the disk is full"_s;
    // Built from a bare name and value, since of() needs a typed key and could not express this.
    QTest::newRow("an unknown key") << QList<SettingChange>{{u"no_such_setting"_s, 1}} << QString()
                                    << u"Exception: Unknown setting: no_such_setting"_s;
    QTest::newRow("a value of another type")
        << QList<SettingChange>{{u"grid_columns"_s, u"3"_s}} << QString()
        << u"Exception: The setting grid_columns cannot hold a value of another type"_s;
    // This key has no table row, so SQLite cannot be what refuses it. The error must still leave
    // the rows of the other changes unwritten.
    QTest::newRow("a preference-only real that is not finite")
        << QList<SettingChange>{{u"ruk_font_size"_s, std::numeric_limits<double>::infinity()}} << QString()
        << u"FormatException: The setting ruk_font_size cannot hold the number inf"_s;
}

void TestSettingsServices::severalKeysSaveAllOrNothing() {
    QFETCH(QList<SettingChange>, bad);
    QFETCH(QString, refusedKey);
    QFETCH(QString, failure);
    const DisplaySettingKeys &keys = DisplaySettingKeys::instance();
    // Declared outside the coroutine because the final comparison is made after it has ended.
    QByteArray fileBefore;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        DisplaySettings attached;
        co_await attached.initialize(&database);
        // Stored values to fall back on: the batch below tries to turn 4 into 3 and true into
        // false, so a partial save would be seen.
        co_await attached.setColumns(4);
        co_await attached.setShowTerminal(true);
        // Installed after the two writes above and limited by WHEN to a single key, so inserts for
        // the other keys still go through.
        if (!refusedKey.isEmpty()) {
            const QString trigger = u"CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = '%1' "
                                    u"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s.arg(refusedKey);
            co_await query(database, trigger);
        }
        // The state before the batch is taken in three forms: table rows with their write times,
        // the bytes of the preference file, and the names of the stored keys.
        const QStringList tableBefore = co_await tableSnapshot(database);
        fileBefore = _preferences->fileContent(u"preferences.json"_s);
        const QStringList preferencesBefore = PreferenceStore::instance().keys();

        QList<SettingChange> changes{
            SettingChange::of(keys.columns, 3), SettingChange::of(keys.rowHeight, 150.0),
            SettingChange::of(keys.showTerminal, false), SettingChange::of(keys.redWords, {u"hot"_s})};
        // Comes last, after the good changes, so that an implementation which saves as it goes
        // would have saved them already.
        changes.append(bad);
        QString failed;
        try {
            co_await attached.setMany(changes);
        } catch (const KordalError &error) {
            failed = error.text();
        }
        CO_COMPARE(failed, failure);
        const QStringList tableAfter = co_await tableSnapshot(database);
        // Equal snapshots mean that no row was added, changed or written again with a new time.
        CO_COMPARE(tableAfter, tableBefore);
        CO_COMPARE(PreferenceStore::instance().keys(), preferencesBefore);
        const int columnsAfter = co_await attached.getColumns();
        CO_COMPARE(columnsAfter, 4);
        const bool terminalAfter = co_await attached.getShowTerminal();
        CO_COMPARE(terminalAfter, true);
        co_await database.close();
    });
    // The file must be the same byte for byte, which also rules out a good change having been
    // saved and left there.
    QCOMPARE(_preferences->fileContent(u"preferences.json"_s), fileBefore);
}

void TestSettingsServices::resetRemovesTheCopiesOfTableKeys() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettings screen;
        DisplaySettings display;
        co_await display.initialize(&database);
        co_await screen.initialize(&database);
        // The first two writes are table keys, which leave a row and a preference copy each; the
        // two after them are kept in the preference store only.
        co_await screen.setLabelPrinterPort(9300);
        co_await display.setRowHeight(150.0);
        co_await screen.setSmsProvider(u"messenger"_s);
        co_await display.setRukFontSize(18.0);
        co_await database.resetDatabase();

        // The services stay attached across the reset and need no new initialize() to give the
        // defaults again, 9100 and 200.0.
        const auto screenPort = co_await screen.getLabelPrinterPort();
        CO_COMPARE(screenPort, 9100);
        const auto displayRowHeight = co_await display.getRowHeight();
        CO_COMPARE(displayRowHeight, 200.0);
        // New unattached objects read the preference store, so the defaults here show that the
        // reset removed the copies along with the rows.
        const ScreenSettings unattachedScreen;
        const DisplaySettings unattachedDisplay;
        const auto unattachedScreenPort = co_await unattachedScreen.getLabelPrinterPort();
        CO_COMPARE(unattachedScreenPort, 9100);
        const auto unattachedDisplayRowHeight = co_await unattachedDisplay.getRowHeight();
        CO_COMPARE(unattachedDisplayRowHeight, 200.0);
        // Preference-only keys never lived in the table and stay.
        const auto unattachedScreenSmsProvider = co_await unattachedScreen.getSmsProvider();
        CO_COMPARE(unattachedScreenSmsProvider, u"messenger"_s);
        const auto unattachedDisplayRukFontSize = co_await unattachedDisplay.getRukFontSize();
        CO_COMPARE(unattachedDisplayRukFontSize, 18.0);
        co_await database.close();
    });
    // The next start does not bring the old values back.
    const PreferenceStore &reloaded = _preferences->reload();
    QVERIFY(!reloaded.contains(u"label_printer_port"_s));
    QVERIFY(!reloaded.contains(u"row_height"_s));
    QCOMPARE(reloaded.getString(u"sms_provider"_s), std::optional<QString>(u"messenger"_s));
}

// The class is declared in a source file, so the moc output has to be included below for its
// meta-object to be defined.
KORDAL_TEST_MAIN(TestSettingsServices)
#include "tst_settings_services.moc"
