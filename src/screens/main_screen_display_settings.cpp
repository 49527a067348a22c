/*
 * Ties each main-screen setting to its stored key through two tables of key and member pairs, one
 * per settings service, with a single flag handled outside them. The constructor walks the tables
 * to set defaults, and the loader walks the same tables twice, first to start the reads and then
 * to put the results into a fresh object. Results are matched to members by position alone, so
 * both walks must take the tables in the same order. The remaining methods repackage the loaded
 * values for the label printer, the ticket cards and debug output.
 */
#include "main_screen_display_settings.h"

#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "settings/setting_fields.h"
#include "utils/await_all.h"

#include <vector>

namespace {

using Fields = SettingFields<MainScreenDisplaySettings>;
using M = MainScreenDisplaySettings;

// The fields read through the display settings, in the order they are read.
const Fields &displayFields() {
    const DisplaySettingKeys &keys = DisplaySettingKeys::instance();
    // Built on the first call and kept, so the defaults, the reads and the results all go through
    // one unchanging list. A row added here gets its default and its loaded value with no other
    // edit in this file, but reaches the cards only if cardSettings() passes it on.
    static const Fields fields{
        settingField(keys.columns, &M::gridColumns),
        settingField(keys.showIngredients, &M::showIngredients),
        settingField(keys.rowHeight, &M::rowHeight),
        settingField(keys.showTerminal, &M::showTerminal),
        settingField(keys.showOrderTime, &M::showOrderTime),
        settingField(keys.showBranch, &M::showBranch),
        settingField(keys.showCashier, &M::showCashier),
        settingField(keys.showCustomer, &M::showCustomer),
        settingField(keys.showOrderId, &M::showOrderId),
        settingField(keys.showAmount, &M::showAmount),
        settingField(keys.showItemNumber, &M::showItemNumber),
        settingField(keys.showIgulAgorot, &M::showIgulAgorot),
        settingField(keys.showActiveTime, &M::showActiveTime),
        settingField(keys.statusMode, &M::statusMode),
        settingField(keys.rukFontSize, &M::rukFontSize),
        settingField(keys.flexibleRukSize, &M::flexibleRukSize),
        settingField(keys.alwaysShowFullRuk, &M::alwaysShowFullRuk),
        settingField(keys.showCommentsAsList, &M::showCommentsAsList),
        settingField(keys.hideNegativePriceItems, &M::hideNegativePriceItems),
        settingField(keys.hiddenItemNames, &M::hiddenItemNames),
        settingField(keys.redWords, &M::redWords),
        settingField(keys.greenWords, &M::greenWords),
        settingField(keys.blueWords, &M::blueWords),
        settingField(keys.orangeWords, &M::orangeWords),
        settingField(keys.maxDeliveryWaitMinutes, &M::maxDeliveryWaitMinutes),
        settingField(keys.allowCloseOrderWithoutReadyItems, &M::allowCloseOrderWithoutReadyItems),
    };
    return fields;
}

// The fields read through the screen settings, but the order-update flag, which follows a rule.
const Fields &screenFields() {
    const ScreenSettingKeys &keys = ScreenSettingKeys::instance();
    // These 8 rows follow the 26 display rows in a load, so their results stand at positions 26 to
    // 33.
    static const Fields fields{
        settingField(keys.promoteUpdatedOrdersToTop, &M::promoteUpdatedOrdersToTop),
        settingField(keys.labelPrinterEnabled, &M::labelPrinterEnabled),
        settingField(keys.labelPrinterIp, &M::labelPrinterIp),
        settingField(keys.labelPrinterPort, &M::labelPrinterPort),
        settingField(keys.labelPrinterCopies, &M::labelPrinterCopies),
        settingField(keys.labelPrinterCodepage, &M::labelPrinterCodepage),
        settingField(keys.labelPrinterProfile, &M::labelPrinterProfile),
        settingField(keys.printSingleRukOnItemTap, &M::printSingleRukOnItemTap),
    };
    return fields;
}

} // namespace

