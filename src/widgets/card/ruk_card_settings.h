#pragma once

#include "settings/settings_keys.h"

#include <QDebug>
#include <QString>
#include <QStringList>

// The settings a ticket card reads, as the main screen last loaded them; each field starts at the
// default of the key it holds. The card reads no settings store itself.
struct RukCardSettings {
    bool showIngredients = displayKeys().showIngredients.defaultValue;
    bool showTerminal = displayKeys().showTerminal.defaultValue;
    bool showOrderTime = displayKeys().showOrderTime.defaultValue;
    bool showBranch = displayKeys().showBranch.defaultValue;
    bool showCashier = displayKeys().showCashier.defaultValue;
    bool showCustomer = displayKeys().showCustomer.defaultValue;
    bool showOrderId = displayKeys().showOrderId.defaultValue;
    bool showAmount = displayKeys().showAmount.defaultValue;
    bool showItemNumber = displayKeys().showItemNumber.defaultValue;
    bool showIgulAgorot = displayKeys().showIgulAgorot.defaultValue;
    bool showActiveTime = displayKeys().showActiveTime.defaultValue;
    QString statusMode = displayKeys().statusMode.defaultValue;
    // "ruk_font_size": the base pixel size of every text on the card.
    double fontSize = displayKeys().rukFontSize.defaultValue;
    bool showCommentsAsList = displayKeys().showCommentsAsList.defaultValue;
    bool hideNegativePriceItems = displayKeys().hideNegativePriceItems.defaultValue;
    QStringList hiddenItemNames = displayKeys().hiddenItemNames.defaultValue;
    QStringList redWords = displayKeys().redWords.defaultValue;
    QStringList greenWords = displayKeys().greenWords.defaultValue;
    QStringList blueWords = displayKeys().blueWords.defaultValue;
    QStringList orangeWords = displayKeys().orangeWords.defaultValue;
    int maxDeliveryWaitMinutes = displayKeys().maxDeliveryWaitMinutes.defaultValue;
    bool customerOrderUpdatesEnabled = customerOrderUpdatesByDefault();
    bool labelPrinterEnabled = ScreenSettingKeys::instance().labelPrinterEnabled.defaultValue;

    friend bool operator==(const RukCardSettings &, const RukCardSettings &) = default;

private:
    static const DisplaySettingKeys &displayKeys() { return DisplaySettingKeys::instance(); }
};

QDebug operator<<(QDebug debug, const RukCardSettings &settings);
