/*
 * Checks the models behind the settings page by value, with no page opened: the table of rows, the
 * conversions between copies, field texts and stored values, and the plan of writes for a save.
 * The helpers at the top walk the table and reduce each row to its key name and stored value, so
 * copies of different types can be compared as plain lists. A walk comes in a reading order or a
 * saving order, and several tests depend on which one is asked for. The tests share no state; each
 * builds its own copies and fields.
 */
#include "screens/settings/models/general_tab_model.h"
#include "screens/settings/models/settings_fields.h"
#include "screens/settings/models/settings_rows.h"
#include "screens/settings/models/settings_save_plan.h"

#include "support/test_main.h"

#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each row's key name and the value a save stores for it; none for a removal.
QList<std::pair<QString, std::optional<SettingValue>>> storedRows(const SettingsCopies &copies,
                                                                  SettingsRowOrder order) {
    QList<std::pair<QString, std::optional<SettingValue>>> rows;
    // The callback is generic because the rows point at copies of different types. The expression
    // copies.*row.copy reads the member that this row names, so the loop needs no list of members
    // of its own.
    forEachSettingsRow(order, [&](const auto &row) {
        std::optional<SettingValue> value;
        // storedForm gives an optional of the key's own type, which is wrapped into the common
        // SettingValue. With no value the row is still appended, so a profile ID of "abc" gives
        // its key name with none and the positions of later rows stay the same.
        if (const auto stored = storedForm(copies.*row.copy, row.key))
            value.emplace(*stored);
        rows.append({row.key.name, value});
    });
    return rows;
}

// Default copies are enough here, since the values are dropped and just the names and their order
// are kept.
QStringList rowNames(SettingsRowOrder order) {
    QStringList names;
    for (const auto &[name, value] : storedRows({}, order))
        names.append(name);
    return names;
}

// Both lists are walked in the same order, so index i is the same row in each; mixing the two
// orders would compare unrelated keys. A value against none counts as a change, and so does none
// against a value.
QSet<QString> changedKeys(const SettingsCopies &before, const SettingsCopies &after) {
    const auto was = storedRows(before, SettingsRowOrder::reading);
    const auto is = storedRows(after, SettingsRowOrder::reading);
    QSet<QString> changed;
    for (qsizetype i = 0; i < was.size(); ++i) {
        if (was[i].second != is[i].second)
            changed.insert(was[i].first);
    }
    return changed;
}

// The row holding that member as its copy, found by the member's address in a sample.
template<typename Copy> QString keyOfCopy(Copy SettingsCopies::*member) {
    // Pointers to members of different types cannot be compared with each other, so both are
    // applied to one sample object and the plain addresses are compared. Two members of one object
    // have different addresses. The result stays empty when no row holds the member.
    SettingsCopies sample;
    QString key;
    forEachSettingsRow(SettingsRowOrder::reading, [&](const auto &row) {
        if (static_cast<const void *>(&(sample.*row.copy)) == static_cast<const void *>(&(sample.*member)))
            key = row.key.name;
    });
    return key;
}

