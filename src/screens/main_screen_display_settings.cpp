#include "main_screen_display_settings.h"

#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "utils/await_all.h"

#include <vector>

namespace {

using Reads = std::vector<QCoro::Task<>>;

// Awaits one read that is already running and keeps its value.
template<typename T> QCoro::Task<> readInto(QCoro::Task<T> read, T &target) {
    target = co_await std::move(read);
}

void startDisplayReads(const DisplaySettingsService &display, MainScreenDisplaySettings &into, Reads &reads) {
    reads.push_back(readInto(display.getColumns(), into.gridColumns));
    reads.push_back(readInto(display.getShowIngredients(), into.showIngredients));
    reads.push_back(readInto(display.getRowHeight(), into.rowHeight));
    reads.push_back(readInto(display.getShowTerminal(), into.showTerminal));
    reads.push_back(readInto(display.getShowOrderTime(), into.showOrderTime));
    reads.push_back(readInto(display.getShowBranch(), into.showBranch));
    reads.push_back(readInto(display.getShowCashier(), into.showCashier));
    reads.push_back(readInto(display.getShowCustomer(), into.showCustomer));
    reads.push_back(readInto(display.getShowOrderId(), into.showOrderId));
    reads.push_back(readInto(display.getShowAmount(), into.showAmount));
    reads.push_back(readInto(display.getShowItemNumber(), into.showItemNumber));
    reads.push_back(readInto(display.getShowIgulAgorot(), into.showIgulAgorot));
    reads.push_back(readInto(display.getShowActiveTime(), into.showActiveTime));
    reads.push_back(readInto(display.getStatusMode(), into.statusMode));
    reads.push_back(readInto(display.getRukFontSize(), into.rukFontSize));
    reads.push_back(readInto(display.getFlexibleRukSize(), into.flexibleRukSize));
    reads.push_back(readInto(display.getAlwaysShowFullRuk(), into.alwaysShowFullRuk));
    reads.push_back(readInto(display.getShowCommentsAsList(), into.showCommentsAsList));
    reads.push_back(readInto(display.getHideNegativePriceItems(), into.hideNegativePriceItems));
    reads.push_back(readInto(display.getHiddenItemNames(), into.hiddenItemNames));
    reads.push_back(readInto(display.getRedWords(), into.redWords));
    reads.push_back(readInto(display.getGreenWords(), into.greenWords));
    reads.push_back(readInto(display.getBlueWords(), into.blueWords));
    reads.push_back(readInto(display.getOrangeWords(), into.orangeWords));
    reads.push_back(readInto(display.getMaxDeliveryWaitMinutes(), into.maxDeliveryWaitMinutes));
    reads.push_back(
        readInto(display.getAllowCloseOrderWithoutReadyItems(), into.allowCloseOrderWithoutReadyItems));
}

void startScreenReads(const ScreenSettingsService &screen, MainScreenDisplaySettings &into, Reads &reads) {
    reads.push_back(readInto(screen.getPromoteUpdatedOrdersToTop(), into.promoteUpdatedOrdersToTop));
    reads.push_back(readInto(screen.getCustomerOrderUpdatesEnabled(), into.customerOrderUpdatesEnabled));
    reads.push_back(readInto(screen.getLabelPrinterEnabled(), into.labelPrinterEnabled));
    reads.push_back(readInto(screen.getLabelPrinterIp(), into.labelPrinterIp));
    reads.push_back(readInto(screen.getLabelPrinterPort(), into.labelPrinterPort));
    reads.push_back(readInto(screen.getLabelPrinterCopies(), into.labelPrinterCopies));
    reads.push_back(readInto(screen.getLabelPrinterCodepage(), into.labelPrinterCodepage));
    reads.push_back(readInto(screen.getLabelPrinterProfile(), into.labelPrinterProfile));
    reads.push_back(readInto(screen.getPrintSingleRukOnItemTap(), into.printSingleRukOnItemTap));
}

} // namespace

PrinterConfig MainScreenDisplaySettings::printerConfig() const {
    return {
        .enabled = labelPrinterEnabled,
        .ip = labelPrinterIp,
        .port = labelPrinterPort,
        .copies = labelPrinterCopies,
        .profileId = labelPrinterProfile,
        .codepage = labelPrinterCodepage,
    };
}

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

QCoro::Task<MainScreenDisplaySettings>
MainScreenDisplaySettings::load(std::shared_ptr<const DisplaySettingsService> display,
                                std::shared_ptr<const ScreenSettingsService> screen) {
    MainScreenDisplaySettings loaded;
    Reads reads;
    startDisplayReads(*display, loaded, reads);
    startScreenReads(*screen, loaded, reads);
    // Every read writes into `loaded`, so each must end before this frame does, failed or not.
    co_await awaitAll(reads);
    co_return loaded;
}

QDebug operator<<(QDebug debug, const MainScreenDisplaySettings &settings) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "MainScreenDisplaySettings(columns " << settings.gridColumns << ", row height "
                    << settings.rowHeight << ", font " << settings.rukFontSize << ", status mode "
                    << settings.statusMode << ", max wait " << settings.maxDeliveryWaitMinutes << ", printer "
                    << settings.printerConfig() << ", ...)";
    return debug;
}
