#pragma once

#include "printer/printer_config.h"
#include "widgets/card/ruk_card_settings.h"

#include <QCoroTask>
#include <QDebug>
#include <QString>
#include <QStringList>

#include <memory>

class DisplaySettingsService;
class ScreenSettingsService;

// The 35 settings that drive the ticket grid and the cards, as the main screen last loaded them. Until
// the first load each holds its key's built-in default.
struct MainScreenDisplaySettings {
    int gridColumns = 2;
    bool showIngredients = true;
    double rowHeight = 200.0;
    bool showTerminal = false;
    bool showOrderTime = false;
    bool showBranch = false;
    bool showCashier = false;
    bool showCustomer = false;
    bool showOrderId = true;
    bool showAmount = true;
    bool showItemNumber = false;
    bool showIgulAgorot = true;
    bool showActiveTime = true;
    QString statusMode = QStringLiteral("timer");
    double rukFontSize = 14.0;
    bool flexibleRukSize = false;
    bool alwaysShowFullRuk = false;
    bool showCommentsAsList = false;
    bool hideNegativePriceItems = false;
    QStringList hiddenItemNames;
    QStringList redWords;
    QStringList greenWords;
    QStringList blueWords;
    QStringList orangeWords;
    int maxDeliveryWaitMinutes = 10;
    bool allowCloseOrderWithoutReadyItems = false;
    bool promoteUpdatedOrdersToTop = true;
    bool customerOrderUpdatesEnabled = false;
    bool labelPrinterEnabled = false;
    QString labelPrinterIp;
    int labelPrinterPort = 9100;
    int labelPrinterCopies = 1;
    int labelPrinterCodepage = 13;
    QString labelPrinterProfile = QStringLiteral("sewoo");
    bool printSingleRukOnItemTap = false;

    // The label printer's configuration from the six label-printer settings.
    PrinterConfig printerConfig() const;
    // What a ticket card reads of them.
    RukCardSettings cardSettings() const;

    // Reads all 35 afresh: the first 26 through the display settings, the other 9 through the screen
    // settings, all reads started together and awaited as one. Fails with the first failing read's
    // error, after every read has ended.
    static QCoro::Task<MainScreenDisplaySettings> load(std::shared_ptr<const DisplaySettingsService> display,
                                                       std::shared_ptr<const ScreenSettingsService> screen);

    friend bool operator==(const MainScreenDisplaySettings &, const MainScreenDisplaySettings &) = default;
};

QDebug operator<<(QDebug debug, const MainScreenDisplaySettings &settings);
