/*
 * Lays out a title, one switch, a row for each given field and an optional note, and fills them
 * from values passed in. Every control's descriptor points to a member, which apply() uses to pick
 * its value out of the copies or texts. Edits leave as signals that carry the descriptor and the
 * new value. The descriptors are held by reference or pointer, not copied, so they must outlive
 * the section.
 */
#include "switched_fields_section.h"

#include "screens/settings/models/integrations_model.h"
#include "screens/settings/sections/text_field_row.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int sectionNotePixels = 12;

} // namespace

// The toggle is dereferenced in the initializer list, so it must not be null.
SwitchedFieldsSection::SwitchedFieldsSection(const Parts &parts, QWidget *parent)
    : QWidget(parent)
    , _toggle(*parts.toggle)
    , _switch(SettingsHelpers::buildSwitchTile(parts.toggle->label, this)) {
    setObjectName(parts.name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel *title = SettingsHelpers::buildSectionTitle(parts.title, this);
    alignAtPageStart(title);
    layout->addWidget(title);
    _switch->setObjectName(u"settings_switch_"_s + _toggle.key);
    connect(_switch, &SettingsSwitchTile::clicked, this,
            [this](bool on) { emit switchToggled(_toggle, on); });
    layout->addWidget(_switch);
    for (const IntegrationsTextField *control : parts.fields) {
        auto *row = new TextFieldRow(*control, this);
        // The lambda copies the descriptor's pointer, so the Parts object itself may go once the
        // constructor returns.
        connect(row, &TextFieldRow::textTyped, this,
                [this, control](const QString &text) { emit textTyped(*control, text); });
        layout->addWidget(row);
        _rows.append(row);
    }
    if (!parts.note.isEmpty()) {
        QLabel *note = settingsLabel(parts.note, sectionNotePixels, this);
        note->setObjectName(parts.name + u"_note"_s);
        note->setForegroundRole(QPalette::PlaceholderText);
        alignAtPageStart(note);
        layout->addWidget(note);
    }
}

void SwitchedFieldsSection::apply(const SettingsCopies &copies, const SettingsFieldTexts &fields) {
    const bool on = copies.*_toggle.copy;
    {
        // Keeps the change of state from coming back as a user's toggle.
        const QSignalBlocker blocker(_switch);
        _switch->setChecked(on);
    }
    for (TextFieldRow *row : std::as_const(_rows)) {
        row->showText(fields.*row->control().field);
        row->setEnabled(on);
    }
}
