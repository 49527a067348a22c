#pragma once

#include "settings/keyed_settings.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <utility>

// The settings that decide how the kitchen display lays out and fills its tickets (grid, fields shown,
// font size, item filters, colour words, delivery-wait limit, closing before the items are ready) and
// two of the settings screen's API section: one getter and setter per key of DisplaySettingKeys (which
// gives each key's type, default and store), each passing straight to the key. Created unattached; how
// the stores are chosen, kept in step and fail: SettingsStoreSelector.
class DisplaySettingsService : public KeyedSettings {
public:
    DisplaySettingsService()
        : KeyedSettings(keys()) {}

    // Grid and ticket behaviour
    QCoro::Task<int> getColumns() const { return get(keys().columns); }
    QCoro::Task<> setColumns(int value) { return set(keys().columns, value); }
    QCoro::Task<double> getRowHeight() const { return get(keys().rowHeight); }
    QCoro::Task<> setRowHeight(double value) { return set(keys().rowHeight, value); }
    QCoro::Task<double> getRukFontSize() const { return get(keys().rukFontSize); }
    QCoro::Task<> setRukFontSize(double value) { return set(keys().rukFontSize, value); }
    QCoro::Task<bool> getFlexibleRukSize() const { return get(keys().flexibleRukSize); }
    QCoro::Task<> setFlexibleRukSize(bool value) { return set(keys().flexibleRukSize, value); }
    QCoro::Task<bool> getAlwaysShowFullRuk() const { return get(keys().alwaysShowFullRuk); }
    QCoro::Task<> setAlwaysShowFullRuk(bool value) { return set(keys().alwaysShowFullRuk, value); }
    QCoro::Task<QString> getStatusMode() const { return get(keys().statusMode); }
    QCoro::Task<> setStatusMode(QString value) { return set(keys().statusMode, std::move(value)); }
    QCoro::Task<int> getMaxDeliveryWaitMinutes() const { return get(keys().maxDeliveryWaitMinutes); }
    QCoro::Task<> setMaxDeliveryWaitMinutes(int value) { return set(keys().maxDeliveryWaitMinutes, value); }
    QCoro::Task<bool> getAllowCloseOrderWithoutReadyItems() const {
        return get(keys().allowCloseOrderWithoutReadyItems);
    }
    QCoro::Task<> setAllowCloseOrderWithoutReadyItems(bool value) {
        return set(keys().allowCloseOrderWithoutReadyItems, value);
    }

    // Ticket fields shown
    QCoro::Task<bool> getShowIngredients() const { return get(keys().showIngredients); }
    QCoro::Task<> setShowIngredients(bool value) { return set(keys().showIngredients, value); }
    QCoro::Task<bool> getShowTerminal() const { return get(keys().showTerminal); }
    QCoro::Task<> setShowTerminal(bool value) { return set(keys().showTerminal, value); }
    QCoro::Task<bool> getShowOrderTime() const { return get(keys().showOrderTime); }
    QCoro::Task<> setShowOrderTime(bool value) { return set(keys().showOrderTime, value); }
    QCoro::Task<bool> getShowBranch() const { return get(keys().showBranch); }
    QCoro::Task<> setShowBranch(bool value) { return set(keys().showBranch, value); }
    QCoro::Task<bool> getShowCashier() const { return get(keys().showCashier); }
    QCoro::Task<> setShowCashier(bool value) { return set(keys().showCashier, value); }
    QCoro::Task<bool> getShowCustomer() const { return get(keys().showCustomer); }
    QCoro::Task<> setShowCustomer(bool value) { return set(keys().showCustomer, value); }
    QCoro::Task<bool> getShowOrderId() const { return get(keys().showOrderId); }
    QCoro::Task<> setShowOrderId(bool value) { return set(keys().showOrderId, value); }
    QCoro::Task<bool> getShowAmount() const { return get(keys().showAmount); }
    QCoro::Task<> setShowAmount(bool value) { return set(keys().showAmount, value); }
    QCoro::Task<bool> getShowItemNumber() const { return get(keys().showItemNumber); }
    QCoro::Task<> setShowItemNumber(bool value) { return set(keys().showItemNumber, value); }
    QCoro::Task<bool> getShowIgulAgorot() const { return get(keys().showIgulAgorot); }
    QCoro::Task<> setShowIgulAgorot(bool value) { return set(keys().showIgulAgorot, value); }
    QCoro::Task<bool> getShowActiveTime() const { return get(keys().showActiveTime); }
    QCoro::Task<> setShowActiveTime(bool value) { return set(keys().showActiveTime, value); }
    QCoro::Task<bool> getShowCommentsAsList() const { return get(keys().showCommentsAsList); }
    QCoro::Task<> setShowCommentsAsList(bool value) { return set(keys().showCommentsAsList, value); }

    // Item filters and colour words
    QCoro::Task<bool> getHideNegativePriceItems() const { return get(keys().hideNegativePriceItems); }
    QCoro::Task<> setHideNegativePriceItems(bool value) { return set(keys().hideNegativePriceItems, value); }
    QCoro::Task<QStringList> getHiddenItemNames() const { return get(keys().hiddenItemNames); }
    QCoro::Task<> setHiddenItemNames(QStringList value) {
        return set(keys().hiddenItemNames, std::move(value));
    }
    QCoro::Task<QStringList> getRedWords() const { return get(keys().redWords); }
    QCoro::Task<> setRedWords(QStringList value) { return set(keys().redWords, std::move(value)); }
    QCoro::Task<QStringList> getGreenWords() const { return get(keys().greenWords); }
    QCoro::Task<> setGreenWords(QStringList value) { return set(keys().greenWords, std::move(value)); }
    QCoro::Task<QStringList> getBlueWords() const { return get(keys().blueWords); }
    QCoro::Task<> setBlueWords(QStringList value) { return set(keys().blueWords, std::move(value)); }
    QCoro::Task<QStringList> getOrangeWords() const { return get(keys().orangeWords); }
    QCoro::Task<> setOrangeWords(QStringList value) { return set(keys().orangeWords, std::move(value)); }

    // The settings screen's API section (nothing else reads them: the HTTP server's port is fixed)
    QCoro::Task<int> getApiPort() const { return get(keys().apiPort); }
    QCoro::Task<> setApiPort(int value) { return set(keys().apiPort, value); }
    QCoro::Task<bool> getUseHttps() const { return get(keys().useHttps); }
    QCoro::Task<> setUseHttps(bool value) { return set(keys().useHttps, value); }

private:
    static const DisplaySettingKeys &keys() { return DisplaySettingKeys::instance(); }
};
