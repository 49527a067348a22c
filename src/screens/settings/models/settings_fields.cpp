/*
 * Moves texts between the page's fields and the copies of its settings. Two tables, one for each
 * tab, pair a field with its copy and serve both ways: loadedFieldTexts walks them to fill the
 * fields, and takeFields walks those its take calls for to bring the trimmed texts back. Numbers
 * held as int are converted outside the tables. Both functions work on an argument passed by value
 * and return it, so the caller has to keep the result.
 */
#include "settings_fields.h"

#include "utils/blanks.h"

#include <QList>

#include <algorithm>

namespace {

using F = SettingsFieldTexts;
using C = SettingsCopies;

// Member pointers are tied to no object, so one static table serves any pair of texts and copies.
struct FieldCopy {
    QString F::*field;
    QString C::*copy;
};

// The text copies a field is filled from after loading and taken back into by a save. The API port and
// the label printer's numbers are converted; the test number is taken by every save itself.
const QList<FieldCopy> &generalTabFields() {
    static const QList<FieldCopy> fields{
        {&F::screenTitle, &C::screenTitle},
        {&F::rssFeedUrl, &C::rssFeedUrl},
        {&F::statusAppApiUrl, &C::statusAppApiUrl},
        {&F::externalApiUrl, &C::externalApiUrl},
        {&F::externalApiKey, &C::externalApiKey},
        {&F::externalApiChainId, &C::externalApiChainId},
        {&F::externalApiStoreId, &C::externalApiStoreId},
        {&F::apiServerAuthSecret, &C::apiServerAuthSecret},
    };
    return fields;
}

const QList<FieldCopy> &technicianTabFields() {
    // Five pairs, the status app address and the four external API fields, stand in the general
    // table too, so the save of either tab takes them.
    static const QList<FieldCopy> fields{
        {&F::smsApiGatewayUrl, &C::smsApiGatewayUrl},
        {&F::statusAppApiUrl, &C::statusAppApiUrl},
        {&F::messengerSmsBaseUrl, &C::messengerSmsBaseUrl},
        {&F::messengerSmsPort, &C::messengerSmsPort},
        {&F::messengerSmsSender, &C::messengerSmsSender},
        {&F::messengerSmsBranchId, &C::messengerSmsBranchId},
        {&F::messengerSmsBranchGroupId, &C::messengerSmsBranchGroupId},
        {&F::messengerSmsParentBranchId, &C::messengerSmsParentBranchId},
        {&F::messengerSmsCustomerId, &C::messengerSmsCustomerId},
        {&F::messengerSmsCategory, &C::messengerSmsCategory},
        {&F::activeTrailSmsBaseUrl, &C::activeTrailSmsBaseUrl},
        {&F::activeTrailSmsAuthHeader, &C::activeTrailSmsAuthHeader},
        {&F::activeTrailSmsFromName, &C::activeTrailSmsFromName},
        {&F::activeTrailSmsProfileId, &C::activeTrailSmsProfileId},
        {&F::activeTrailSmsCampaignPrefix, &C::activeTrailSmsCampaignPrefix},
        {&F::activeTrailSmsUnsubscribeText, &C::activeTrailSmsUnsubscribeText},
        {&F::externalApiUrl, &C::externalApiUrl},
        {&F::externalApiKey, &C::externalApiKey},
        {&F::externalApiChainId, &C::externalApiChainId},
        {&F::externalApiStoreId, &C::externalApiStoreId},
    };
    return fields;
}

void takeTexts(const QList<FieldCopy> &fields, const F &texts, C &copies) {
    // A field left empty overwrites its copy with an empty text; nothing falls back to the held
    // value here.
    for (const FieldCopy &field : fields)
        copies.*field.copy = trimBlanks(texts.*field.field);
}

} // namespace

SettingsFieldTexts loadedFieldTexts(const SettingsCopies &copies, SettingsFieldTexts fields) {
    for (const QList<FieldCopy> *table : {&generalTabFields(), &technicianTabFields()}) {
        for (const FieldCopy &field : *table)
            fields.*field.field = copies.*field.copy;
    }
    fields.apiPort = QString::number(copies.apiPort);
    fields.smsTestPhone = copies.smsTestPhone;
    fields.labelPrinterIp = copies.labelPrinterIp;
    fields.labelPrinterPort = QString::number(copies.labelPrinterPort);
    fields.labelPrinterCopies = QString::number(copies.labelPrinterCopies);
    return fields;
}

SettingsHeldValues takeFields(SettingsFieldTake take, const SettingsFieldTexts &fields,
                              SettingsHeldValues held) {
    // Both tests are negative so that leaving passes both. The shared fields are then taken twice
    // from the same texts, with the same result.
    if (take != SettingsFieldTake::technicianTab) {
        takeTexts(generalTabFields(), fields, held.copies);
        held.copies.apiPort = apiPortFromText(fields.apiPort).value_or(held.copies.apiPort);
    }
    if (take != SettingsFieldTake::generalTab)
        takeTexts(technicianTabFields(), fields, held.copies);
    // Outside the two tests, so every take brings it along, whichever tab was saved.
    held.updateServerUrl = trimBlanks(fields.updateServerUrl);
    return held;
}

std::optional<int> apiPortFromText(const QString &text) {
    const QString trimmed = trimBlanks(text);
    // The length limit comes before the conversion, so toInt sees at most 99999 and cannot
    // overflow. It also refuses "000080", though "00080" reads as 80.
    if (trimmed.isEmpty() || trimmed.size() > 5 ||
        !std::all_of(trimmed.cbegin(), trimmed.cend(), isAsciiDigit))
        return std::nullopt;
    const int port = trimmed.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}
