/*
 * Ties each setting the page edits to its key, its service and the member of SettingsCopies that
 * holds it, so that work on all of them can run over one table. forEachSettingsRow walks five
 * groups of rows and hands each row to a generic visitor, since the row's type changes with its
 * key and copy. For such a visitor, fillCopy turns a stored value into the copy and storedForm
 * turns the copy back, with the overload picked from those two types. defaultOf gives a key's
 * default in the optional form that fillCopy takes.
 */
#pragma once

#include "screens/settings/models/settings_copies.h"
#include "settings/settings_keys.h"

#include <QString>

#include <optional>

// Which settings service holds a row's key.
enum class SettingsOwner { display, screen };

// One setting the page holds: its key, the service that holds it, and its copy.
template<typename Key, typename Copy> struct SettingsCopyRow {
    // Kept per row because one group can mix both services, as the title, feed and API rows do.
    SettingsOwner owner;
    // Held by reference, not copied, so a row must not outlive its key; the rows below bind to
    // keys of the instance() objects.
    const Key &key;
    // A pointer to member names the field without naming an object, so one row works on any
    // SettingsCopies: the constructor applies it to this, the debug print to the copies it is
    // given.
    Copy SettingsCopies::*copy;
};

// The reading order is the page's table; a save writes the delivery-wait and allow-close rows right
// after the colour words, ahead of the screen title.
enum class SettingsRowOrder { reading, saving };

