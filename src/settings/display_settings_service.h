#pragma once

#include "settings/settings_store_selector.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

class DatabaseService;

// The settings that decide how the kitchen display lays out and fills its tickets (grid, fields shown,
// font size, item filters, colour words, delivery-wait limit, closing before the items are ready) and
// two of the settings screen's API section: one getter and setter per key (settings_keys.cpp lists each
// key with its type, default and store). Created unattached; how the stores are chosen, kept in step and
// fail: SettingsStoreSelector.
class DisplaySettingsService {
public:
    DisplaySettingsService();

    // See SettingsStoreSelector::initialize.
    QCoro::Task<> initialize(const DatabaseService *database);

    // Grid and ticket behaviour
    QCoro::Task<int> getColumns() const;
    QCoro::Task<> setColumns(int value);
    QCoro::Task<double> getRowHeight() const;
    QCoro::Task<> setRowHeight(double value);
    QCoro::Task<double> getRukFontSize() const;
    QCoro::Task<> setRukFontSize(double value);
    QCoro::Task<bool> getFlexibleRukSize() const;
    QCoro::Task<> setFlexibleRukSize(bool value);
    QCoro::Task<bool> getAlwaysShowFullRuk() const;
    QCoro::Task<> setAlwaysShowFullRuk(bool value);
    QCoro::Task<QString> getStatusMode() const;
    QCoro::Task<> setStatusMode(QString value);
    QCoro::Task<int> getMaxDeliveryWaitMinutes() const;
    QCoro::Task<> setMaxDeliveryWaitMinutes(int value);
    QCoro::Task<bool> getAllowCloseOrderWithoutReadyItems() const;
    QCoro::Task<> setAllowCloseOrderWithoutReadyItems(bool value);

    // Ticket fields shown
    QCoro::Task<bool> getShowIngredients() const;
    QCoro::Task<> setShowIngredients(bool value);
    QCoro::Task<bool> getShowTerminal() const;
    QCoro::Task<> setShowTerminal(bool value);
    QCoro::Task<bool> getShowOrderTime() const;
    QCoro::Task<> setShowOrderTime(bool value);
    QCoro::Task<bool> getShowBranch() const;
    QCoro::Task<> setShowBranch(bool value);
    QCoro::Task<bool> getShowCashier() const;
    QCoro::Task<> setShowCashier(bool value);
    QCoro::Task<bool> getShowCustomer() const;
    QCoro::Task<> setShowCustomer(bool value);
    QCoro::Task<bool> getShowOrderId() const;
    QCoro::Task<> setShowOrderId(bool value);
    QCoro::Task<bool> getShowAmount() const;
    QCoro::Task<> setShowAmount(bool value);
    QCoro::Task<bool> getShowItemNumber() const;
    QCoro::Task<> setShowItemNumber(bool value);
    QCoro::Task<bool> getShowIgulAgorot() const;
    QCoro::Task<> setShowIgulAgorot(bool value);
    QCoro::Task<bool> getShowActiveTime() const;
    QCoro::Task<> setShowActiveTime(bool value);
    QCoro::Task<bool> getShowCommentsAsList() const;
    QCoro::Task<> setShowCommentsAsList(bool value);

    // Item filters and colour words
    QCoro::Task<bool> getHideNegativePriceItems() const;
    QCoro::Task<> setHideNegativePriceItems(bool value);
    QCoro::Task<QStringList> getHiddenItemNames() const;
    QCoro::Task<> setHiddenItemNames(QStringList value);
    QCoro::Task<QStringList> getRedWords() const;
    QCoro::Task<> setRedWords(QStringList value);
    QCoro::Task<QStringList> getGreenWords() const;
    QCoro::Task<> setGreenWords(QStringList value);
    QCoro::Task<QStringList> getBlueWords() const;
    QCoro::Task<> setBlueWords(QStringList value);
    QCoro::Task<QStringList> getOrangeWords() const;
    QCoro::Task<> setOrangeWords(QStringList value);

    // The settings screen's API section (nothing else reads them: the HTTP server's port is fixed)
    QCoro::Task<int> getApiPort() const;
    QCoro::Task<> setApiPort(int value);
    QCoro::Task<bool> getUseHttps() const;
    QCoro::Task<> setUseHttps(bool value);

private:
    SettingsStoreSelector _settings;
};
