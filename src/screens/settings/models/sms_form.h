#pragma once

#include "screens/settings/models/settings_copies.h"
#include "screens/settings/models/settings_fields.h"
#include "services/sms/activetrail_sms_service.h"
#include "services/sms/messenger_sms_service.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the SMS sub-tab's form means: which copy and field each control edits, the gateway
// configuration a test message goes out with, and the texts that report how it went. Pure, so tested
// without pixels.
namespace SmsForm {

// The text fields of the two gateway cards; the test number has no handler and is not among them.
enum class Text {
    activeTrailBaseUrl,
    activeTrailAuthHeader,
    activeTrailFromName,
    activeTrailProfileId,
    activeTrailCampaignPrefix,
    activeTrailUnsubscribeText,
    messengerBaseUrl,
    messengerPort,
    messengerSender,
    messengerBranchId,
    messengerBranchGroupId,
    messengerParentBranchId,
    messengerCustomerId,
    messengerCategory,
};

// The switches of the sub-tab.
enum class Switch {
    customerOrderUpdates,
    activeTrailEnabled,
    activeTrailCanUnsubscribe,
    activeTrailAllowInsecureSsl,
    messengerEnabled,
    messengerShouldNotSaveRecord,
};

inline const QString activeTrailProvider = QStringLiteral("activetrail");
inline const QString messengerProvider = QStringLiteral("messenger");
inline constexpr int defaultMessengerPort = 443;

QString SettingsFieldTexts::*fieldOf(Text text);
QString SettingsCopies::*copyOf(Text text);
bool SettingsCopies::*copyOf(Switch control);

// The copies and field texts with one edit of a text field in them, as typed.
void keepText(SettingsCopies &copies, SettingsFieldTexts &fields, Text text, const QString &typed);

// The number a test goes to: the field's text without its surrounding blanks.
QString testNumber(const SettingsFieldTexts &fields);
// The stored template without its surrounding blanks, or a fixed test text when nothing is left; its
// placeholders stay as they are.
QString testMessage(const QString &storedTemplate);

// Whether the test goes through the second gateway: only for the provider exactly "messenger"; any
// other provider tests the first gateway's form.
bool testsMessenger(const SettingsCopies &copies);

// The trimmed text in lower case: "notification" and "marketing" name theirs, anything else is order.
MessageCategory parseMessengerCategory(const QString &text);

// The second gateway as the form holds it: the port as the text reads as (a number too long for int
// reads as its end, so out of range), else 443; an empty sender, group id and customer id count as none.
MessengerSmsConfig messengerConfig(const SettingsCopies &copies, const SettingsFieldTexts &fields);
std::optional<QString> messengerCustomerId(const SettingsFieldTexts &fields);
// The first gateway as the form holds it, with the given authorities: the from name as typed (empty
// counts as none), the profile id as the number its text reads as, else none; an empty unsubscribe text
// counts as none.
ActiveTrailSmsConfig activeTrailConfig(const SettingsCopies &copies, const SettingsFieldTexts &fields,
                                       std::optional<QByteArray> caCertBytes);

// The transient messages of a test.
QString missingNumberMessage();
// "success" true, or the gateway's "error", or "Unknown error" when the answer names none.
QString resultMessage(const Json &result);
QString failureMessage(const QString &error);

} // namespace SmsForm
