#pragma once

#include "theme/app_theme.h"

#include <QDebug>
#include <QString>
#include <QStringList>

// The settings page's copy of every setting it edits (settings_rows.h names their keys), in the order
// the page reads them, each holding the value the page shows before anything is loaded. Three are held
// in the form the page edits them in: the theme as its key, the second gateway's port and the first
// gateway's profile ID as the text of the number ("" for no profile ID).
struct SettingsCopies {
    // Every copy at its key's default, but the full-screen switch, which shows off until it is read.
    SettingsCopies();

    int columns{};
    double rowHeight{};
    bool showIngredients{};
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
    QString statusMode{};
    double rukFontSize{};
    bool flexibleRukSize{};
    bool alwaysShowFullRuk{};
    bool showCommentsAsList{};
    bool hideNegativePriceItems{};
    QStringList hiddenItemNames{};
    QStringList redWords{};
    QStringList greenWords{};
    QStringList blueWords{};
    QStringList orangeWords{};
    QString screenTitle{};
    bool showScreenTitle{};
    QString rssFeedUrl{};
    bool showRssFeed{};
    int apiPort{};
    bool useHttps{};
    int maxDeliveryWaitMinutes{};
    bool allowCloseOrderWithoutReadyItems{};
    bool smsEnabled{};
    QString smsApiGatewayUrl{};
    QString statusAppApiUrl{};
    QString smsProvider{};
    bool customerOrderUpdatesEnabled{};
    bool messengerSmsEnabled{};
    QString messengerSmsBaseUrl{};
    QString messengerSmsPort{};
    QString messengerSmsSender{};
    QString messengerSmsBranchId{};
    QString messengerSmsBranchGroupId{};
    QString messengerSmsParentBranchId{};
    QString messengerSmsCustomerId{};
    QString messengerSmsCategory{};
    bool messengerSmsShouldNotSaveRecord{};
    bool activeTrailSmsEnabled{};
    QString activeTrailSmsBaseUrl{};
    QString activeTrailSmsAuthHeader{};
    QString activeTrailSmsFromName{};
    QString activeTrailSmsProfileId{};
    QString activeTrailSmsCampaignPrefix{};
    QString activeTrailSmsUnsubscribeText{};
    bool activeTrailSmsCanUnsubscribe{};
    bool activeTrailAllowInsecureSsl{};
    QString smsTestPhone{};
    bool externalApiEnabled{};
    QString externalApiUrl{};
    QString externalApiKey{};
    QString externalApiChainId{};
    QString externalApiStoreId{};
    bool apiServerAuthEnabled{};
    QString apiServerAuthSecret{};
    bool fullscreenBorderless{};
    AppThemeKey appTheme{};
    bool promoteUpdatedOrdersToTop{};
    bool publicOrderStatusEnabled{};
    bool publicOrderStatusShowCustomerName{};
    int publicOrderStatusReadyDisplayMinutes{};
    bool labelPrinterEnabled{};
    QString labelPrinterIp{};
    int labelPrinterPort{};
    int labelPrinterCopies{};
    int labelPrinterCodepage{};
    QString labelPrinterProfile{};
    bool printSingleRukOnItemTap{};

    friend bool operator==(const SettingsCopies &, const SettingsCopies &) = default;
};

// Every row as its key's name and the value a save stores, for failure messages.
QDebug operator<<(QDebug debug, const SettingsCopies &copies);