MainScreenDisplaySettings::MainScreenDisplaySettings() {
    applyDefaults(*this, displayFields());
    applyDefaults(*this, screenFields());
    // The flag is in neither table, so without this line it would stay at the false of its member
    // initialiser whatever the rule says.
    customerOrderUpdatesEnabled = customerOrderUpdatesByDefault();
}

PrinterConfig MainScreenDisplaySettings::printerConfig() const {
    // Designated initialisers must follow the declaration order of PrinterConfig, which is why the
    // profile comes before the code page here.
    return {
        .enabled = labelPrinterEnabled,
        .ip = labelPrinterIp,
        .port = labelPrinterPort,
        .copies = labelPrinterCopies,
        .profileId = labelPrinterProfile,
        .codepage = labelPrinterCodepage,
    };
}

// Leaves out what concerns the grid as a whole, such as columns and row height, which the main
// screen hands to the grid itself. Of the printer settings only the enabled flag goes along.
RukCardSettings MainScreenDisplaySettings::cardSettings() const {
    return {
        .showIngredients = showIngredients,
        .showTerminal = showTerminal,
        .showOrderTime = showOrderTime,
        .showBranch = showBranch,
        .showCashier = showCashier,
        .showCustomer = showCustomer,
        .showOrderId = showOrderId,
        .showAmount = showAmount,
        .showItemNumber = showItemNumber,
        .showIgulAgorot = showIgulAgorot,
        .showActiveTime = showActiveTime,
        .statusMode = statusMode,
        .fontSize = rukFontSize,
        .showCommentsAsList = showCommentsAsList,
        .hideNegativePriceItems = hideNegativePriceItems,
        .hiddenItemNames = hiddenItemNames,
        .redWords = redWords,
        .greenWords = greenWords,
        .blueWords = blueWords,
        .orangeWords = orangeWords,
        .maxDeliveryWaitMinutes = maxDeliveryWaitMinutes,
        .customerOrderUpdatesEnabled = customerOrderUpdatesEnabled,
        .labelPrinterEnabled = labelPrinterEnabled,
    };
}

// The services are taken by value as shared pointers, so the coroutine holds them alive while it
// is suspended, even if the caller drops its own.
QCoro::Task<MainScreenDisplaySettings>
MainScreenDisplaySettings::load(std::shared_ptr<const DisplaySettingsService> display,
                                std::shared_ptr<const ScreenSettingsService> screen) {
    std::vector<QCoro::Task<SettingValue>> reads;
    startReads(*display, displayFields(), reads);
    startReads(*screen, screenFields(), reads);
    // Pushed after both tables, so its result is the last one, at position 34.
    reads.push_back(settingValueOf(screen->getCustomerOrderUpdatesEnabled()));
    // A failed read throws here, before any value is applied, so the caller never receives a
    // half-loaded object.
    const QList<SettingValue> values = co_await awaitAll(reads);
    MainScreenDisplaySettings loaded;
    // Each call returns the position after the last value it used: 0 plus 26 rows gives 26, and 26
    // plus 8 rows gives 34, where the flag stands.
    const qsizetype screenFirst = applyValues(loaded, displayFields(), values, 0);
    const qsizetype flag = applyValues(loaded, screenFields(), values, screenFirst);
    loaded.customerOrderUpdatesEnabled = std::get<bool>(values.at(flag));
    co_return loaded;
}

QDebug operator<<(QDebug debug, const MainScreenDisplaySettings &settings) {
    // Restores the caller's stream format on return, so nospace() affects this output only.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "MainScreenDisplaySettings(columns " << settings.gridColumns << ", row height "
                    << settings.rowHeight << ", font " << settings.rukFontSize << ", status mode "
                    << settings.statusMode << ", max wait " << settings.maxDeliveryWaitMinutes << ", printer "
                    << settings.printerConfig() << ", ...)";
    return debug;
}