namespace settings_rows_detail {

// Ends at the orange words, the point where the saving order puts the delivery rules, so a row
// added at the end here would come between the two. The visitor comes by reference and is the same
// object in every group, so state it gathers carries over from one group to the next.
template<typename Visit> void visitListsAndDisplay(Visit &visit) {
    const DisplaySettingKeys &keys = DisplaySettingKeys::instance();
    // All 24 rows of this group belong to the display service, so the owner is named once.
    constexpr SettingsOwner owner = SettingsOwner::display;
    using C = SettingsCopies;
    // Key and Copy are deduced from the arguments, here from keys.columns and an int member, so a
    // generic visitor is instantiated for exactly those types.
    visit(SettingsCopyRow{owner, keys.columns, &C::columns});
    visit(SettingsCopyRow{owner, keys.rowHeight, &C::rowHeight});
    visit(SettingsCopyRow{owner, keys.showIngredients, &C::showIngredients});
    visit(SettingsCopyRow{owner, keys.showTerminal, &C::showTerminal});
    visit(SettingsCopyRow{owner, keys.showOrderTime, &C::showOrderTime});
    visit(SettingsCopyRow{owner, keys.showBranch, &C::showBranch});
    visit(SettingsCopyRow{owner, keys.showCashier, &C::showCashier});
    visit(SettingsCopyRow{owner, keys.showCustomer, &C::showCustomer});
    visit(SettingsCopyRow{owner, keys.showOrderId, &C::showOrderId});
    visit(SettingsCopyRow{owner, keys.showAmount, &C::showAmount});
    visit(SettingsCopyRow{owner, keys.showItemNumber, &C::showItemNumber});
    visit(SettingsCopyRow{owner, keys.showIgulAgorot, &C::showIgulAgorot});
    visit(SettingsCopyRow{owner, keys.showActiveTime, &C::showActiveTime});
    visit(SettingsCopyRow{owner, keys.statusMode, &C::statusMode});
    visit(SettingsCopyRow{owner, keys.rukFontSize, &C::rukFontSize});
    visit(SettingsCopyRow{owner, keys.flexibleRukSize, &C::flexibleRukSize});
    visit(SettingsCopyRow{owner, keys.alwaysShowFullRuk, &C::alwaysShowFullRuk});
    visit(SettingsCopyRow{owner, keys.showCommentsAsList, &C::showCommentsAsList});
    visit(SettingsCopyRow{owner, keys.hideNegativePriceItems, &C::hideNegativePriceItems});
    visit(SettingsCopyRow{owner, keys.hiddenItemNames, &C::hiddenItemNames});
    visit(SettingsCopyRow{owner, keys.redWords, &C::redWords});
    visit(SettingsCopyRow{owner, keys.greenWords, &C::greenWords});
    visit(SettingsCopyRow{owner, keys.blueWords, &C::blueWords});
    visit(SettingsCopyRow{owner, keys.orangeWords, &C::orangeWords});
}

// Names the owner row by row, since the group crosses services: the first four keys are held by
// the screen settings, the last two by the display settings.
template<typename Visit> void visitTitleFeedAndApi(Visit &visit) {
    const ScreenSettingKeys &screen = ScreenSettingKeys::instance();
    const DisplaySettingKeys &display = DisplaySettingKeys::instance();
    using C = SettingsCopies;
    visit(SettingsCopyRow{SettingsOwner::screen, screen.screenTitle, &C::screenTitle});
    visit(SettingsCopyRow{SettingsOwner::screen, screen.showScreenTitle, &C::showScreenTitle});
    visit(SettingsCopyRow{SettingsOwner::screen, screen.rssFeedUrl, &C::rssFeedUrl});
    visit(SettingsCopyRow{SettingsOwner::screen, screen.showRssFeed, &C::showRssFeed});
    visit(SettingsCopyRow{SettingsOwner::display, display.apiPort, &C::apiPort});
    visit(SettingsCopyRow{SettingsOwner::display, display.useHttps, &C::useHttps});
}

// A group of its own because its place is the one thing that differs between the two orders.
template<typename Visit> void visitDeliveryRules(Visit &visit) {
    const DisplaySettingKeys &keys = DisplaySettingKeys::instance();
    using C = SettingsCopies;
    visit(SettingsCopyRow{SettingsOwner::display, keys.maxDeliveryWaitMinutes, &C::maxDeliveryWaitMinutes});
    visit(SettingsCopyRow{SettingsOwner::display, keys.allowCloseOrderWithoutReadyItems,
                          &C::allowCloseOrderWithoutReadyItems});
}

template<typename Visit> void visitMessages(Visit &visit) {
    const ScreenSettingKeys &keys = ScreenSettingKeys::instance();
    constexpr SettingsOwner owner = SettingsOwner::screen;
    using C = SettingsCopies;
    visit(SettingsCopyRow{owner, keys.smsEnabled, &C::smsEnabled});
    visit(SettingsCopyRow{owner, keys.smsApiGatewayUrl, &C::smsApiGatewayUrl});
    visit(SettingsCopyRow{owner, keys.statusAppApiUrl, &C::statusAppApiUrl});
    visit(SettingsCopyRow{owner, keys.smsProvider, &C::smsProvider});
    visit(SettingsCopyRow{owner, keys.customerOrderUpdatesEnabled, &C::customerOrderUpdatesEnabled});
    visit(SettingsCopyRow{owner, keys.messengerSmsEnabled, &C::messengerSmsEnabled});
    visit(SettingsCopyRow{owner, keys.messengerSmsBaseUrl, &C::messengerSmsBaseUrl});
    // The key holds a number while the copy is text, so this row is filled by the fillCopy that
    // formats an int and stored by a storedForm that parses the text.
    visit(SettingsCopyRow{owner, keys.messengerSmsPort, &C::messengerSmsPort});
    visit(SettingsCopyRow{owner, keys.messengerSmsSender, &C::messengerSmsSender});
    visit(SettingsCopyRow{owner, keys.messengerSmsBranchId, &C::messengerSmsBranchId});
    visit(SettingsCopyRow{owner, keys.messengerSmsBranchGroupId, &C::messengerSmsBranchGroupId});
    visit(SettingsCopyRow{owner, keys.messengerSmsParentBranchId, &C::messengerSmsParentBranchId});
    visit(SettingsCopyRow{owner, keys.messengerSmsCustomerId, &C::messengerSmsCustomerId});
    visit(SettingsCopyRow{owner, keys.messengerSmsCategory, &C::messengerSmsCategory});
    visit(SettingsCopyRow{owner, keys.messengerSmsShouldNotSaveRecord, &C::messengerSmsShouldNotSaveRecord});
    visit(SettingsCopyRow{owner, keys.activeTrailSmsEnabled, &C::activeTrailSmsEnabled});
    visit(SettingsCopyRow{owner, keys.activeTrailSmsBaseUrl, &C::activeTrailSmsBaseUrl});
    visit(SettingsCopyRow{owner, keys.activeTrailSmsAuthHeader, &C::activeTrailSmsAuthHeader});
    visit(SettingsCopyRow{owner, keys.activeTrailSmsFromName, &C::activeTrailSmsFromName});
    // Text over a number as well, but with a key that has no default: none fills the copy with an
    // empty text, and a text that is no number within int's range is stored as none.
    visit(SettingsCopyRow{owner, keys.activeTrailSmsProfileId, &C::activeTrailSmsProfileId});
    visit(SettingsCopyRow{owner, keys.activeTrailSmsCampaignPrefix, &C::activeTrailSmsCampaignPrefix});
    visit(SettingsCopyRow{owner, keys.activeTrailSmsUnsubscribeText, &C::activeTrailSmsUnsubscribeText});
    visit(SettingsCopyRow{owner, keys.activeTrailSmsCanUnsubscribe, &C::activeTrailSmsCanUnsubscribe});
    visit(SettingsCopyRow{owner, keys.activeTrailAllowInsecureSsl, &C::activeTrailAllowInsecureSsl});
    visit(SettingsCopyRow{owner, keys.smsTestPhone, &C::smsTestPhone});
}

template<typename Visit> void visitServerAndPrinter(Visit &visit) {
    const ScreenSettingKeys &keys = ScreenSettingKeys::instance();
    constexpr SettingsOwner owner = SettingsOwner::screen;
    using C = SettingsCopies;
    visit(SettingsCopyRow{owner, keys.externalApiEnabled, &C::externalApiEnabled});
    visit(SettingsCopyRow{owner, keys.externalApiUrl, &C::externalApiUrl});
    visit(SettingsCopyRow{owner, keys.externalApiKey, &C::externalApiKey});
    visit(SettingsCopyRow{owner, keys.externalApiChainId, &C::externalApiChainId});
    visit(SettingsCopyRow{owner, keys.externalApiStoreId, &C::externalApiStoreId});
    visit(SettingsCopyRow{owner, keys.apiServerAuthEnabled, &C::apiServerAuthEnabled});
    visit(SettingsCopyRow{owner, keys.apiServerAuthSecret, &C::apiServerAuthSecret});
    visit(SettingsCopyRow{owner, keys.fullscreenBorderless, &C::fullscreenBorderless});
    // The copy is an AppThemeKey and the key's value a QString, so this row needs the overloads
    // that go through AppTheme.
    visit(SettingsCopyRow{owner, keys.appTheme, &C::appTheme});
    visit(SettingsCopyRow{owner, keys.promoteUpdatedOrdersToTop, &C::promoteUpdatedOrdersToTop});
    visit(SettingsCopyRow{owner, keys.publicOrderStatusEnabled, &C::publicOrderStatusEnabled});
    visit(SettingsCopyRow{owner, keys.publicOrderStatusShowCustomerName,
                          &C::publicOrderStatusShowCustomerName});
    visit(SettingsCopyRow{owner, keys.publicOrderStatusReadyDisplayMinutes,
                          &C::publicOrderStatusReadyDisplayMinutes});
    visit(SettingsCopyRow{owner, keys.labelPrinterEnabled, &C::labelPrinterEnabled});
    visit(SettingsCopyRow{owner, keys.labelPrinterIp, &C::labelPrinterIp});
    visit(SettingsCopyRow{owner, keys.labelPrinterPort, &C::labelPrinterPort});
    visit(SettingsCopyRow{owner, keys.labelPrinterCopies, &C::labelPrinterCopies});
    // The code page and the profile are separate rows, each filled from its own key, so filling
    // never derives one from the other; PrinterForm::withProfile is what sets the two together.
    visit(SettingsCopyRow{owner, keys.labelPrinterCodepage, &C::labelPrinterCodepage});
    visit(SettingsCopyRow{owner, keys.labelPrinterProfile, &C::labelPrinterProfile});
    visit(SettingsCopyRow{owner, keys.printSingleRukOnItemTap, &C::printSingleRukOnItemTap});
}

} // namespace settings_rows_detail

