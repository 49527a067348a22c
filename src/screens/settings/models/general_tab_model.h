#pragma once

#include "screens/settings/models/settings_copies.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// When a control's change reaches the store: with the next complete save, or by a complete save
// started at once.
enum class SettingsWrite { nextSave, atOnce };

// A switch of the general tab: the setting's key (its control's object name is "settings_switch_" and
// the key), its label and its copy.
struct GeneralTabSwitch {
    QString key;
    QString label;
    bool SettingsCopies::*copy = nullptr;
    SettingsWrite write = SettingsWrite::nextSave;
};

// A slider of the general tab ("settings_slider_" and the key). An integer setting shows its value as a
// real number and stores the slider's value with the fraction dropped.
struct GeneralTabSlider {
    QString key;
    QString label;
    std::variant<int SettingsCopies::*, double SettingsCopies::*> copy;
    double minimum = 0;
    double maximum = 0;
    SettingsWrite write = SettingsWrite::nextSave;

    double value(const SettingsCopies &copies) const;
    // The copies with the slider's new value in its copy.
    SettingsCopies withValue(SettingsCopies copies, double value) const;
};

// The general tab's controls, each group in the order the tab shows it.
struct GeneralTabControls {
    static const GeneralTabSwitch &allowClose();
    // The sixteen switches of the display section.
    static const QList<GeneralTabSwitch> &displaySwitches();
    // The four sliders of the grid section.
    static const QList<GeneralTabSlider> &gridSliders();
    static const GeneralTabSwitch &customerUpdates();
    static const GeneralTabSwitch &itemTapPrint();
    static const QList<GeneralTabSwitch> &publicStatusSwitches();
    static const GeneralTabSlider &readyDisplayMinutes();
};

// A slider's value as its row shows it: no decimals when it is whole, else one.
QString sliderValueText(double value);
// The slider's number of steps: whole steps when the maximum is whole, else 0 (it moves freely).
int sliderDivisions(double minimum, double maximum);

// One row of the IP card: a value of none shows "..."; a known, non-empty value can be copied, and the
// copy's message names it.
struct IpRowView {
    QString label;
    QString value;
    bool copyable = false;
    QString copyName;

    friend bool operator==(const IpRowView &, const IpRowView &) = default;
};

// The local address, the public one and the API port, in that order.
QList<IpRowView> ipRows(const std::optional<QString> &localAddress,
                        const std::optional<QString> &publicAddress, int apiPort);

// The public order-status page under the local address, else under "localhost".
QString statusPageLink(const std::optional<QString> &localAddress, int apiPort);

// The message after a copy to the clipboard: the copied value's name and " הועתק ללוח".
QString copiedMessage(const QString &name);
