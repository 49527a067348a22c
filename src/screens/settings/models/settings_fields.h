#pragma once

#include "screens/settings/models/settings_copies.h"

#include <QString>

#include <optional>

// The texts of the page's thirty text fields. The label printer's port and copies start as "9100" and
// "1"; the update-server address comes from the page's start, the access code is never filled.
struct SettingsFieldTexts {
    QString screenTitle{};
    QString rssFeedUrl{};
    QString apiPort{};
    QString smsApiGatewayUrl{};
    QString statusAppApiUrl{};
    QString messengerSmsBaseUrl{};
    QString messengerSmsPort{};
    QString messengerSmsSender{};
    QString messengerSmsBranchId{};
    QString messengerSmsBranchGroupId{};
    QString messengerSmsParentBranchId{};
    QString messengerSmsCustomerId{};
    QString messengerSmsCategory{};
    QString activeTrailSmsBaseUrl{};
    QString activeTrailSmsAuthHeader{};
    QString activeTrailSmsFromName{};
    QString activeTrailSmsProfileId{};
    QString activeTrailSmsCampaignPrefix{};
    QString activeTrailSmsUnsubscribeText{};
    QString externalApiUrl{};
    QString externalApiKey{};
    QString externalApiChainId{};
    QString externalApiStoreId{};
    QString apiServerAuthSecret{};
    QString labelPrinterIp{};
    QString labelPrinterPort = QStringLiteral("9100");
    QString labelPrinterCopies = QStringLiteral("1");
    QString updateServerUrl{};
    QString accessCode{};
    QString smsTestPhone{};

    friend bool operator==(const SettingsFieldTexts &, const SettingsFieldTexts &) = default;
};

// The fields with the loaded copies' texts in them: all but the update-server address and the access
// code, which keep theirs.
SettingsFieldTexts loadedFieldTexts(const SettingsCopies &copies, SettingsFieldTexts fields);

// Which fields a save takes into the copies: the save button of the general tab, that of the
// technician tab, or leaving the page (both sets).
enum class SettingsFieldTake { generalTab, technicianTab, leaving };

// What a save holds besides the 77 copies: the update-server address is kept by the page, and written
// on its own by the update section.
struct SettingsHeldValues {
    SettingsCopies copies{};
    QString updateServerUrl{};

    friend bool operator==(const SettingsHeldValues &, const SettingsHeldValues &) = default;
};

// The held values with the fields of that take in them, each without its surrounding blanks; the API
// port only by apiPortFromText, else the held port stays.
SettingsHeldValues takeFields(SettingsFieldTake take, const SettingsFieldTexts &fields,
                              SettingsHeldValues held);

// The port a text names: digits only once the blanks around it are gone, 1 to 65535; else none.
std::optional<int> apiPortFromText(const QString &text);
