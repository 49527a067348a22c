/*
 * Ties each display setting to a text key and leaves the reading and saving to the shared
 * _settings member. The constructor gives that member its key table, initialize hands it the
 * database, and after that each getter asks for one key with a fixed type while its setter passes
 * a value under the same key. None of these methods is a coroutine itself: they return the task
 * _settings made, so its result or failure reaches whoever awaits it. Values go through unchecked
 * here, and defaults are not chosen here either.
 */
#include "display_settings_service.h"

using namespace Qt::Literals::StringLiterals;

// The table goes in at construction, before a database is known; that follows through initialize.
DisplaySettingsService::DisplaySettingsService()
    : _settings(displaySettingKeys()) {}

// The pointer is passed on as it is, with no null check and no ownership taken here. The returned
// task has to be awaited by callers that need the attachment finished before they go on.
QCoro::Task<> DisplaySettingsService::initialize(const DatabaseService *database) {
    return _settings.initialize(database);
}

// The type is spelled out because the key is plain text and the compiler cannot deduce the result
// from it; it has to stay the type that setColumns passes.
QCoro::Task<int> DisplaySettingsService::getColumns() const {
    return _settings.get<int>(u"grid_columns"_s);
}

// The int parameter settles the type before the value reaches _settings: a caller's 3.7 is cut to
// 3 by the implicit conversion.
QCoro::Task<> DisplaySettingsService::setColumns(int value) {
    return _settings.set(u"grid_columns"_s, value);
}

QCoro::Task<double> DisplaySettingsService::getRowHeight() const {
    return _settings.get<double>(u"row_height"_s);
}

// A whole number becomes a double on the way in, so 120 is passed on as 120.0 and matches the type
// getRowHeight asks for.
QCoro::Task<> DisplaySettingsService::setRowHeight(double value) {
    return _settings.set(u"row_height"_s, value);
}

QCoro::Task<double> DisplaySettingsService::getRukFontSize() const {
    return _settings.get<double>(u"ruk_font_size"_s);
}

