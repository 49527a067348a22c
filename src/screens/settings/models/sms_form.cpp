/*
 * Links the SMS sub-tab's controls to the settings they edit and turns the form into what a test
 * message needs. A text edit goes through keepText(), which finds both its members in one table
 * and writes them together. A test then takes its texts from the fields and its switches from the
 * copies, and the gateway's answer is worded by resultMessage(). The functions keep nothing
 * between calls; their only shared data is the constant table.
 */
#include "sms_form.h"

#include "screens/settings/models/printer_form.h"
#include "screens/settings/models/settings_rows.h"
#include "utils/blanks.h"

#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace SmsForm {

namespace {

// Ties one text control to its two homes as pointers to members, so that one row serves whatever
// SettingsFieldTexts and SettingsCopies objects a caller passes.
struct TextRow {
    Text text;
    QString SettingsFieldTexts::*field;
    QString SettingsCopies::*copy;
};

using F = SettingsFieldTexts;
using C = SettingsCopies;

// A value added to Text needs its row at the same position here, because rowOf() uses the value as
// the index: messengerPort has the value 7 and so must be row 7, counted from 0.
constexpr TextRow textRows[] = {
    {Text::activeTrailBaseUrl, &F::activeTrailSmsBaseUrl, &C::activeTrailSmsBaseUrl},
    {Text::activeTrailAuthHeader, &F::activeTrailSmsAuthHeader, &C::activeTrailSmsAuthHeader},
    {Text::activeTrailFromName, &F::activeTrailSmsFromName, &C::activeTrailSmsFromName},
    {Text::activeTrailProfileId, &F::activeTrailSmsProfileId, &C::activeTrailSmsProfileId},
    {Text::activeTrailCampaignPrefix, &F::activeTrailSmsCampaignPrefix, &C::activeTrailSmsCampaignPrefix},
    {Text::activeTrailUnsubscribeText, &F::activeTrailSmsUnsubscribeText, &C::activeTrailSmsUnsubscribeText},
    {Text::messengerBaseUrl, &F::messengerSmsBaseUrl, &C::messengerSmsBaseUrl},
    {Text::messengerPort, &F::messengerSmsPort, &C::messengerSmsPort},
    {Text::messengerSender, &F::messengerSmsSender, &C::messengerSmsSender},
    {Text::messengerBranchId, &F::messengerSmsBranchId, &C::messengerSmsBranchId},
    {Text::messengerBranchGroupId, &F::messengerSmsBranchGroupId, &C::messengerSmsBranchGroupId},
    {Text::messengerParentBranchId, &F::messengerSmsParentBranchId, &C::messengerSmsParentBranchId},
    {Text::messengerCustomerId, &F::messengerSmsCustomerId, &C::messengerSmsCustomerId},
    {Text::messengerCategory, &F::messengerSmsCategory, &C::messengerSmsCategory},
};

// Looked up by the text's value, so the rows stand in the enum's order.
constexpr bool rowsInOrder() {
    for (std::size_t index = 0; index < std::size(textRows); ++index) {
        // Two swapped rows would still compile as a table and send an edit to the wrong setting;
        // this comparison makes the static_assert stop the build instead.
        if (static_cast<std::size_t>(textRows[index].text) != index)
            return false;
    }
    return true;
}
static_assert(rowsInOrder());

const TextRow &rowOf(Text text) {
    return textRows[static_cast<int>(text)];
}

// Tests for no characters at all and does not trim, so a text of one blank is still passed on as a
// value.
std::optional<QString> unlessEmpty(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString SettingsFieldTexts::*fieldOf(Text text) {
    return rowOf(text).field;
}

QString SettingsCopies::*copyOf(Text text) {
    return rowOf(text).copy;
}

// Has no default case, so a compiler that checks enum switches can point out a new Switch value
// without a case.
bool SettingsCopies::*copyOf(Switch control) {
    switch (control) {
    case Switch::customerOrderUpdates:
        return &C::customerOrderUpdatesEnabled;
    case Switch::activeTrailEnabled:
        return &C::activeTrailSmsEnabled;
    case Switch::activeTrailCanUnsubscribe:
        return &C::activeTrailSmsCanUnsubscribe;
    case Switch::activeTrailAllowInsecureSsl:
        return &C::activeTrailAllowInsecureSsl;
    case Switch::messengerEnabled:
        return &C::messengerSmsEnabled;
    case Switch::messengerShouldNotSaveRecord:
        return &C::messengerSmsShouldNotSaveRecord;
    }
    // Reaching this point is undefined behaviour, so callers must pass a named Switch value and
    // not one cast from an arbitrary number.
    Q_UNREACHABLE();
    return nullptr;
}

// Writes the field text and the copy in the same call, because the gateway configurations read the
// first while the copies carry the second; updating one alone would let the two drift apart.
void keepText(SettingsCopies &copies, SettingsFieldTexts &fields, Text text, const QString &typed) {
    fields.*fieldOf(text) = typed;
    copies.*copyOf(text) = typed;
}

QString testNumber(const SettingsFieldTexts &fields) {
    return trimBlanks(fields.smsTestPhone);
}

QString testMessage(const QString &storedTemplate) {
    const QString trimmed = trimBlanks(storedTemplate);
    // A template of blanks alone trims to nothing and so gets the fixed text too, which keeps a
    // test from going out empty.
    return trimmed.isEmpty() ? u"Kordal test message: your SMS settings are working."_s : trimmed;
}

bool testsMessenger(const SettingsCopies &copies) {
    return copies.smsProvider == messengerProvider;
}

// Trims and lowers before comparing, so " Marketing " reads as marketing, while an empty or
// misspelt text falls through to order.
MessageCategory parseMessengerCategory(const QString &text) {
    const QString category = trimBlanks(text).toLower();
    if (category == u"notification"_s)
        return MessageCategory::notification;
    if (category == u"marketing"_s)
        return MessageCategory::marketing;
    return MessageCategory::order;
}

// Optional members go through unlessEmpty(), while the branch and parent branch ids are passed as
// typed, even when empty. The customer id is not part of this structure and comes from
// messengerCustomerId().
MessengerSmsConfig messengerConfig(const SettingsCopies &copies, const SettingsFieldTexts &fields) {
    return MessengerSmsConfig{
        .enabled = copies.messengerSmsEnabled,
        .baseUrl = fields.messengerSmsBaseUrl,
        .port = PrinterForm::wholeNumberOr(fields.messengerSmsPort, defaultMessengerPort),
        .sender = unlessEmpty(fields.messengerSmsSender),
        .branchId = fields.messengerSmsBranchId,
        .branchGroupId = unlessEmpty(fields.messengerSmsBranchGroupId),
        .parentBranchId = fields.messengerSmsParentBranchId,
        .category = parseMessengerCategory(fields.messengerSmsCategory),
        .shouldNotSaveRecord = copies.messengerSmsShouldNotSaveRecord,
    };
}

std::optional<QString> messengerCustomerId(const SettingsFieldTexts &fields) {
    return unlessEmpty(fields.messengerSmsCustomerId);
}

// Takes the certificate bytes by value and moves them into the result, so a caller that is done
// with its own bytes can move them in without a copy.
ActiveTrailSmsConfig activeTrailConfig(const SettingsCopies &copies, const SettingsFieldTexts &fields,
                                       std::optional<QByteArray> caCertBytes) {
    return ActiveTrailSmsConfig{
        .enabled = copies.activeTrailSmsEnabled,
        .baseUrl = fields.activeTrailSmsBaseUrl,
        .authHeader = fields.activeTrailSmsAuthHeader,
        .fromName = unlessEmpty(fields.activeTrailSmsFromName),
        .smsSendingProfileId = numberFromText(fields.activeTrailSmsProfileId),
        .campaignPrefix = fields.activeTrailSmsCampaignPrefix,
        .unsubscribeText = unlessEmpty(fields.activeTrailSmsUnsubscribeText),
        .canUnsubscribe = copies.activeTrailSmsCanUnsubscribe,
        .allowInsecureSsl = copies.activeTrailAllowInsecureSsl,
        .caCertBytes = std::move(caCertBytes),
    };
}

QString missingNumberMessage() {
    return u"Please enter a phone number"_s;
}

QString resultMessage(const Json &result) {
    const Json *success = memberOrNull(result, "success");
    // The type is tested before the value is read, so a "success" given as the text "true" or the
    // number 1 counts as a failure.
    if (success && success->is_boolean() && success->get<bool>())
        return u"Test SMS sent successfully"_s;
    const Json *error = memberOrNull(result, "error");
    // An "error" that is present but not a string, such as an object or a number, is reported as
    // "Unknown error" as well.
    return failureMessage(error && error->is_string() ? toQString(*error) : u"Unknown error"_s);
}

QString failureMessage(const QString &error) {
    return u"Failed to send test SMS: "_s + error;
}

} // namespace SmsForm
