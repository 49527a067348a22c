#pragma once

#include "screens/settings/models/integrations_model.h"
#include "screens/settings/models/update_section_model.h"

#include <QList>
#include <QScrollArea>

class ApiServerAuthSection;
class ExternalApiSection;
class PrinterSection;
class QButtonGroup;
class QRadioButton;
class SettingsSwitchTile;
class TextFieldRow;
class UpdateSection;

// The Integrations sub-tab of the technician area: one scrolling list of the status mode, the screen
// title and news feed, the window mode, the API values, the status application's address, the update
// section, the external API and API authentication sections and, last, the printer section.
// It holds nothing: apply() shows the page's copies, texts and update view, and each user edit comes
// out as the control and its new value, which the page puts into what it holds.
class IntegrationsSubTab : public QScrollArea {
    Q_OBJECT

public:
    explicit IntegrationsSubTab(QWidget *parent = nullptr);

    void apply(const SettingsCopies &copies, const SettingsFieldTexts &fields,
               const UpdateSectionView &update);
    UpdateSection *updateSection() const { return _update; }
    // Shown by the page from its own view of the printer (SettingsScreen::_printerSectionView).
    PrinterSection *printerSection() const { return _printer; }

signals:
    void switchToggled(const IntegrationsSwitch &control, bool on);
    void statusModeChosen(const QString &mode);
    // A field whose text is stored as typed.
    void textTyped(const IntegrationsTextField &control, const QString &text);
    void apiPortTyped(const QString &text);
    void borderlessToggled(bool on);

private:
    struct SwitchControl {
        const IntegrationsSwitch *control;
        SettingsSwitchTile *tile;
    };

    void _addStatusModes();
    SettingsSwitchTile *_addSwitchTile(const IntegrationsSwitch &control);
    void _addSwitch(const IntegrationsSwitch &control);
    void _addTypedField(const IntegrationsTextField &control);
    void _addSection(const QString &title);
    void _showStatusMode(const QString &mode);

    QWidget *const _content;
    QButtonGroup *const _statusModes;
    QList<SwitchControl> _switches;
    QList<TextFieldRow *> _typedRows;
    TextFieldRow *_apiPort = nullptr;
    UpdateSection *_update = nullptr;
    ExternalApiSection *_externalApi = nullptr;
    ApiServerAuthSection *_apiAuth = nullptr;
    PrinterSection *_printer = nullptr;
};