// Gives the text fields values that differ from an untouched copy, so a field that is taken shows
// up as a changed key. The access code and the printer's port and copy count are left as they
// start.
SettingsFieldTexts markedFields() {
    SettingsFieldTexts fields;
    // The blanks on both sides let the tests see trimming: the title is entered as "  title  " and
    // has to arrive as "title".
    const auto mark = [](QString &text, const QString &name) { text = u"  "_s + name + u"  "_s; };
    mark(fields.screenTitle, u"title"_s);
    mark(fields.rssFeedUrl, u"rss"_s);
    mark(fields.smsApiGatewayUrl, u"gateway"_s);
    mark(fields.statusAppApiUrl, u"status"_s);
    mark(fields.messengerSmsBaseUrl, u"base"_s);
    mark(fields.messengerSmsSender, u"sender"_s);
    mark(fields.messengerSmsBranchId, u"branch"_s);
    mark(fields.messengerSmsBranchGroupId, u"group"_s);
    mark(fields.messengerSmsParentBranchId, u"parent"_s);
    mark(fields.messengerSmsCustomerId, u"customer"_s);
    mark(fields.messengerSmsCategory, u"category"_s);
    mark(fields.activeTrailSmsBaseUrl, u"at base"_s);
    mark(fields.activeTrailSmsAuthHeader, u"auth"_s);
    mark(fields.activeTrailSmsFromName, u"from"_s);
    mark(fields.activeTrailSmsCampaignPrefix, u"prefix"_s);
    mark(fields.activeTrailSmsUnsubscribeText, u"unsubscribe"_s);
    mark(fields.externalApiUrl, u"url"_s);
    mark(fields.externalApiKey, u"key"_s);
    mark(fields.externalApiChainId, u"chain"_s);
    mark(fields.externalApiStoreId, u"store"_s);
    mark(fields.apiServerAuthSecret, u"secret"_s);
    mark(fields.updateServerUrl, u"update"_s);
    // No save is expected to take this field or the printer address below. They are marked all the
    // same, so that taking one by mistake would add its key to the changed set.
    mark(fields.smsTestPhone, u"phone"_s);
    mark(fields.labelPrinterIp, u"printer"_s);
    // These three have to read as numbers, so they get digits instead of a name. A word in the
    // port field would be refused and the held port kept, and the key would then not count as
    // changed.
    fields.apiPort = u" 8080 "_s;
    fields.messengerSmsPort = u" 8443 "_s;
    fields.activeTrailSmsProfileId = u" 77 "_s;
    return fields;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestSettingsModels : public QObject {
    Q_OBJECT

private slots:
    // Every key the page edits once, owned by the service whose table lists it; 44 of them live in the
    // settings table once the services are attached.
    void rowsHoldEachKeyOnceWithItsService() {
        QSet<QString> names;
        int tableCapable = 0;
        forEachSettingsRow(SettingsRowOrder::reading, [&](const auto &row) {
            names.insert(row.key.name);
            // The row's owner picks the list to search, and the key found there by name must equal
            // the row's own. A failed QCOMPARE returns from the callback and not from the test, so
            // the walk goes on to the next row.
            const QList<SettingKey> &owned =
                row.owner == SettingsOwner::display ? displaySettingKeys() : screenSettingKeys();
            QCOMPARE(settingKey(owned, row.key.name), row.key.key());
            tableCapable += row.key.store == SettingStore::Table ? 1 : 0;
        });
        QCOMPARE(names.size(), 77);
        QCOMPARE(tableCapable, 44);
    }

    void readsInTheTableOrderAndSavesTheDeliveryRulesEarly() {
        const QStringList reading = rowNames(SettingsRowOrder::reading);
        // The fixed positions pin where certain keys stand in the table. Inserting or removing a
        // row shifts those behind it, so these indexes and the two moves below have to be adjusted
        // together.
        QCOMPARE(reading.first(), u"grid_columns"_s);
        QCOMPARE(reading.at(23), u"orange_words"_s);
        QCOMPARE(reading.at(24), u"main_screen_title"_s);
        QCOMPARE(reading.at(30), u"max_delivery_wait_minutes"_s);
        QCOMPARE(reading.at(56), u"sms_test_phone"_s);
        QCOMPARE(reading.last(), u"print_single_ruk_on_item_tap"_s);
        QStringList expectedSaving = reading;
        // The first move takes row 30 to place 24 and pushes rows 24 to 29 down by one, which
        // leaves row 31 where it was. The second then puts row 31 right behind it. The title that
        // was read at 24 is therefore saved at 26, and the two moved rows keep their order.
        expectedSaving.move(30, 24);
        expectedSaving.move(31, 25);
        QCOMPARE(rowNames(SettingsRowOrder::saving), expectedSaving);
    }

    // What the page shows before loading is each key's default in its copy's form; the full-screen
    // switch shows off, and the two keys without a default show off and "".
    void startsWithTheKeysDefaults() {
        const QSet<QString> ownStart{u"fullscreen_borderless"_s, u"customer_order_updates_enabled"_s,
                                     u"activetrail_sms_profile_id"_s};
        forEachSettingsRow(SettingsRowOrder::reading, [&](const auto &row) {
            // The return leaves the callback for this row alone. The three keys skipped here start
            // with something other than their key's default, and their copies are checked one by
            // one after the walk.
            if (ownStart.contains(row.key.name))
                return;
            QVERIFY2(storedForm(SettingsCopies{}.*row.copy, row.key) == defaultOf(row.key),
                     qPrintable(row.key.name));
        });
        QCOMPARE(SettingsCopies{}.fullscreenBorderless, false);
        QCOMPARE(SettingsCopies{}.customerOrderUpdatesEnabled, false);
        QCOMPARE(SettingsCopies{}.activeTrailSmsProfileId, QString());
    }

    // One text goes through two keys that treat bad input differently: the messenger port falls
    // back to 443, while the profile ID gives no value. Blanks around a number are dropped and
    // negative numbers pass. 3000000000 is above the largest 32-bit int, 2147483647, so it counts
    // as no number.
    void convertsNumberTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("port");
        QTest::addColumn<std::optional<int>>("profileId");
        QTest::newRow("a number") << u"8443"_s << std::optional(8443) << std::optional(8443);
        QTest::newRow("blanks around") << u" 12 "_s << std::optional(12) << std::optional(12);
        QTest::newRow("negative") << u"-5"_s << std::optional(-5) << std::optional(-5);
        QTest::newRow("empty") << QString() << std::optional(443) << std::optional<int>();
        QTest::newRow("no number") << u"abc"_s << std::optional(443) << std::optional<int>();
        QTest::newRow("a fraction") << u"1.5"_s << std::optional(443) << std::optional<int>();
        QTest::newRow("beyond int") << u"3000000000"_s << std::optional(443) << std::optional<int>();
    }

    void convertsNumberTexts() {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, port);
        QFETCH(std::optional<int>, profileId);
        const ScreenSettingKeys &keys = ScreenSettingKeys::instance();
        // The key passed as second argument decides what unreadable text becomes, so the same
        // "abc" ends as 443 here and as none in the next check.
        QCOMPARE(storedForm(text, keys.messengerSmsPort), port);
        QCOMPARE(storedForm(text, keys.activeTrailSmsProfileId), profileId);
    }

    void fillsConvertedCopies() {
        // The copy starts on the other theme, so the fallback is visible: an unknown name has to
        // change it to hiTech and not leave it alone.
        AppThemeKey theme = AppThemeKey::israeliNature;
        fillCopy(theme, std::optional(u"unknown"_s));
        QCOMPARE(theme, AppThemeKey::hiTech);
        fillCopy(theme, std::optional(u"israeliNature"_s));
        QCOMPARE(theme, AppThemeKey::israeliNature);
        QCOMPARE(storedForm(theme, ScreenSettingKeys::instance().appTheme),
                 std::optional(u"israeliNature"_s));
        // What a missing value does depends on the copy's type. A text copy is emptied, here from
        // "8443" to "", while the flag below keeps what it held. The flag starts as true so that a
        // reset to false would be noticed.
        QString text = u"x"_s;
        fillCopy(text, std::optional(8443));
        QCOMPARE(text, u"8443"_s);
        fillCopy(text, std::optional<int>());
        QCOMPARE(text, QString());
        bool flag = true;
        fillCopy(flag, std::optional<bool>());
        QCOMPARE(flag, true);
    }

    // The accepted range is 1 to 65535 after blanks around the text are dropped. This is stricter
    // than the messenger port's conversion, which lets -5 through: here a sign, an inner blank or
    // a value out of range gives none, with no fallback number.
    void takesAnApiPort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("port");
        QTest::newRow("empty") << QString() << std::optional<int>();
        QTest::newRow("zero") << u"0"_s << std::optional<int>();
        QTest::newRow("above the range") << u"65536"_s << std::optional<int>();
        QTest::newRow("a blank inside") << u"8 0"_s << std::optional<int>();
        QTest::newRow("a sign") << u"+80"_s << std::optional<int>();
        QTest::newRow("negative") << u"-1"_s << std::optional<int>();
        // Unicode counts these characters as digits, yet only the plain 0 to 9 may pass.
        QTest::newRow("arabic-indic digits") << u"٨٠"_s << std::optional<int>();
        // The number of digits is limited as well. This text would be 80 by value but is refused
        // for its nine digits, while the three digits of "080" further down are accepted.
        QTest::newRow("many digits") << u"000000080"_s << std::optional<int>();
        QTest::newRow("the highest, blanks around") << u" 65535 "_s << std::optional(65535);
        QTest::newRow("the lowest") << u"1"_s << std::optional(1);
        QTest::newRow("leading zero") << u"080"_s << std::optional(80);
    }

    void takesAnApiPort() {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, port);
        QCOMPARE(apiPortFromText(text), port);
    }

    void takesTheFieldsOfEachSave_data() {
        QTest::addColumn<SettingsFieldTake>("take");
        QTest::addColumn<QStringList>("changed");
        // The keys fall into three groups: those of the general tab, those both tabs take, and
        // those of the technician tab. Leaving takes all three. The API server secret belongs to
        // the general tab and to leaving, so it is added to those two rows separately.
        const QStringList general{u"main_screen_title"_s, u"rss_feed_url"_s, u"api_port"_s};
        const QStringList shared{u"status_app_api_url"_s, u"external_api_url"_s, u"external_api_key"_s,
                                 u"external_api_chain_id"_s, u"external_api_store_id"_s};
        const QStringList technician{u"sms_api_gateway_url"_s,
                                     u"messenger_sms_base_url"_s,
                                     u"messenger_sms_port"_s,
                                     u"messenger_sms_sender"_s,
                                     u"messenger_sms_branch_id"_s,
                                     u"messenger_sms_branch_group_id"_s,
                                     u"messenger_sms_parent_branch_id"_s,
                                     u"messenger_sms_customer_id"_s,
                                     u"messenger_sms_category"_s,
                                     u"activetrail_sms_base_url"_s,
                                     u"activetrail_sms_auth_header"_s,
                                     u"activetrail_sms_from_name"_s,
                                     u"activetrail_sms_profile_id"_s,
                                     u"activetrail_sms_campaign_prefix"_s,
                                     u"activetrail_sms_unsubscribe_text"_s};
        QTest::newRow("general tab") << SettingsFieldTake::generalTab
                                     << general + shared + QStringList{u"api_server_auth_secret"_s};
        QTest::newRow("technician tab") << SettingsFieldTake::technicianTab << shared + technician;
        QTest::newRow("leaving") << SettingsFieldTake::leaving
                                 << general + shared + technician + QStringList{u"api_server_auth_secret"_s};
    }

    // The test number, the printer's fields and the access code are never taken by these saves.
    void takesTheFieldsOfEachSave() {
        QFETCH(SettingsFieldTake, take);
        QFETCH(QStringList, changed);
        // The held values are defaults, so a key can differ from the defaults only because its
        // field was taken. The update server address is not part of the copies and cannot appear
        // among the changed keys, which is why it is checked by itself.
        const SettingsHeldValues taken = takeFields(take, markedFields(), {});
        QCOMPARE(changedKeys({}, taken.copies), QSet<QString>(changed.cbegin(), changed.cend()));
        QCOMPARE(taken.updateServerUrl, u"update"_s);
        if (take != SettingsFieldTake::technicianTab) {
            QCOMPARE(taken.copies.apiPort, 8080);
            QCOMPARE(taken.copies.screenTitle, u"title"_s);
            QCOMPARE(taken.copies.apiServerAuthSecret, u"secret"_s);
        }
        // These two stay texts in the copies, trimmed but not converted; the API port above is
        // already an int. Their conversion happens later, when storedForm is asked for the value
        // to store.
        if (take != SettingsFieldTake::generalTab) {
            QCOMPARE(taken.copies.messengerSmsPort, u"8443"_s);
            QCOMPARE(taken.copies.activeTrailSmsProfileId, u"77"_s);
        }
    }

    void keepsTheHeldPortForABadField() {
        SettingsHeldValues held;
        held.copies.apiPort = 9100;
        SettingsFieldTexts fields;
        // 65536 is one above the highest port, a text that apiPortFromText refuses. The held 9100
        // must then survive the save instead of being replaced by a default.
        fields.apiPort = u"65536"_s;
        QCOMPARE(takeFields(SettingsFieldTake::leaving, fields, held).copies.apiPort, 9100);
    }

    void fillsTheFieldsFromTheLoadedCopies() {
        SettingsCopies copies = takeFields(SettingsFieldTake::leaving, markedFields(), {}).copies;
        // The four copies set here have fields that takeFields does not take, so the marked fields
        // could not have supplied them.
        copies.smsTestPhone = u"050"_s;
        copies.labelPrinterIp = u"10.0.0.9"_s;
        copies.labelPrinterPort = 9200;
        copies.labelPrinterCopies = 3;
        // The update server address and the access code have no copy to be loaded from. They have
        // to pass from the earlier field texts to the new ones, or a load would wipe what was
        // typed.
        SettingsFieldTexts before;
        before.updateServerUrl = u"https://updates.example/version.json"_s;
        before.accessCode = u"typed"_s;
        const SettingsFieldTexts fields = loadedFieldTexts(copies, before);
        QCOMPARE(fields.updateServerUrl, before.updateServerUrl);
        QCOMPARE(fields.accessCode, before.accessCode);
        QCOMPARE(fields.apiPort, u"8080"_s);
        QCOMPARE(fields.smsTestPhone, u"050"_s);
        QCOMPARE(fields.labelPrinterIp, u"10.0.0.9"_s);
        QCOMPARE(fields.labelPrinterPort, u"9200"_s);
        QCOMPARE(fields.labelPrinterCopies, u"3"_s);
        // Taking the filled fields back changes nothing.
        QCOMPARE(takeFields(SettingsFieldTake::leaving, fields, {copies, before.updateServerUrl}).copies,
                 copies);
    }

    // Each control's key is the key of the row that holds its copy, so the tab edits what it names.
    void controlsNameTheirRowsKeys() {
        QList<GeneralTabSwitch> switches = GeneralTabControls::displaySwitches();
        switches << GeneralTabControls::allowClose() << GeneralTabControls::customerUpdates()
                 << GeneralTabControls::itemTapPrint() << GeneralTabControls::publicStatusSwitches();
        QCOMPARE(GeneralTabControls::displaySwitches().size(), 16);
        for (const GeneralTabSwitch &control : switches)
            QCOMPARE(keyOfCopy(control.copy), control.key);
        QList<GeneralTabSlider> sliders = GeneralTabControls::gridSliders();
        sliders << GeneralTabControls::readyDisplayMinutes();
        // A slider's copy is a variant of member pointers, since some sliders edit whole numbers
        // and others fractions. The visit passes the pointer with its real type on to keyOfCopy.
        for (const GeneralTabSlider &slider : sliders)
            QCOMPARE(std::visit([](auto member) { return keyOfCopy(member); }, slider.copy), slider.key);
    }

    // The first column is the slider's index in gridSliders(), so the rows depend on that list's
    // order. Whole-number copies cut the fraction off and do not round: 59.9 is stored as 59.
    void storesTheSlidersValue_data() {
        QTest::addColumn<int>("slider");
        QTest::addColumn<double>("moved");
        QTest::addColumn<double>("stored");
        QTest::newRow("columns drop the fraction") << 0 << 3.7 << 3.0;
        QTest::newRow("row height keeps it") << 1 << 150.5 << 150.5;
        QTest::newRow("font size keeps it") << 2 << 12.0 << 12.0;
        QTest::newRow("delivery wait drops it") << 3 << 59.9 << 59.0;
    }

    void storesTheSlidersValue() {
        QFETCH(int, slider);
        QFETCH(double, moved);
        QFETCH(double, stored);
        const GeneralTabSlider &control = GeneralTabControls::gridSliders().at(slider);
        // The value is written into fresh copies and read back through the same control, so the
        // result shows what the type of the copy preserves.
        QCOMPARE(control.value(control.withValue({}, moved)), stored);
    }

    // At most one decimal is written, rounded, and none for a whole number: 14.26 becomes "14.3"
    // and 200.0 becomes "200".
    void writesSliderValues_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("a column count") << 3.0 << u"3"_s;
        QTest::newRow("a row height") << 200.0 << u"200"_s;
        QTest::newRow("a half") << 14.5 << u"14.5"_s;
        QTest::newRow("two decimals") << 14.26 << u"14.3"_s;
    }

    void writesSliderValues() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(sliderValueText(value), text);
    }

    void stepsWholeWhenTheMaximumIsWhole() {
        // With whole bounds there is one step per unit, so 1 to 6 gives 6 - 1 = 5 steps. A maximum
        // with a fraction, such as 2.5, gives 0.
        QCOMPARE(sliderDivisions(1, 6), 5);
        QCOMPARE(sliderDivisions(100, 400), 300);
        QCOMPARE(sliderDivisions(0, 2.5), 0);
    }

    void showsTheIpRows_data() {
        QTest::addColumn<std::optional<QString>>("local");
        QTest::addColumn<std::optional<QString>>("outside");
        QTest::addColumn<QList<IpRowView>>("rows");
        QTest::addColumn<QString>("link");
        // Builds the three expected rows, each with its label, the text shown, whether it can be
        // copied, and the name used in the copied message. The port row is the same in every case
        // and can always be copied.
        const auto rows = [](QString local, bool localCopy, QString outside, bool outsideCopy) {
            return QList<IpRowView>{
                {u"כתובת IP פנימית (רשת מקומית)"_s, local, localCopy, u"כתובת IP פנימית"_s},
                {u"כתובת IP חיצונית (אינטרנט)"_s, outside, outsideCopy, u"כתובת IP חיצונית"_s},
                {u"פורט ה-API שמקבל קוזים"_s, u"9999"_s, true, u"פורט API"_s},
            };
        };
        QTest::newRow("while looking up")
            << std::optional<QString>() << std::optional<QString>() << rows(u"..."_s, false, u"..."_s, false)
            << u"http://localhost:9999/orders-status"_s;
        QTest::newRow("both known") << std::optional(u"192.168.1.20"_s) << std::optional(u"203.0.113.7"_s)
                                    << rows(u"192.168.1.20"_s, true, u"203.0.113.7"_s, true)
                                    << u"http://192.168.1.20:9999/orders-status"_s;
        // An empty address is not the same as an unknown one: it is shown as an empty text instead
        // of dots. Neither can be copied, and for both the link falls back to localhost.
        QTest::newRow("empty values")
            << std::optional(QString()) << std::optional(QString())
            << rows(QString(), false, QString(), false) << u"http://localhost:9999/orders-status"_s;
    }

    void showsTheIpRows() {
        QFETCH(std::optional<QString>, local);
        QFETCH(std::optional<QString>, outside);
        QFETCH(QList<IpRowView>, rows);
        QFETCH(QString, link);
        QCOMPARE(ipRows(local, outside, 9999), rows);
        QCOMPARE(statusPageLink(local, 9999), link);
        QCOMPARE(copiedMessage(rows.at(1).copyName), u"כתובת IP חיצונית הועתק ללוח"_s);
    }

    // One write per service in the saving order; the customer-updates flag brings its notification
    // mode, and a profile ID that is no number is removed instead of written.
    void plansOneWritePerService_data() {
        QTest::addColumn<QString>("profileId");
        QTest::addColumn<bool>("updates");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("mode");
        QTest::newRow("a number, updates on") << u"42"_s << true << false << u"in_progress"_s;
        // The blank inside "4 2" makes it no number, so this row expects a removal just as the
        // empty text does.
        QTest::newRow("no number, updates off") << u"4 2"_s << false << true << u"final_only"_s;
        QTest::newRow("empty") << QString() << false << true << u"final_only"_s;
    }

    void plansOneWritePerService() {
        QFETCH(QString, profileId);
        QFETCH(bool, updates);
        QFETCH(bool, removed);
        QFETCH(QString, mode);
        SettingsCopies copies;
        copies.activeTrailSmsProfileId = profileId;
        copies.customerOrderUpdatesEnabled = updates;
        const SettingsSavePlan plan = settingsSavePlan(copies);
        QStringList display;
        QStringList screen;
        // The expected lists come from the row table itself, split by owner in the saving order,
        // so a new row needs no change here.
        forEachSettingsRow(SettingsRowOrder::saving, [&display, &screen](const auto &row) {
            (row.owner == SettingsOwner::display ? display : screen).append(row.key.name);
        });
        const QString modeKey = ScreenSettingKeys::instance().defaultCustomerNotificationMode.name;
        // The notification mode is not a row of the table. It follows from the customer-updates
        // flag and has to be written directly after it, so its key is inserted at the place behind
        // the flag.
        screen.insert(screen.indexOf(u"customer_order_updates_enabled"_s) + 1, modeKey);
        if (removed)
            screen.removeOne(u"activetrail_sms_profile_id"_s);
        const auto names = [](const QList<SettingChange> &changes) {
            QStringList result;
            for (const SettingChange &change : changes)
                result.append(change.name);
            return result;
        };
        QCOMPARE(names(plan.display), display);
        QCOMPARE(names(plan.screen), screen);
        QCOMPARE(plan.removeProfileId, removed);
        // The names were compared above, so the mode key is known to be in the plan and this loop
        // does reach its check.
        for (const SettingChange &change : plan.screen) {
            if (change.name == modeKey)
                QCOMPARE(std::get<QString>(change.value), mode);
        }
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a source
// file and not in a header.
KORDAL_TEST_MAIN(TestSettingsModels)
#include "tst_settings_models.moc"