QCoro::Task<> DisplaySettingsService::setRukFontSize(double value) {
    return _settings.set(u"ruk_font_size"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getFlexibleRukSize() const {
    return _settings.get<bool>(u"flexible_ruk_size"_s);
}

QCoro::Task<> DisplaySettingsService::setFlexibleRukSize(bool value) {
    return _settings.set(u"flexible_ruk_size"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getAlwaysShowFullRuk() const {
    return _settings.get<bool>(u"always_show_full_ruk"_s);
}

// Passed on without a look at "flexible_ruk_size", so both flags can be true at once; any
// precedence between them is for the reader of the settings to decide.
QCoro::Task<> DisplaySettingsService::setAlwaysShowFullRuk(bool value) {
    return _settings.set(u"always_show_full_ruk"_s, value);
}

QCoro::Task<QString> DisplaySettingsService::getStatusMode() const {
    return _settings.get<QString>(u"status_mode"_s);
}

// Taken by value and moved on, which spares a second copy of the text. Any text is accepted here,
// the empty one included, so the set of valid modes has to be kept by the caller.
QCoro::Task<> DisplaySettingsService::setStatusMode(QString value) {
    return _settings.set(u"status_mode"_s, std::move(value));
}

QCoro::Task<int> DisplaySettingsService::getMaxDeliveryWaitMinutes() const {
    return _settings.get<int>(u"max_delivery_wait_minutes"_s);
}

// Zero and negative minutes are passed on like any other number.
QCoro::Task<> DisplaySettingsService::setMaxDeliveryWaitMinutes(int value) {
    return _settings.set(u"max_delivery_wait_minutes"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getAllowCloseOrderWithoutReadyItems() const {
    return _settings.get<bool>(u"allow_close_order_without_ready_items"_s);
}

QCoro::Task<> DisplaySettingsService::setAllowCloseOrderWithoutReadyItems(bool value) {
    return _settings.set(u"allow_close_order_without_ready_items"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowIngredients() const {
    return _settings.get<bool>(u"show_ingredients"_s);
}

// Each shown-field flag has its own key and its own task. When several are changed one after
// another and a later one fails, nothing here takes back the earlier ones.
QCoro::Task<> DisplaySettingsService::setShowIngredients(bool value) {
    return _settings.set(u"show_ingredients"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowTerminal() const {
    return _settings.get<bool>(u"show_terminal"_s);
}

QCoro::Task<> DisplaySettingsService::setShowTerminal(bool value) {
    return _settings.set(u"show_terminal"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowOrderTime() const {
    return _settings.get<bool>(u"show_order_time"_s);
}

QCoro::Task<> DisplaySettingsService::setShowOrderTime(bool value) {
    return _settings.set(u"show_order_time"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowBranch() const {
    return _settings.get<bool>(u"show_branch"_s);
}

QCoro::Task<> DisplaySettingsService::setShowBranch(bool value) {
    return _settings.set(u"show_branch"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowCashier() const {
    return _settings.get<bool>(u"show_cashier"_s);
}

QCoro::Task<> DisplaySettingsService::setShowCashier(bool value) {
    return _settings.set(u"show_cashier"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowCustomer() const {
    return _settings.get<bool>(u"show_customer"_s);
}

QCoro::Task<> DisplaySettingsService::setShowCustomer(bool value) {
    return _settings.set(u"show_customer"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowOrderId() const {
    return _settings.get<bool>(u"show_order_id"_s);
}

// The key text is written out in both getter and setter, and the compiler does not compare them: a
// rename in one alone would save under one key and read from another.
QCoro::Task<> DisplaySettingsService::setShowOrderId(bool value) {
    return _settings.set(u"show_order_id"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowAmount() const {
    return _settings.get<bool>(u"show_amount"_s);
}

QCoro::Task<> DisplaySettingsService::setShowAmount(bool value) {
    return _settings.set(u"show_amount"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowItemNumber() const {
    return _settings.get<bool>(u"show_item_number"_s);
}

QCoro::Task<> DisplaySettingsService::setShowItemNumber(bool value) {
    return _settings.set(u"show_item_number"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowIgulAgorot() const {
    return _settings.get<bool>(u"show_igul_agorot"_s);
}

QCoro::Task<> DisplaySettingsService::setShowIgulAgorot(bool value) {
    return _settings.set(u"show_igul_agorot"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowActiveTime() const {
    return _settings.get<bool>(u"show_active_time"_s);
}

QCoro::Task<> DisplaySettingsService::setShowActiveTime(bool value) {
    return _settings.set(u"show_active_time"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getShowCommentsAsList() const {
    return _settings.get<bool>(u"show_comments_as_list"_s);
}

QCoro::Task<> DisplaySettingsService::setShowCommentsAsList(bool value) {
    return _settings.set(u"show_comments_as_list"_s, value);
}

// Gives the flag only; no item is looked at or left out here.
QCoro::Task<bool> DisplaySettingsService::getHideNegativePriceItems() const {
    return _settings.get<bool>(u"hide_negative_price_items"_s);
}

QCoro::Task<> DisplaySettingsService::setHideNegativePriceItems(bool value) {
    return _settings.set(u"hide_negative_price_items"_s, value);
}

// The list comes back whole, as a copy the caller owns; editing it changes no setting until it is
// passed to setHiddenItemNames.
QCoro::Task<QStringList> DisplaySettingsService::getHiddenItemNames() const {
    return _settings.get<QStringList>(u"hidden_item_names"_s);
}

// Takes the full list, not an addition: to add "C" to "A" and "B", pass all three. Order,
// duplicates and an empty list are handed on unchanged.
QCoro::Task<> DisplaySettingsService::setHiddenItemNames(QStringList value) {
    return _settings.set(u"hidden_item_names"_s, std::move(value));
}

QCoro::Task<QStringList> DisplaySettingsService::getRedWords() const {
    return _settings.get<QStringList>(u"red_words"_s);
}

QCoro::Task<> DisplaySettingsService::setRedWords(QStringList value) {
    return _settings.set(u"red_words"_s, std::move(value));
}

QCoro::Task<QStringList> DisplaySettingsService::getGreenWords() const {
    return _settings.get<QStringList>(u"green_words"_s);
}

// The words are not compared with the other colours' lists, so one word can stand in several of
// them.
QCoro::Task<> DisplaySettingsService::setGreenWords(QStringList value) {
    return _settings.set(u"green_words"_s, std::move(value));
}

QCoro::Task<QStringList> DisplaySettingsService::getBlueWords() const {
    return _settings.get<QStringList>(u"blue_words"_s);
}

QCoro::Task<> DisplaySettingsService::setBlueWords(QStringList value) {
    return _settings.set(u"blue_words"_s, std::move(value));
}

QCoro::Task<QStringList> DisplaySettingsService::getOrangeWords() const {
    return _settings.get<QStringList>(u"orange_words"_s);
}

// The parameter ends when this method returns, perhaps before the task is done, so the list is
// handed over with the call.
QCoro::Task<> DisplaySettingsService::setOrangeWords(QStringList value) {
    return _settings.set(u"orange_words"_s, std::move(value));
}

QCoro::Task<int> DisplaySettingsService::getApiPort() const {
    return _settings.get<int>(u"api_port"_s);
}

// The number is passed on without a range check here, so keeping it a usable port is up to the
// caller.
QCoro::Task<> DisplaySettingsService::setApiPort(int value) {
    return _settings.set(u"api_port"_s, value);
}

QCoro::Task<bool> DisplaySettingsService::getUseHttps() const {
    return _settings.get<bool>(u"use_https"_s);
}

// Saved apart from "api_port": changing both takes two calls, and between them a reader can meet
// the new value of one with the old value of the other.
QCoro::Task<> DisplaySettingsService::setUseHttps(bool value) {
    return _settings.set(u"use_https"_s, value);
}
