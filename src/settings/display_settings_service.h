#pragma once

#include "settings/settings_store_selector.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <utility>

class DatabaseService;

// The settings that decide how the kitchen display lays out and fills its tickets (grid, fields shown,
// font size, item filters, colour words, delivery-wait limit, closing before the items are ready) and
// two of the settings screen's API section: one getter and setter per key of DisplaySettingKeys (which
// gives each key's type, default and store), each passing straight to the key. Created unattached; how
// the stores are chosen, kept in step and fail: SettingsStoreSelector.
class DisplaySettingsService {
public:
    DisplaySettingsService()
        : _settings(keys()) {}

    // See SettingsStoreSelector::initialize.
    QCoro::Task<> initialize(const DatabaseService *database) { return _settings.initialize(database); }
    // Several keys saved as one; see SettingsStoreSelector::setMany.
    QCoro::Task<> setMany(QList<SettingChange> changes) { return _settings.setMany(std::move(changes)); }
    // By key of this service's table: the stored value or the key's default; find gives none while the
    // store holds no value. The rules some named getters add (a derived flag, an empty address read as
    // none) are theirs.
    template<typename T> QCoro::Task<T> get(const Setting<T> &setting) const {
        return _settings.get(setting);
    }
    template<typename T> QCoro::Task<std::optional<T>> find(const Setting<T> &setting) const {
        return _settings.find(setting);
    }

    // Grid and ticket behaviour
    QCoro::Task<int> getColumns() const { return _settings.get(keys().columns); }
    QCoro::Task<> setColumns(int value) { return _settings.set(keys().columns, value); }
    QCoro::Task<double> getRowHeight() const { return _settings.get(keys().rowHeight); }
    QCoro::Task<> setRowHeight(double value) { return _settings.set(keys().rowHeight, value); }
    QCoro::Task<double> getRukFontSize() const { return _settings.get(keys().rukFontSize); }
    QCoro::Task<> setRukFontSize(double value) { return _settings.set(keys().rukFontSize, value); }
    QCoro::Task<bool> getFlexibleRukSize() const { return _settings.get(keys().flexibleRukSize); }
    QCoro::Task<> setFlexibleRukSize(bool value) { return _settings.set(keys().flexibleRukSize, value); }
    QCoro::Task<bool> getAlwaysShowFullRuk() const { return _settings.get(keys().alwaysShowFullRuk); }
    QCoro::Task<> setAlwaysShowFullRuk(bool value) { return _settings.set(keys().alwaysShowFullRuk, value); }
    QCoro::Task<QString> getStatusMode() const { return _settings.get(keys().statusMode); }
    QCoro::Task<> setStatusMode(QString value) { return _settings.set(keys().statusMode, std::move(value)); }
    QCoro::Task<int> getMaxDeliveryWaitMinutes() const {
        return _settings.get(keys().maxDeliveryWaitMinutes);
    }
    QCoro::Task<> setMaxDeliveryWaitMinutes(int value) {
        return _settings.set(keys().maxDeliveryWaitMinutes, value);
    }
    QCoro::Task<bool> getAllowCloseOrderWithoutReadyItems() const {
        return _settings.get(keys().allowCloseOrderWithoutReadyItems);
    }
    QCoro::Task<> setAllowCloseOrderWithoutReadyItems(bool value) {
        return _settings.set(keys().allowCloseOrderWithoutReadyItems, value);
    }

