#pragma once

#include "screens/settings/models/settings_copies.h"
#include "screens/settings/models/settings_fields.h"

#include <QList>
#include <QString>
#include <QWidget>

class SettingsSwitchTile;
class TextFieldRow;
struct IntegrationsSwitch;
struct IntegrationsTextField;

// A section of the Integrations sub-tab made of a title, a switch and fields that can be edited only
// while the switch is on; their texts stay and are stored whatever the switch says. It holds nothing:
// apply() shows the page's copies and texts, and a user's edit reports the control and its new value.
class SwitchedFieldsSection : public QWidget {
    Q_OBJECT

public:
    struct Parts {
        QString name{};
        QString title{};
        const IntegrationsSwitch *toggle = nullptr;
        QList<const IntegrationsTextField *> fields{};
        // A small grey text under the fields; none when empty.
        QString note{};
    };

    SwitchedFieldsSection(const Parts &parts, QWidget *parent);

    void apply(const SettingsCopies &copies, const SettingsFieldTexts &fields);

signals:
    void switchToggled(const IntegrationsSwitch &control, bool on);
    void textTyped(const IntegrationsTextField &control, const QString &text);

private:
    const IntegrationsSwitch &_toggle;
    SettingsSwitchTile *const _switch;
    QList<TextFieldRow *> _rows;
};