// Calls visit with each of the 77 rows (a SettingsCopyRow of its key's and copy's types) in that order.
template<typename Visit> void forEachSettingsRow(SettingsRowOrder order, Visit &&visit) {
    using namespace settings_rows_detail;
    // The visitor is passed on as a named lvalue and not forwarded, because the groups after this
    // one still have to call it.
    visitListsAndDisplay(visit);
    // Exactly one of the two order checks holds, so the delivery rules are visited once either
    // way. maxDeliveryWaitMinutes is row 25 when saving, after the 24 list and display rows, and
    // row 31 when reading, after the 6 title, feed and API rows as well.
    if (order == SettingsRowOrder::saving)
        visitDeliveryRules(visit);
    visitTitleFeedAndApi(visit);
    if (order == SettingsRowOrder::reading)
        visitDeliveryRules(visit);
    visitMessages(visit);
    visitServerAndPrinter(visit);
}

// How a copy is filled from its stored value (none only for a key without a default, which leaves
// the copy as it is but for the first gateway's profile ID, which reads as ""), and what a save
// stores for it (none removes the key): the theme by its name, the second gateway's port as the number
// its text reads as, else the key's default 443, the profile ID as that number, else none.
template<typename T> void fillCopy(T &copy, const std::optional<T> &stored) {
    // Reached when the copy and the stored value share a type. With differing types T cannot be
    // deduced, so a new row that mixes types does not compile until it has an overload of its own,
    // like the two below.
    if (stored)
        copy = *stored;
}
void fillCopy(AppThemeKey &copy, const std::optional<QString> &stored);
void fillCopy(QString &copy, const std::optional<int> &stored);

// The key serves only to pick the overload. A copy equal to the key's default is still returned as
// a value, not as none.
template<typename T> std::optional<T> storedForm(const T &copy, const Setting<T> &) {
    return copy;
}
// A copy of the key's own type has no way to say none, so this gives a value for every copy.
template<typename T> std::optional<T> storedForm(const T &copy, const OptionalSetting<T> &) {
    return copy;
}
std::optional<QString> storedForm(AppThemeKey copy, const Setting<QString> &key);
// The two overloads for a text copy differ in their key alone: for "abc" this one gives the key's
// default, the next one none.
std::optional<int> storedForm(const QString &copy, const Setting<int> &key);
std::optional<int> storedForm(const QString &copy, const OptionalSetting<int> &key);

// What a key gives while nothing is stored.
template<typename T> std::optional<T> defaultOf(const Setting<T> &key) {
    // Wrapped in an optional so that both kinds of key can feed the same fillCopy call.
    return key.defaultValue;
}
template<typename T> std::optional<T> defaultOf(const OptionalSetting<T> &) {
    // Passed to fillCopy, this none leaves a copy of the key's own type at the value it had, and
    // makes a text copy of a number empty.
    return std::nullopt;
}

// A whole number with an optional sign and blanks around it, within int's range.
std::optional<int> numberFromText(const QString &text);
