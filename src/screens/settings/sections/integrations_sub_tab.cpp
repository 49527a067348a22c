#include "integrations_sub_tab.h"

#include "screens/settings/sections/api_server_auth_section.h"
#include "screens/settings/sections/external_api_section.h"
#include "screens/settings/sections/printer_section.h"
#include "screens/settings/sections/text_field_row.h"
#include "screens/settings/sections/update_section.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/motion.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int statusRadioPixels = 16;

} // namespace

IntegrationsSubTab::IntegrationsSubTab(QWidget *parent)
    : QScrollArea(parent)
    , _content(new QWidget(this))
    , _statusModes(new QButtonGroup(this)) {
    setObjectName(u"settings_integrations_sub_tab"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    enableTouchScrolling(this);
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(8);

    _addSection(u"Status Mode"_s);
    _addStatusModes();
    _addSection(u"Screen Settings"_s);
    _addTypedField(IntegrationsControls::screenTitle());
    _addSwitch(IntegrationsControls::showScreenTitle());
    _addTypedField(IntegrationsControls::rssFeedUrl());
    _addSwitch(IntegrationsControls::showRssFeed());
    // The window mode is stored alone and applied at once, not by the complete save.
    connect(_addSwitchTile(IntegrationsControls::fullscreenBorderless()), &SettingsSwitchTile::clicked, this,
            &IntegrationsSubTab::borderlessToggled);
    _addSection(u"API Settings"_s);
    _apiPort = new TextFieldRow(IntegrationsControls::apiPort(), _content);
    connect(_apiPort, &TextFieldRow::textTyped, this, &IntegrationsSubTab::apiPortTyped);
    layout->addWidget(_apiPort);
    _addSwitch(IntegrationsControls::useHttps());
    _addSection(u"Status Screen API"_s);
    _addTypedField(IntegrationsControls::statusAppApiUrl());

    _update = new UpdateSection(_content);
    layout->addWidget(_update);
    _externalApi = new ExternalApiSection(_content);
    _apiAuth = new ApiServerAuthSection(_content);
    for (SwitchedFieldsSection *section : {static_cast<SwitchedFieldsSection *>(_externalApi),
                                           static_cast<SwitchedFieldsSection *>(_apiAuth)}) {
        connect(section, &SwitchedFieldsSection::switchToggled, this, &IntegrationsSubTab::switchToggled);
        connect(section, &SwitchedFieldsSection::textTyped, this, &IntegrationsSubTab::textTyped);
        layout->addWidget(section);
    }
    // The label printer's section stands last.
    _printer = new PrinterSection(_content);
    layout->addWidget(_printer);
    layout->addStretch(1);
    setWidget(_content);
}

void IntegrationsSubTab::_addSection(const QString &title) {
    QLabel *label = SettingsHelpers::buildSectionTitle(title, _content);
    alignAtPageStart(label);
    _content->layout()->addWidget(label);
}

void IntegrationsSubTab::_addStatusModes() {
    for (const StatusModeOption &option : IntegrationsControls::statusModes()) {
        auto *radio = new QRadioButton(option.label, _content);
        radio->setObjectName(u"settings_status_mode_"_s + option.value);
        radio->setMinimumHeight(settingsTouchTarget);
        setSettingsFont(radio, statusRadioPixels);
        _statusModes->addButton(radio);
        connect(radio, &QRadioButton::clicked, this,
                [this, value = option.value] { emit statusModeChosen(value); });
        _content->layout()->addWidget(radio);
    }
}

SettingsSwitchTile *IntegrationsSubTab::_addSwitchTile(const IntegrationsSwitch &control) {
    SettingsSwitchTile *tile = SettingsHelpers::buildSwitchTile(control.label, _content);
    tile->setObjectName(u"settings_switch_"_s + control.key);
    _switches.append({&control, tile});
    _content->layout()->addWidget(tile);
    return tile;
}

void IntegrationsSubTab::_addSwitch(const IntegrationsSwitch &control) {
    connect(_addSwitchTile(control), &SettingsSwitchTile::clicked, this,
            [this, &control](bool on) { emit switchToggled(control, on); });
}

void IntegrationsSubTab::_addTypedField(const IntegrationsTextField &control) {
    auto *row = new TextFieldRow(control, _content);
    connect(row, &TextFieldRow::textTyped, this,
            [this, &control](const QString &text) { emit textTyped(control, text); });
    _typedRows.append(row);
    _content->layout()->addWidget(row);
}

void IntegrationsSubTab::apply(const SettingsCopies &copies, const SettingsFieldTexts &fields,
                               const UpdateSectionView &update) {
    _showStatusMode(copies.statusMode);
    for (const SwitchControl &entry : std::as_const(_switches)) {
        const QSignalBlocker blocker(entry.tile);
        entry.tile->setChecked(copies.*entry.control->copy);
    }
    for (TextFieldRow *row : std::as_const(_typedRows))
        row->showText(fields.*row->control().field);
    _apiPort->showText(fields.apiPort);
    _update->apply(update, fields.updateServerUrl);
    _externalApi->apply(copies, fields);
    _apiAuth->apply(copies, fields);
}

// A stored mode neither button stands for (such as "manual") selects neither.
void IntegrationsSubTab::_showStatusMode(const QString &mode) {
    _statusModes->setExclusive(false);
    for (QAbstractButton *button : _statusModes->buttons()) {
        const QSignalBlocker blocker(button);
        button->setChecked(button->objectName() == u"settings_status_mode_"_s + mode);
    }
    _statusModes->setExclusive(true);
}
