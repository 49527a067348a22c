#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>

// The settings a ticket card reads, as the main screen last loaded them. The card reads no settings
// store itself.
struct RukCardSettings {
    bool showIngredients = true;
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
    // "ruk_font_size": the base pixel size of every text on the card.
    double fontSize = 14.0;
    bool showCommentsAsList = false;
    bool hideNegativePriceItems = false;
    QStringList hiddenItemNames;
    QStringList redWords;
    QStringList greenWords;
    QStringList blueWords;
    QStringList orangeWords;
    int maxDeliveryWaitMinutes = 10;
    bool customerOrderUpdatesEnabled = false;
    bool labelPrinterEnabled = false;

    friend bool operator==(const RukCardSettings &, const RukCardSettings &) = default;
};

QDebug operator<<(QDebug debug, const RukCardSettings &settings);
