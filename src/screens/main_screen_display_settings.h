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
// the first load each holds its key's default (the keys give them; the fields say which key each holds).
struct MainScreenDisplaySettings {
    // Every field at its key's default.
    MainScreenDisplaySettings();

    int gridColumns{};
    bool showIngredients{};
    double rowHeight{};
    bool showTerminal{};
    bool showOrderTime{};
    bool showBranch{};
    bool showCashier{};
    bool showCustomer{};
    bool showOrderId{};
    bool showAmount{};
    bool showItemNumber{};
    bool showIgulAgorot{};
    bool showActiveTime{};
    QString statusMode;
    double rukFontSize{};
    bool flexibleRukSize{};
    bool alwaysShowFullRuk{};
    bool showCommentsAsList{};
    bool hideNegativePriceItems{};
    QStringList hiddenItemNames;
    QStringList redWords;
    QStringList greenWords;
    QStringList blueWords;
    QStringList orangeWords;
    int maxDeliveryWaitMinutes{};
    bool allowCloseOrderWithoutReadyItems{};
    bool promoteUpdatedOrdersToTop{};
    bool customerOrderUpdatesEnabled{};
    bool labelPrinterEnabled{};
    QString labelPrinterIp;
    int labelPrinterPort{};
    int labelPrinterCopies{};
    int labelPrinterCodepage{};
    QString labelPrinterProfile;
    bool printSingleRukOnItemTap{};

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
