#include "ruk_card_settings.h"

#include "screens/main_screen_display_settings.h"

RukCardSettings RukCardSettings::fromDisplaySettings(const MainScreenDisplaySettings &settings) {
    return {
        .showIngredients = settings.showIngredients,
        .showTerminal = settings.showTerminal,
        .showOrderTime = settings.showOrderTime,
        .showBranch = settings.showBranch,
        .showCashier = settings.showCashier,
        .showCustomer = settings.showCustomer,
        .showOrderId = settings.showOrderId,
        .showAmount = settings.showAmount,
        .showItemNumber = settings.showItemNumber,
        .showIgulAgorot = settings.showIgulAgorot,
        .showActiveTime = settings.showActiveTime,
        .statusMode = settings.statusMode,
        .fontSize = settings.rukFontSize,
        .showCommentsAsList = settings.showCommentsAsList,
        .hideNegativePriceItems = settings.hideNegativePriceItems,
        .hiddenItemNames = settings.hiddenItemNames,
        .redWords = settings.redWords,
        .greenWords = settings.greenWords,
        .blueWords = settings.blueWords,
        .orangeWords = settings.orangeWords,
        .maxDeliveryWaitMinutes = settings.maxDeliveryWaitMinutes,
        .customerOrderUpdatesEnabled = settings.customerOrderUpdatesEnabled,
        .labelPrinterEnabled = settings.labelPrinterEnabled,
    };
}

QDebug operator<<(QDebug debug, const RukCardSettings &s) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "RukCardSettings(ingredients " << s.showIngredients << ", terminal " << s.showTerminal
                    << ", orderTime " << s.showOrderTime << ", branch " << s.showBranch << ", cashier "
                    << s.showCashier << ", customer " << s.showCustomer << ", orderId " << s.showOrderId
                    << ", amount " << s.showAmount << ", itemNumber " << s.showItemNumber << ", igulAgorot "
                    << s.showIgulAgorot << ", activeTime " << s.showActiveTime << ", statusMode "
                    << s.statusMode << ", fontSize " << s.fontSize << ", commentsAsList "
                    << s.showCommentsAsList << ", hideNegative " << s.hideNegativePriceItems << ", hidden "
                    << s.hiddenItemNames << ", words " << s.redWords << s.greenWords << s.blueWords
                    << s.orangeWords << ", maxWait " << s.maxDeliveryWaitMinutes << ", customerUpdates "
                    << s.customerOrderUpdatesEnabled << ", labelPrinter " << s.labelPrinterEnabled << ')';
    return debug;
}
