#include "ruk_card_settings.h"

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