    // Ticket fields shown
    QCoro::Task<bool> getShowIngredients() const { return _settings.get(keys().showIngredients); }
    QCoro::Task<> setShowIngredients(bool value) { return _settings.set(keys().showIngredients, value); }
    QCoro::Task<bool> getShowTerminal() const { return _settings.get(keys().showTerminal); }
    QCoro::Task<> setShowTerminal(bool value) { return _settings.set(keys().showTerminal, value); }
    QCoro::Task<bool> getShowOrderTime() const { return _settings.get(keys().showOrderTime); }
    QCoro::Task<> setShowOrderTime(bool value) { return _settings.set(keys().showOrderTime, value); }
    QCoro::Task<bool> getShowBranch() const { return _settings.get(keys().showBranch); }
    QCoro::Task<> setShowBranch(bool value) { return _settings.set(keys().showBranch, value); }
    QCoro::Task<bool> getShowCashier() const { return _settings.get(keys().showCashier); }
    QCoro::Task<> setShowCashier(bool value) { return _settings.set(keys().showCashier, value); }
    QCoro::Task<bool> getShowCustomer() const { return _settings.get(keys().showCustomer); }
    QCoro::Task<> setShowCustomer(bool value) { return _settings.set(keys().showCustomer, value); }
    QCoro::Task<bool> getShowOrderId() const { return _settings.get(keys().showOrderId); }
    QCoro::Task<> setShowOrderId(bool value) { return _settings.set(keys().showOrderId, value); }
    QCoro::Task<bool> getShowAmount() const { return _settings.get(keys().showAmount); }
    QCoro::Task<> setShowAmount(bool value) { return _settings.set(keys().showAmount, value); }
    QCoro::Task<bool> getShowItemNumber() const { return _settings.get(keys().showItemNumber); }
    QCoro::Task<> setShowItemNumber(bool value) { return _settings.set(keys().showItemNumber, value); }
    QCoro::Task<bool> getShowIgulAgorot() const { return _settings.get(keys().showIgulAgorot); }
    QCoro::Task<> setShowIgulAgorot(bool value) { return _settings.set(keys().showIgulAgorot, value); }
    QCoro::Task<bool> getShowActiveTime() const { return _settings.get(keys().showActiveTime); }
    QCoro::Task<> setShowActiveTime(bool value) { return _settings.set(keys().showActiveTime, value); }
    QCoro::Task<bool> getShowCommentsAsList() const { return _settings.get(keys().showCommentsAsList); }
    QCoro::Task<> setShowCommentsAsList(bool value) {
        return _settings.set(keys().showCommentsAsList, value);
    }

    // Item filters and colour words
    QCoro::Task<bool> getHideNegativePriceItems() const {
        return _settings.get(keys().hideNegativePriceItems);
    }
    QCoro::Task<> setHideNegativePriceItems(bool value) {
        return _settings.set(keys().hideNegativePriceItems, value);
    }
    QCoro::Task<QStringList> getHiddenItemNames() const { return _settings.get(keys().hiddenItemNames); }
    QCoro::Task<> setHiddenItemNames(QStringList value) {
        return _settings.set(keys().hiddenItemNames, std::move(value));
    }
    QCoro::Task<QStringList> getRedWords() const { return _settings.get(keys().redWords); }
    QCoro::Task<> setRedWords(QStringList value) { return _settings.set(keys().redWords, std::move(value)); }
    QCoro::Task<QStringList> getGreenWords() const { return _settings.get(keys().greenWords); }
    QCoro::Task<> setGreenWords(QStringList value) {
        return _settings.set(keys().greenWords, std::move(value));
    }
    QCoro::Task<QStringList> getBlueWords() const { return _settings.get(keys().blueWords); }
    QCoro::Task<> setBlueWords(QStringList value) {
        return _settings.set(keys().blueWords, std::move(value));
    }
    QCoro::Task<QStringList> getOrangeWords() const { return _settings.get(keys().orangeWords); }
    QCoro::Task<> setOrangeWords(QStringList value) {
        return _settings.set(keys().orangeWords, std::move(value));
    }

    // The settings screen's API section (nothing else reads them: the HTTP server's port is fixed)
    QCoro::Task<int> getApiPort() const { return _settings.get(keys().apiPort); }
    QCoro::Task<> setApiPort(int value) { return _settings.set(keys().apiPort, value); }
    QCoro::Task<bool> getUseHttps() const { return _settings.get(keys().useHttps); }
    QCoro::Task<> setUseHttps(bool value) { return _settings.set(keys().useHttps, value); }

private:
    static const DisplaySettingKeys &keys() { return DisplaySettingKeys::instance(); }

    SettingsStoreSelector _settings;
};
